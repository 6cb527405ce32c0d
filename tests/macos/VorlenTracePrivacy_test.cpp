// What the trace log keeps of a session: lengths, counts and indexes, never the text the user
// typed, committed or selected, over a whole scripted session of the controller.
#include <gtest/gtest.h>

#include "compose_fixture.h"
#include "vorlen_ime.h"

namespace {

using controller_fixture::read_file;

constexpr const char* kIndex =
    R"({"chars":[{"c":20320,"d":"ni3","o":[]},{"c":22909,"d":"ha3o","o":[]},)"
    R"({"c":19990,"d":"shi4","o":[]},{"c":30028,"d":"jie4","o":[]},)"
    R"({"c":34892,"d":"xi2ng","o":[["ha2ng",57348]]}]})";

class TracePrivacy : public compose_fixture::Composing {};

TEST_F(TracePrivacy, AScriptedSessionLeavesNoneOfTheUsersTextInTheTrace) {
  p->environment["VLINK_DEBUG"] = "1";  // candidate measurements go to the system log
  startSession(kIndex);

  // Typing through the key handling, moving the selection, committing by a picked row, by the
  // server and by the space bar.
  auto keys = [&](const std::string& typed) {
    for (char ch : typed) plat::deliver_key(*server, client, plat::typed_key(ch));
  };
  keys("nihao");
  plat::deliver_key(*server, client, plat::special_key(plat::keycode::kDownArrow));
  c->moveCandidateSelection(false);
  c->highlightPanelRow(1);
  c->candPanelPickedRow(0);
  if (!c->preedit().empty()) c->commitComposition(*client);
  keys("shijie");
  c->commitComposition(*client);
  keys("nihao ");
  const std::string committed = client->text_utf8();
  ASSERT_FALSE(committed.empty());

  // Selecting text in the document, long enough to be cut on the strip, then one character;
  // every strip action offered on each.
  const std::size_t end = plat::to_utf16(committed).size();
  client->text += u" 你好世界行你好世界你好世界你好世界你好世界 end";
  for (const plat::Range selection : {plat::Range{end + 1, 20}, plat::Range{end + 5, 1}}) {
    client->selection = selection;
    p->main.advance(0.5);  // the selection poll takes it
    const auto actions = panel().stripActions();
    if (selection.length == 1) {
      ASSERT_EQ(actions.size(), 2u) << "the readings of 行";
    }
    for (const auto& action : actions) {
      panel().onStripAction()(action.key);
      client->selection = selection;
    }
  }
  panel().onButton()("width");
  p->main.advance(1);  // selection polls, the candidate window's delayed hide
  p->save_queue.drain();
  p->main.run_due();

  const std::string trace =
      read_file(data.dir / "Library" / "Logs" / "Quorvantel" / "ime_trace.log");
  ASSERT_NE(trace.find("coin: "), std::string::npos) << "the commits were traced";
  ASSERT_NE(trace.find("strip frame: "), std::string::npos) << "the strip was traced";
  ASSERT_NE(trace.find("highlight row "), std::string::npos) << "the highlight was traced";
  std::vector<std::string> users = {"nihao", "shijie", "你", "好", "世", "界", "行"};
  for (const auto& text : users) {
    EXPECT_EQ(trace.find(text), std::string::npos) << text << " is in the trace:\n" << trace;
    for (const auto& line : log())
      EXPECT_EQ(line.find(text), std::string::npos) << text << " is in the system log: " << line;
  }
}

}  // namespace
