// Composition and candidate paging: the marked text and its caret, pages of nine candidates
// in the candidate window, page turns and the moving selection, and commits by row, by the
// server's commitComposition and of tone-marked pinyin.
#include <gtest/gtest.h>

#include "VLState.h"
#include "VorlenCandWindow.h"
#include "compose_fixture.h"
#include "vorlen_ime.h"

namespace {

// Twelve characters read "shi4": the list for "shi" has two pages, of nine and three.
constexpr const char* kShiIndex =
    R"({"chars":[{"c":26159,"d":"shi4","o":[]},{"c":20107,"d":"shi4","o":[]},)"
    R"({"c":24066,"d":"shi4","o":[]},{"c":24335,"d":"shi4","o":[]},)"
    R"({"c":19990,"d":"shi4","o":[]},{"c":35797,"d":"shi4","o":[]},)"
    R"({"c":23460,"d":"shi4","o":[]},{"c":35270,"d":"shi4","o":[]},)"
    R"({"c":31034,"d":"shi4","o":[]},{"c":22763,"d":"shi4","o":[]},)"
    R"({"c":21183,"d":"shi4","o":[]},{"c":36866,"d":"shi4","o":[]},)"
    R"({"c":20320,"d":"ni3","o":[]},{"c":22909,"d":"ha3o","o":[]}]})";

// Every test here starts a session on kShiIndex, so typing "shi" yields twelve candidates on two
// pages of nine and three.
class Compose : public compose_fixture::Composing {
 protected:
  // The base set-up runs before the session starts, so each test composes against the two-page
  // list.
  void SetUp() override {
    Composing::SetUp();
    startSession(kShiIndex);
  }
  VorlenCandWindow& window() { return *VorlenCandWindow::sharedPanel(); }
  // Collects the text of each row in display order, which is only the page currently shown, not
  // the whole candidate list.
  std::vector<std::string> shownRows() {
    std::vector<std::string> rows;
    for (const auto& row : window().rows()) rows.push_back(row->_text);
    return rows;
  }
  // Returns the number drawn on the first selected row, which the tests expect to count from 1
  // (first row gives 1), or 0 when no row is selected.
  std::int64_t highlighted() {
    for (const auto& row : window().rows())
      if (row->_selected) return row->_number;
    return 0;
  }
};

// Lines split on newlines and the display text ends at a tab. The badge is whatever follows the
// first '@' in the source part. A line with an empty display text adds nothing to either list, and
// a source without '@' gives an empty badge.
TEST(CandidateText, DisplayTextsAndPackBadges) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::string> list, tags;
  } cases[] = {
      {"pack word then character", "鸟巢\tpy@体育\n你\tpy", {"鸟巢", "你"}, {"体育", ""}},
      {"no tab, no source", "ni\n好\t", {"ni", "好"}, {"", ""}},
      {"empty display text skipped", "\tpy@x\n\n你\tpy\n", {"你"}, {""}},
      {"badge holds what follows the first @", "词\tpy@a@b", {"词"}, {"a@b"}},
      {"empty text", "", {}, {}},
  };
  for (const Case& k : cases) {
    // Both outputs start as {"stale"}, so each case also shows that the parser replaces the
    // vectors rather than appending to them.
    std::vector<std::string> list{"stale"}, tags{"stale"};
    VLParseCandidateText(k.text, list, tags);
    EXPECT_EQ(list, k.list) << k.name;
    EXPECT_EQ(tags, k.tags) << k.name;
  }
}

