// What the trace log keeps of a session: lengths, counts and indexes, never the text the user
// typed, committed or selected, over a whole scripted session of the controller.
#include <gtest/gtest.h>

#include "compose_fixture.h"
#include "vorlen_ime.h"

namespace {

using controller_fixture::read_file;

constexpr const char* kIndex =
    R"({"chars":[{"c":20320,"d":"ni3","o":[]},{"c":22909,"d":"ha3o","o":[]},)"
    R"({"c":19990,"d":"shi4","o":[]},{"c":30028,"d":"jie4","o":[]}]})";

class TracePrivacy : public compose_fixture::Composing {};

TEST_F(TracePrivacy, AScriptedSessionLeavesNoneOfTheUsersTextInTheTrace) {
  p->environment["VLINK_DEBUG"] = "1";  // candidate measurements go to the system log
  startSession(kIndex);

  // Typing, moving the selection, committing by a picked row and by the server.
  type("nihao");
  c->moveCandidateSelection(true);
  c->moveCandidateSelection(false);
  c->highlightPanelRow(1);
  c->candPanelPickedRow(0);
  if (!c->preedit().empty()) c->commitComposition(*client);
  type("shijie");
  c->commitComposition(*client);
  const std::string committed = client->text_utf8();
  ASSERT_FALSE(committed.empty());

  // Selecting text in the document, long enough to be cut on the strip, and strip actions.
  client->text += u" 你好世界你好世界你好世界你好世界你好世界 end";
  client->selection = {plat::to_utf16(committed).size() + 1, 20};
  ASSERT_TRUE(c->syncSelectionToStrip());
  panel().onStripAction()("copy");
  panel().onButton()("width");
  p->main.advance(1);  // selection polls, the candidate window's delayed hide
  p->save_queue.drain();
  p->main.run_due();

  const std::string trace =
      read_file(data.dir / "Library" / "Logs" / "Quorvantel" / "ime_trace.log");
  ASSERT_NE(trace.find("coin: "), std::string::npos) << "the commits were traced";
  ASSERT_NE(trace.find("strip frame: "), std::string::npos) << "the strip was traced";
  ASSERT_NE(trace.find("highlight row "), std::string::npos) << "the highlight was traced";
  std::vector<std::string> users = {"nihao", "shijie", "你", "好", "世", "界"};
  for (const auto& text : users) {
    EXPECT_EQ(trace.find(text), std::string::npos) << text << " is in the trace:\n" << trace;
    for (const auto& line : log())
      EXPECT_EQ(line.find(text), std::string::npos) << text << " is in the system log: " << line;
  }
}

}  // namespace
