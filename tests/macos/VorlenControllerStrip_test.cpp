// The strip's actions and the association suggestions, driven by typed keys: reading buttons
// and their replacement in the document, the automatic re-annotation, the context menu, the
// suggestions in the candidate window and on the strip, and accepting one.
#include <gtest/gtest.h>

#include <functional>
#include <string_view>
#include <utility>

#include "VLState.h"
#include "VorlenCandWindow.h"
#include "keys_fixture.h"
#include "vorlen_ime.h"

namespace {

namespace kc = plat::keycode;
using keys_fixture::Typing;

// The text the document and strip are expected to hold after the háng reading of 行 is chosen.
constexpr const char* kHangGlyph = "\uE004";

// Chinese punctuation is on for every test, as in the key tests.
class Strip : public Typing {
 protected:
  void SetUp() override {
    Typing::SetUp();
    VLStateSetCnPunct(true);
  }
  std::vector<VLStripAction> actions() { return panel().stripActions(); }
  // Calls the panel's strip action callback with the action's key, as a click on that button
  // would.
  void stripPress(const std::string& key) { panel().onStripAction()(key); }
  // Association on, in the session's engine.
  void associate() { vorlen_ime_set_feature_options(c->ime(), 1, 0, 0); }
  VorlenCandWindow& window() { return *VorlenCandWindow::sharedPanel(); }
  std::vector<std::string> shownRows() {
    std::vector<std::string> rows;
    for (const auto& row : window().rows()) rows.push_back(row->_text);
    return rows;
  }
  // The front state's record of the last commit, which the strip and the reading buttons are built
  // from.
  const VLCapturedText& captured() { return front_state().captured; }
};

TEST_F(Strip, ASingleCharacterOffersItsReadingsAndAReadingReplacesItInTheDocument) {
  typeKeys("xing ");
  ASSERT_EQ(text(), "行");
  // Each action is a title, the key passed back on press, and whether that reading is the one
  // currently in the document.
  EXPECT_EQ(actions(), (std::vector<VLStripAction>{{"xíng", "reading:xi2ng", true},
                                                   {"háng", "reading:ha2ng", false}}));
  stripPress("reading:ha2ng");
  EXPECT_EQ(text(), kHangGlyph);
  EXPECT_EQ(stripText(), kHangGlyph);
  EXPECT_EQ(actions(), (std::vector<VLStripAction>{{"xíng", "reading:xi2ng", false},
                                                   {"háng", "reading:ha2ng", true}}));
  // Back again, found through the selection this time.
  client->selection = {0, 1};
  stripPress("reading:xi2ng");
  EXPECT_EQ(text(), "行");
  EXPECT_EQ(client->selection, (plat::Range{1, 0}));

  typeKeys("ni ");
  EXPECT_TRUE(actions().empty()) << "one reading: no buttons";
  typeKeys("nihao ");
  // A committed word of more than one character offers only the automatic re-annotation action;
  // turning correction off removes it.
  EXPECT_EQ(actions(), (std::vector<VLStripAction>{{"自动纠音", "auto", false}}));
  stripPress("auto");
  EXPECT_EQ(text(), "行你你好");
  button("correct");
  EXPECT_TRUE(actions().empty()) << "annotation off";
}

TEST_F(Strip, AReadingGoesToTheCaretWhenTheDocumentNoLongerHoldsTheCommit) {
  typeKeys("xing ");
  // The commit's offset no longer holds 行, so the reading is inserted at the caret instead of
  // replacing anything.
  client->text = u"x行";  // the user typed before it
  client->selection = {2, 0};
  stripPress("reading:ha2ng");
  EXPECT_EQ(text(), std::string("x行") + kHangGlyph);

  typeKeys("xing ");
  // When the client cannot be read back, the reading is again inserted at the caret, here offset
  // 0.
  client->unanswered.insert(plat::ClientCall::AttributedSubstring);
  client->selection = {0, 0};
  stripPress("reading:ha2ng");
  EXPECT_EQ(text(), std::string(kHangGlyph) + "x行" + kHangGlyph + "行")
      << "a client that cannot be read back";
}

TEST_F(Strip, NoReplacementWithoutAnActiveSession) {
  server->deactivate(client);
  client->text = u"行";
  client->selection = {0, 1};
  stripPress("reading:ha2ng");
  EXPECT_EQ(text(), "行");
}

TEST_F(Strip, SuggestionsFollowACommitAndADigitAcceptsOne) {
  associate();
  typeKeys("ni ");
  // Committing 你 brings four suggestions, shown as the candidate window's rows.
  EXPECT_EQ(c->suggestRows(), (std::vector<std::string>{"好", "们", "行", "银"}));
  EXPECT_EQ(shownRows(), c->suggestRows());
  EXPECT_TRUE(window().isPanelVisible());

  // Digit 2 accepts the second suggestion, which becomes the captured commit at offset 1, right
  // after 你.
  EXPECT_TRUE(press(plat::us_key_code('2'), "2"));
  EXPECT_EQ(text(), "你们");
  EXPECT_EQ(captured().lastCommitRaw, "们");
  EXPECT_EQ(captured().lastCommitLocation, 1u) << "where the suggestion went";
  EXPECT_EQ(stripText(), "们");
  EXPECT_EQ(c->suggestRows(), (std::vector<std::string>{"好", "你"})) << "the next ones";
  EXPECT_NE(std::string(vorlen_ime_user_json(c->ime())).find(R"("men":["们"])"), std::string::npos)
      << "learned under its toneless pinyin";

  EXPECT_TRUE(press(kc::kSpace, " ")) << "Space takes the selected one";
  EXPECT_EQ(text(), "你们好");

  // Any other key clears them and goes on as usual.
  ASSERT_FALSE(c->suggestRows().empty());
  // Escape clears the suggestions and passes to the client.
  EXPECT_FALSE(press(kc::kEscape));
  EXPECT_TRUE(c->suggestRows().empty());
}

TEST_F(Strip, ARowClickCountsOnlyForTheRowShown) {
  associate();
  typeKeys("ni ");
  ASSERT_FALSE(c->suggestRows().empty());
  press(kc::kEscape);
  // A click on a row of the cleared suggestions commits nothing.
  window().onRowPick()(0);
  EXPECT_EQ(text(), "你");
  EXPECT_TRUE(c->suggestRows().empty()) << "the cleared suggestions stay cleared";

  typeKeys("shi");
  const std::vector<std::string> list = c->candidateList();
  ASSERT_EQ(list.size(), 3u);
  // Row 5 is beyond the three rows shown, so it is ignored and the composition stays.
  window().onRowPick()(5);
  EXPECT_EQ(c->preedit(), "shi") << "no row 6 was shown";
  window().onRowPick()(1);
  // Row indexes count from 0, so row 1 commits list[1].
  EXPECT_EQ(text(), "你" + list[1]);
}

TEST_F(Strip, WithoutTheCandidateWindowUpToThreeSuggestionsGoOnTheStrip) {
  associate();
  // With the candidate window unable to show, suggestions move to the strip and replace the
  // reading buttons, at most three of them.
  window().window()->can_be_shown = false;
  typeKeys("xing ");
  const auto readings = actions();
  ASSERT_EQ(readings.size(), 2u);
  EXPECT_TRUE(c->suggestRows().empty());
  typeKeys("ni ");
  EXPECT_EQ(actions(), (std::vector<VLStripAction>{{"好", "suggest:好", false},
                                                   {"们", "suggest:们", false},
                                                   {"行", "suggest:行", false}}));
  // Titles already on the strip are skipped, so only 银 is appended.
  c->showSuggestionsOnStrip({"们", "银", "好"});
  EXPECT_EQ(actions().size(), 4u) << "a title already there is skipped";
  EXPECT_EQ(actions().back().title, "银");

  // Accepting a suggestion from the strip commits it; the strip then lists the accepted word's
  // actions followed by its own suggestions.
  stripPress("suggest:们");
  EXPECT_EQ(text(), "行你们");
  EXPECT_EQ(actions(),
            (std::vector<VLStripAction>{{"好", "suggest:好", false}, {"你", "suggest:你", false}}))
      << "the accepted word's actions (none), then its suggestions";
}

TEST_F(Strip, ACompositionEndedWithoutACapturedCommitLeavesOnlyWhatWasCaptured) {
  // Each way a composition ends without a commit of its own on the strip.
  const std::pair<const char*, std::function<void()>> endings[] = {
      {"Return", [&] { press(kc::kReturn); }},
      {"whole sentence",
       [&] { press(kc::kSpace, " ", plat::modifier::kControl | plat::modifier::kShift); }},
      {"Escape", [&] { press(kc::kEscape); }},
      {"deactivation", [&] { server->deactivate(client); }},
  };
  // Nothing captured: the strip ends empty, not on the preview of "nihaoshi".
  for (const auto& [name, end] : endings) {
    // Each round reactivates the client, so the deactivation ending leaves no inactive session for
    // the next round.
    server->activate(client);
    typeKeys("nihaoshi");
    ASSERT_FALSE(stripText().empty()) << name << ": the preview while composing";
    end();
    EXPECT_EQ(stripText(), "") << name;
    EXPECT_TRUE(actions().empty()) << name;
  }
  // 行 captured: the strip goes back to it and its reading buttons.
  for (const auto& [name, end] : endings) {
    // Deactivation is skipped here because it clears the captured text.
    if (std::string_view(name) == "deactivation") continue;  // it wipes the captured text
    server->activate(client);
    typeKeys("xing ");
    typeKeys("nihaoshi");
    end();
    EXPECT_EQ(stripText(), "行") << name;
    EXPECT_EQ(actions(), (std::vector<VLStripAction>{{"xíng", "reading:xi2ng", true},
                                                     {"háng", "reading:ha2ng", false}}))
        << name;
  }
}

TEST_F(Strip, TheContextMenuCopiesTheCapturedTextAndOpensTheSettings) {
  plat::Event rightClick;
  rightClick.type = plat::EventType::RightMouseDown;
  auto& ui = p->ui;
  // The block is called directly with the right click and the strip's content view, as the panel
  // would on a click.
  panel().stripMenuBlock()(rightClick, *panel().window()->content_view());
  ASSERT_EQ(ui.menus.size(), 1u);
  EXPECT_EQ(ui.menus[0].title, "Vorlen");
  ASSERT_EQ(ui.menus[0].items.size(), 1u) << "nothing captured: settings only";
  EXPECT_EQ(ui.menus[0].items[0].title, "设置…");

  typeKeys("nihao ");
  // The scripted answer chooses the copy item, which puts the captured 你好 on the pasteboard.
  ui.menu_answers = {"复制文本"};
  panel().stripMenuBlock()(rightClick, *panel().window()->content_view());
  ASSERT_EQ(ui.menus[1].items.size(), 3u);
  EXPECT_EQ(ui.menus[1].items[1].title, "") << "a separator";
  EXPECT_EQ(p->pasteboard.text, "你好");
}

TEST_F(Strip, RecentOutputsAndPinyinKeysKeepCharactersBeyondTheBmpWhole) {
  auto& recent = front_state().captured.recentOutput;
  // The two outputs join into nine characters, and the expected result is their last eight, with
  // U+20000 counted as one character and kept whole.
  recent = {"\U00020000\U00020000", "一二三四五六七"};
  EXPECT_EQ(VorlenController::recentOutputText(), "\U00020000一二三四五六七");
  EXPECT_EQ(c->tonelessPinyinForWord("\U00020000你好"), "qinihao");
}

}  // namespace
