// The commit pipeline and the captured text: insertion into the client, the recent commits
// and the learning of a run of them, the save, the annotation-font decision, the strip
// following commits and Chinese selections, and the privacy wipe.
#include <gtest/gtest.h>

#include "VLCapturedText.h"
#include "VLState.h"
#include "compose_fixture.h"
#include "vorlen_ime.h"

namespace {

using controller_fixture::read_file;

// 好 also has the reading hao4, drawn by the glyph tag U+E000.
constexpr const char* kIndexWithGlyph =
    R"({"chars":[{"c":20320,"d":"ni3","o":[]},)"
    R"({"c":22909,"d":"ha3o","o":[["hao4",57344],["x"],["hao1","57345"]]}]})";

// Every test starts composing with an index in which 好 also has the glyph tag U+E000.
class Commit : public compose_fixture::Composing {
 protected:
  void SetUp() override {
    Composing::SetUp();
    startSession(kIndexWithGlyph);
  }
  // Commits the candidate whose display text is `text`.
  void pick(const std::string& text) {
    // The index passed to commitIndex is the candidate's position in the current list; the ASSERT
    // returns only from this helper.
    const auto& list = c->candidateList();
    const auto it = std::find(list.begin(), list.end(), text);
    ASSERT_NE(it, list.end()) << text;
    c->commitIndex(it - list.begin(), client.get());
  }
  VLCapturedText& captured() { return front_state().captured; }
};

TEST_F(Commit, ARunOfCommitsFromOneCompositionIsLearnedWholeAndSaved) {
  // The session number tags each commit, and the "coin:" lines report it.
  captured().preeditSession = 4;
  type("haoni");
  pick("好");
  EXPECT_EQ(client->text_utf8(), "好ni") << "the rest stays marked";
  pick("你");
  EXPECT_EQ(client->text_utf8(), "好你");
  EXPECT_EQ(stripText(), "你");
  EXPECT_EQ(captured().lastCommitRaw, "你");
  EXPECT_EQ(captured().lastCommitLocation, 1u) << "where the commit went, not the caret in \"ni\"";
  EXPECT_EQ(captured().recentOutput, (std::vector<std::string>{"好", "你"}));

  // The first commit alone is refused at one unit, and the run of both from session 4 is collected
  // at two.
  EXPECT_EQ(tracedStarting("coin: "), (std::vector<std::string>{
                                          "coin: session=4 pieces=1 joined=1 units -> refused",
                                          "coin: session=4 pieces=2 joined=2 units -> COLLECTED",
                                      }));

  // The next composition starts a run of its own.
  captured().preeditSession = 5;
  type("ni");
  pick("你");
  // Session 5 differs from session 4, so the run holds only its own commit.
  EXPECT_EQ(VorlenController::contiguousCommitRun(), (std::vector<std::string>{"你"}));

  // The save runs on the save queue and may hand its end back to the main loop, so both are run
  // before the user file is read.
  p->save_queue.drain();
  p->main.run_due();
  EXPECT_NE(read_file(user_file()).find("好你"), std::string::npos) << "the learned run is saved";
}

TEST_F(Commit, TheTypedLettersAreInsertedButNotCaptured) {
  type("nihao");
  // Index -1 inserts the typed letters as they are.
  c->commitIndex(-1, client.get());
  EXPECT_EQ(client->text_utf8(), "nihao");
  EXPECT_NE(stripText(), "nihao");
  EXPECT_TRUE(captured().recentOutput.empty());
  EXPECT_FALSE(tracedAnything("coin: "));
}

TEST_F(Commit, RecentOutputKeepsTheLastEight) {
  for (int i = 0; i < 9; ++i) {
    captured().preeditSession = i;
    c->recordCommit(std::to_string(i), client.get(), true);
  }
  // Nine commits leave the last eight, with the session of each kept alongside in the same order.
  EXPECT_EQ(captured().recentOutput,
            (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8"}));
  EXPECT_EQ(captured().recentOutputSession, (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  c->recordCommit("x", client.get(), false);
  EXPECT_EQ(captured().recentOutput.back(), "8") << "an unrecorded commit";
}

// Seven calls give five lines: a call whose outcome and client match the last traced ones adds
// nothing, so the second "not a text view" call is silent. With correction off, that reason is
// traced even though the font is still unregistered.
TEST_F(Commit, TheAnnotationFontDecisionIsTracedOncePerChange) {
  EXPECT_FALSE(c->attributedCommitText("你", client.get()));
  EXPECT_FALSE(c->attributedCommitText("好", client.get()));
  client->is_text_view = true;
  client->class_name = "VLLexiconTextView";
  EXPECT_FALSE(c->attributedCommitText("你", client.get())) << "no font size";
  client->font_size = 13;
  EXPECT_FALSE(c->attributedCommitText("你", client.get())) << "font not registered";
  VLStateSetCorrect(false);
  EXPECT_FALSE(c->attributedCommitText("你", client.get()));
  EXPECT_FALSE(c->attributedCommitText("好", nullptr));

  EXPECT_EQ(tracedStarting("commit font attr: "),
            (std::vector<std::string>{
                "commit font attr: not-NSTextView(DemoTextField) client=DemoTextField",
                "commit font attr: no-doc-font-size client=VLLexiconTextView",
                "commit font attr: font-unregistered client=VLLexiconTextView",
                "commit font attr: 纠音关 client=VLLexiconTextView",
                "commit font attr: 纠音关 client=(nil client)",
            }));
}

TEST_F(Commit, AChineseSelectionIsCapturedInPiecesAndALatinOneIsNot) {
  client->text = u"see 你好 and \uE000!";
  // With answers of three units, the selected range is only read correctly if the pieces are
  // joined.
  client->substring_limit = 3;  // answers in pieces
  client->selection = {0, 3};
  // "see" holds no Chinese character, so nothing is captured.
  EXPECT_FALSE(c->syncSelectionToStrip());
  EXPECT_FALSE(captured().lastCommitRaw);

  client->selection = {0, 7};
  EXPECT_TRUE(c->syncSelectionToStrip());
  EXPECT_EQ(captured().lastCommitRaw, "see 你好 ");
  EXPECT_EQ(captured().lastCommitLocation, 0u);
  EXPECT_EQ(stripText(), "see 你好 ");

  // A glyph tag counts as the character it draws; a tag written as a string is not mapped.
  client->selection = {11, 1};
  EXPECT_TRUE(c->syncSelectionToStrip());
  EXPECT_EQ(captured().lastCommitLocation, 11u);
  // U+E000 is 57344, which the index gives to 好 (22909), and 你 is 20320; U+E001 (57345) is written
  // as a string in the index and 'a' is not a character of it, so both are dropped.
  EXPECT_EQ(VorlenController::hanziCpsIn(u"\uE000\uE001你a"),
            (std::vector<std::uint32_t>{22909, 20320}));

  type("ni");
  EXPECT_FALSE(c->syncSelectionToStrip()) << "not while composing";
  vorlen_ime_cancel(c->ime());
  // A client that never answers the substring request yields no capture.
  client->unanswered.insert(plat::ClientCall::AttributedSubstring);
  EXPECT_FALSE(c->syncSelectionToStrip());
}

TEST_F(Commit, ASelectionMadeBeforeActivationShowsAtActivation) {
  auto other = newClient();
  other->text = u"我说你好";
  other->selection = {2, 2};
  // Activation reads the selection itself, so the strip is filled without a poll tick.
  server->activate(other);  // no poll tick has run yet
  EXPECT_EQ(stripText(), "你好");
  EXPECT_EQ(captured().lastCommitLocation, 2u);
  EXPECT_EQ(panel().stripActions(), (std::vector<VLStripAction>{{"自动纠音", "auto", false}}));
}

TEST_F(Commit, AClientAnsweringNothingIsAskedABoundedNumberOfTimes) {
  client->text = u"你好";
  client->substring_limit = 0;
  // A client that returns nothing gives an empty string instead of being asked again without end.
  EXPECT_EQ(c->clientTextForRange(0, 2, *client), u"");
}

TEST_F(Commit, AClientAnsweringMoreThanAskedGivesOnlyTheRange) {
  client->text = u"你好世界 and more";
  client->substring_overrun = 5;
  EXPECT_EQ(c->clientTextForRange(0, 2, *client), u"你好");
  // Five extra units are answered each time; the range 2 to 12 keeps 10 units: 世界 (2) and " and
  // mor" (8).
  EXPECT_EQ(c->clientTextForRange(2, 10, *client), u"世界 and mor");
  client->selection = {0, 2};
  ASSERT_TRUE(c->syncSelectionToStrip());
  EXPECT_EQ(captured().lastCommitRaw, "你好");
}

TEST_F(Commit, TheCapturedTextIsWiped60SecondsAfterTheLastCapture) {
  type("ni");
  pick("你");
  // The commit's timer would end at 60 s; the selection at 50 s restarts it, so at 109 s the text
  // is still there and at 111 s it is gone.
  p->main.advance(50);
  client->text = u"你好";
  client->selection = {0, 2};
  ASSERT_TRUE(c->syncSelectionToStrip());
  p->main.advance(59);
  EXPECT_EQ(stripText(), "你好") << "the selection re-armed the timer";
  p->main.advance(2);
  EXPECT_EQ(stripText(), "");
  EXPECT_FALSE(captured().lastCommitRaw);
  EXPECT_TRUE(captured().recentOutput.empty());
  EXPECT_TRUE(tracedAnything("privacy: captured text wiped (main)"));
}

TEST_F(Commit, AnotherApplicationOrADeactivationWipesTheCapturedText) {
  for (const char* notice : {plat::kWorkspaceDidActivateApplication, "deactivation"}) {
    type("ni");
    pick("你");
    ASSERT_EQ(stripText(), "你") << notice;
    if (std::string(notice) == "deactivation")
      server->deactivate(client);
    else
      p->workspace_center.post(notice);
    // The wipe runs as a main-loop task, so due tasks are run before checking.
    p->main.run_due();
    EXPECT_EQ(stripText(), "") << notice;
    EXPECT_TRUE(captured().recentOutput.empty()) << notice;
  }
}

}  // namespace