TEST_F(Compose, TheCompositionIsMarkedWithItsCaretAndTheFirstPageShows) {
  type("shi");
  EXPECT_EQ(client->text_utf8(), "shi");
  // The marked range covers all three letters, and the selection {3, 0} is a zero-length caret at
  // the end of the composition.
  EXPECT_EQ(client->marked, (plat::Range{0, 3}));
  EXPECT_EQ(client->selection, (plat::Range{3, 0}));
  const plat::MarkAttributes converted = c->mark_for_style(plat::kStyleConvertedText, {});
  const plat::MarkAttributes raw = c->mark_for_style(plat::kStyleSelectedRawText, {});
  EXPECT_EQ(client->marked_highlights, (std::vector<plat::MarkRun>{{{0, 3}, converted}}));

  EXPECT_TRUE(window().isPanelVisible());
  const auto rows = shownRows();
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows.front(), c->candidateList().front());
  EXPECT_EQ(highlighted(), 1);
  EXPECT_EQ(stripText(), rows.front()) << "the strip previews the selected candidate";
  // The server's candidate query gets the page of nine, not all twelve entries.
  EXPECT_EQ(c->InputController::candidates(*client).size(), 9u);
  EXPECT_TRUE(tracedAnything("perf: total "));

  // With the caret moved one letter left, the highlight splits: the two letters before the caret
  // stay converted and the one after it becomes selected raw text.
  vorlen_ime_caret_left(c->ime());
  c->refreshWithClient(client.get());
  EXPECT_EQ(client->text_utf8(), "shi") << "the marked text is replaced, not added to";
  EXPECT_EQ(client->selection, (plat::Range{2, 0}));
  EXPECT_EQ(client->marked_highlights,
            (std::vector<plat::MarkRun>{{{0, 2}, converted}, {{2, 1}, raw}}));
}

using compose_fixture::Composing;

// Uses the plain fixture instead of the twelve-candidate one: the pack file is written and enabled
// in the saved user data before the session starts, so the session loads it.
TEST_F(Composing, APackWordShowsItsBadgeInTheWindow) {
  handle_fixture::write_file(
      data.dir / "packs" / "law.json",
      R"({"id":"law","words":{"好你":{"r":["ha3o","ni3"],"f":[["ha3o"],["ni3"]]}}})");
  save_user_data([](ImeHandle* h) { vorlen_ime_set_packs(h, R"(["law"])"); });
  startSession(handle_fixture::kIndex);
  type("haoni");
  const auto& rows = VorlenCandWindow::sharedPanel()->rows();
  const auto it =
      std::find_if(rows.begin(), rows.end(), [](const auto& row) { return row->_text == "好你"; });
  ASSERT_NE(it, rows.end());
  // The expected badge is not the pack id "law" written in the file.
  EXPECT_EQ((*it)->_packTag, "法律");
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                          [](const auto& row) { return !row->_packTag.empty(); }),
            1)
      << "candidates from no pack have no badge";
}

TEST_F(Compose, PagesTurnAndTheSelectionCrossesThemWithoutWrapping) {
  type("shi");
  const std::vector<std::string> list = c->candidateList();
  ASSERT_EQ(list.size(), 12u);

  // One page turn moves the start from 0 to 9, leaving the last three candidates on the second
  // page.
  c->pageNext(client.get());
  EXPECT_EQ(c->pageStart(), 9);
  EXPECT_EQ(shownRows(), (std::vector<std::string>{list[9], list[10], list[11]}));
  EXPECT_EQ(stripText(), list[9]);
  c->pageNext(client.get());
  EXPECT_EQ(c->pageStart(), 9) << "no page after the last";
  c->pagePrev(client.get());
  EXPECT_EQ(c->pageStart(), 0);
  EXPECT_EQ(shownRows().size(), 9u);
  c->pagePrev(client.get());
  EXPECT_EQ(c->pageStart(), 0);

  // moveCandidateSelection returns false when the selection cannot move and true when it moves,
  // even across a page.
  EXPECT_FALSE(c->moveCandidateSelection(false)) << "Up at the first row of the first page";
  // Eight moves down go from index 0 to 8, the ninth and last row of the first page, so the
  // highlighted row number is 9.
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(c->moveCandidateSelection(true));
  EXPECT_EQ(c->selectedIndex(), 8);
  EXPECT_EQ(highlighted(), 9);
  ASSERT_TRUE(c->moveCandidateSelection(true)) << "Down at row 9 shows the next page";
  EXPECT_EQ(c->pageStart(), 9);
  EXPECT_EQ(highlighted(), 1);
  EXPECT_EQ(c->selectedIndex(), 9);
  // Two more moves down reach index 11, the last candidate, so the following move down fails.
  c->moveCandidateSelection(true);
  c->moveCandidateSelection(true);
  EXPECT_FALSE(c->moveCandidateSelection(true)) << "Down at the last row of the last page";
  EXPECT_EQ(c->selectedIndex(), 11);

  c->moveCandidateSelection(false);
  c->moveCandidateSelection(false);
  ASSERT_TRUE(c->moveCandidateSelection(false)) << "Up at row 1 shows the previous page";
  EXPECT_EQ(c->pageStart(), 0);
  EXPECT_EQ(c->selectedLine(), 9);
  EXPECT_EQ(highlighted(), 9);
  EXPECT_EQ(c->selectedIndex(), 8);
}

