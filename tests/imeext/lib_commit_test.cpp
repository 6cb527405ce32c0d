// Commits through the C interface over a tiny data set with annotation glyphs: committing,
// previews that change nothing, partial commits, the whole-sentence commit, candidate and
// suggestion rows as a commit writes them, and the NULL-handle results.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "imeext/handle_fixture.h"
#include "vorlen_ime.h"

namespace {

using handle_fixture::DataSet;
using handle_fixture::Handle;
using handle_fixture::write_file;

// 行 read háng, 长 read zhǎng and 不 read bú have glyphs of their own.
const std::string kHang = "\uE001";
const std::string kZhang = "\uE003";
constexpr const char* kIndex =
    R"({"chars":[{"c":34892,"d":"xi2ng","o":[["ha2ng",57345]]},{"c":26477,"d":"ha2ng","o":[]},)"
    R"({"c":38134,"d":"yi2n","o":[]},{"c":19981,"d":"bu4","o":[["bu2",57346]]},)"
    R"({"c":21435,"d":"qu4","o":[]},{"c":38271,"d":"cha2ng","o":[["zha3ng",57347]]},)"
    R"({"c":35199,"d":"xi1","o":[]}]})";
constexpr const char* kPhrases = R"({"银行":["yi2n","ha2ng"],"行长":["ha2ng","zha3ng"]})";
constexpr const char* kWubi = R"({"codes":{"abc":["工"]}})";
constexpr const char* kBigrams = R"({"银行":["行长"]})";

// The tiny data set with the files above in place of the default ones.
struct GlyphDataSet : DataSet {
  GlyphDataSet() {
    write_file(index, kIndex);
    write_file(phrases, kPhrases);
    write_file(wubi, kWubi);
    write_file(dir / "bigrams.json", kBigrams);
  }
};

std::vector<std::string> rows(ImeHandle* h) {
  std::vector<std::string> lines;
  std::istringstream text(vorlen_ime_candidates(h));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

// The index of the row showing this line; -2 (no such row) when none does.
std::int32_t row_of(ImeHandle* h, const std::string& line) {
  const std::vector<std::string> lines = rows(h);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == line) return static_cast<std::int32_t>(i);
  }
  ADD_FAILURE() << "no row " << line;
  return -2;
}

TEST(Commit, CommitsLearnsAndKeepsTheRest) {
  GlyphDataSet set;
  Handle h(set.create());
  ASSERT_NE(h.h, nullptr);
  vorlen_ime_key(h, "hang");
  const std::int32_t hang = row_of(h, kHang + "\tpy");
  const std::string rows_before = vorlen_ime_candidates(h);
  const std::string user_before = vorlen_ime_user_json(h);

  // Previews change neither the composition nor what was learned.
  EXPECT_EQ(vorlen_ime_commit_preview(h, hang), kHang);
  EXPECT_STREQ(vorlen_ime_commit_preview(h, -1), "hang");
  EXPECT_STREQ(vorlen_ime_preedit(h), "hang");
  EXPECT_EQ(vorlen_ime_candidates(h), rows_before);
  EXPECT_EQ(vorlen_ime_user_json(h), user_before);

  EXPECT_EQ(vorlen_ime_commit(h, hang), kHang);
  EXPECT_STREQ(vorlen_ime_preedit(h), "");
  EXPECT_STREQ(vorlen_ime_candidates(h), "");
  EXPECT_NE(vorlen_ime_user_json(h), user_before);
  // Learned: 行 heads the next "hang".
  vorlen_ime_key(h, "hang");
  EXPECT_EQ(rows(h).front(), kHang + "\tpy");
  vorlen_ime_cancel(h);

  // Caret after "hang": 行 stands for those four letters; "xi" stays with the caret at 0.
  vorlen_ime_key(h, "hangxi");
  vorlen_ime_caret_left(h);
  vorlen_ime_caret_left(h);
  EXPECT_EQ(vorlen_ime_commit(h, row_of(h, kHang + "\tpy")), kHang);
  EXPECT_STREQ(vorlen_ime_preedit(h), "xi");
  EXPECT_EQ(vorlen_ime_caret(h), 0u);
  EXPECT_STREQ(vorlen_ime_commit(h, 99), "西") << "past the end commits the first";
  EXPECT_STREQ(vorlen_ime_preedit(h), "");

  vorlen_ime_key(h, "xi");
  EXPECT_STREQ(vorlen_ime_commit(h, -1), "xi");
  EXPECT_STREQ(vorlen_ime_commit(h, 0), "") << "nothing typed";
}

TEST(Commit, PreviewsShareTheCommittedSlot) {
  GlyphDataSet set;
  Handle h(set.create());
  ASSERT_NE(h.h, nullptr);
  vorlen_ime_key(h, "hang");
  const std::string first = vorlen_ime_commit_preview(h, 0);
  // The first pointer is no longer to be read: the slot now holds the second text.
  const char* second = vorlen_ime_commit_preview(h, -1);
  EXPECT_STREQ(second, "hang");
  EXPECT_NE(first, "hang");
  EXPECT_STREQ(vorlen_ime_pinyin_preview(h), "hang") << "another slot";
  EXPECT_STREQ(second, "hang");
}

TEST(Commit, WholeSentence) {
  GlyphDataSet set;
  Handle h(set.create());
  ASSERT_NE(h.h, nullptr);
  vorlen_ime_key(h, "qqqq");
  EXPECT_STREQ(vorlen_ime_commit_preview(h, -1), "qqqq");
  EXPECT_STREQ(vorlen_ime_sentence(h), "") << "no plan empties the slot";
  EXPECT_STREQ(vorlen_ime_preedit(h), "qqqq") << "and keeps the composition";
  vorlen_ime_cancel(h);

  vorlen_ime_key(h, "yinhangqu");
  EXPECT_EQ(vorlen_ime_sentence(h), "银" + kHang + "去");
  EXPECT_STREQ(vorlen_ime_preedit(h), "");
  EXPECT_STREQ(vorlen_ime_candidates(h), "");
}

TEST(Rows, ShowWhatACommitWrites) {
  GlyphDataSet set;
  Handle h(set.create());
  ASSERT_NE(h.h, nullptr);
  vorlen_ime_key(h, "yinhang");
  EXPECT_EQ(rows(h).front(), "银" + kHang + "\tpy");
  // The formatted rows follow the annotation switch both ways.
  vorlen_ime_set_correct(h, 0);
  EXPECT_EQ(rows(h).front(), "银行\tpy");
  EXPECT_STREQ(vorlen_ime_commit_preview(h, 0), "银行");
  vorlen_ime_set_correct(h, 1);
  EXPECT_EQ(rows(h).front(), "银" + kHang + "\tpy");

  // An abbreviation shows the phrase reading, never a typed one.
  vorlen_ime_cancel(h);
  vorlen_ime_key(h, "yh");
  EXPECT_EQ(rows(h).front(), "银" + kHang + "\tab");

  // A wubi86 wildcard hit shows its code as a note.
  vorlen_ime_cancel(h);
  vorlen_ime_set_scheme(h, 1);
  vorlen_ime_key(h, "azc");
  EXPECT_EQ(rows(h), std::vector<std::string>{"工(abc)\twb"});
  EXPECT_STREQ(vorlen_ime_commit(h, 0), "工");
}

TEST(Suggest, FollowTheCharactersOfATaggedTextAndShowTheirReadings) {
  GlyphDataSet set;
  Handle h(set.create());
  ASSERT_NE(h.h, nullptr);
  vorlen_ime_set_feature_options(h, 1, 1, 0);
  const std::string followers = kHang + kZhang;
  EXPECT_EQ(vorlen_ime_suggest(h, ("银" + kHang).c_str()), followers);
  EXPECT_EQ(vorlen_ime_suggest(h, "银行"), followers);
  vorlen_ime_set_correct(h, 0);
  EXPECT_STREQ(vorlen_ime_suggest(h, ("银" + kHang).c_str()), "行长");
}

TEST(NullHandle, CommitFunctionsGiveTheEmptyText) {
  for (const char* text : {vorlen_ime_commit(nullptr, 0), vorlen_ime_commit_preview(nullptr, -1),
                           vorlen_ime_sentence(nullptr)}) {
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
  }
}

}  // namespace