TEST_F(Compose, ARowPickOrCommitCompositionCommitsAndTheWindowGoes) {
  type("shi");
  const std::vector<std::string> list = c->candidateList();
  c->pageNext(client.get());
  ASSERT_TRUE(window().onRowPick());
  // The row argument counts from 0 within the shown page: with the page starting at 9, row 1 picks
  // list[10].
  window().onRowPick()(1);
  EXPECT_EQ(client->text_utf8(), list[10]) << "row 1 of the second page";
  EXPECT_FALSE(client->marked.found());
  EXPECT_TRUE(tracedAnything("candPanelPickedRow: row0=1"));
  // The window is checked only after the main loop advances by 0.2 s, so its hiding is deferred
  // rather than immediate.
  p->main.advance(0.2);
  EXPECT_FALSE(window().isPanelVisible());

  type("shi");
  // One move down selects index 1 of the fresh list, and commit_composition commits the selected
  // candidate, not the first.
  c->moveCandidateSelection(true);
  c->commit_composition(*client);
  EXPECT_EQ(client->text_utf8(), list[10] + c->candidateList()[1]);
  EXPECT_EQ(c->preedit(), "");

  const std::string before = client->text_utf8();
  c->commit_composition(*client);
  EXPECT_EQ(client->text_utf8(), before) << "nothing to commit";
}

// Backspace changes the composition, which sends the page back to 0; cancelling then leaves an
// empty composition, which removes the marked text.
TEST_F(Compose, ANewCompositionStartsOnItsFirstPageAndAnEmptyOneClearsTheMarkedText) {
  type("shi");
  c->pageNext(client.get());
  vorlen_ime_backspace(c->ime());
  c->refreshWithClient(client.get());
  EXPECT_EQ(c->pageStart(), 0);
  vorlen_ime_cancel(c->ime());
  c->refreshWithClient(client.get());
  EXPECT_EQ(client->text_utf8(), "");
  EXPECT_FALSE(client->marked.found());
  p->main.advance(0.2);
  EXPECT_FALSE(window().isPanelVisible());
  EXPECT_TRUE(tracedAnything("perf: idle total "));
}

TEST_F(Compose, ToneMarkedPinyinShowsNoWindowAndPreviewsOnTheStrip) {
  // The mode is set both in the shared front-end state and in the engine; the strip shows its
  // prompt before any key is typed.
  VLStateSetInputMode(2);
  vorlen_ime_set_mode(c->ime(), 2);
  c->refreshWithClient(client.get());
  EXPECT_EQ(stripText(), "请输入拼音字母，并用数字表示声调");
  vorlen_ime_pinyin_key(c->ime(), "ni3");
  c->refreshWithClient(client.get());
  EXPECT_EQ(client->text_utf8(), "ni3");
  EXPECT_EQ(stripText(), "nǐ");
  p->main.advance(0.2);
  EXPECT_FALSE(window().isPanelVisible());

  // commitPinyin replaces the marked digits with the tone-marked form the strip was previewing.
  c->commitPinyin(client.get());
  EXPECT_EQ(client->text_utf8(), "nǐ");
  EXPECT_EQ(c->preedit(), "");
}

TEST_F(Compose, AnAnchorFromTheClientOrNone) {
  type("shi");
  // The expected origin x, 100 + 3 * 8, follows the caret at offset 3 after "shi" in the fake
  // client, with a zero-width rectangle 18 high.
  EXPECT_EQ(c->candAnchorRect(), (plat::Rect{{100 + 3 * 8, 500}, {0, 18}}));
  EXPECT_TRUE(tracedAnything("document font: Helvetica teaching=0"));
  // A client call that raises, and one that never answers, both give an empty rectangle rather
  // than a stale anchor.
  client->raising.insert(plat::ClientCall::AttributesAtIndex);
  EXPECT_EQ(c->candAnchorRect(), plat::Rect{});
  EXPECT_TRUE(tracedAnything("candAnchorRect: client query failed: client raised"));
  client->raising.clear();
  client->unanswered.insert(plat::ClientCall::AttributesAtIndex);
  EXPECT_EQ(c->candAnchorRect(), plat::Rect{});
}

}  // namespace
