// A handle's user data through the C interface: loading and saving it, the JSON text and
// snapshot, learning, the lexicon operations, the version-check state and the enabled packs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "imeext/handle_fixture.h"
#include "vorlen_ime.h"

namespace {

using handle_fixture::DataSet;
using handle_fixture::Handle;

// A learned word of the tiny data set: neither the phrase table nor the main lists hold it.
constexpr const char* kWord = "好你";
constexpr const char* kWordLine = "好你,ha3o,ni3\n";

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Whether typing the letters lists the word; the composition is discarded afterwards.
bool is_candidate(ImeHandle* h, const char* letters, const std::string& word) {
  vorlen_ime_key(h, letters);
  const std::string lines = std::string("\n") + vorlen_ime_candidates(h);
  vorlen_ime_cancel(h);
  return lines.find("\n" + word + "\t") != std::string::npos;
}

std::string exported(ImeHandle* h) {
  const char* text = vorlen_ime_lexicon_export(h);
  return text ? text : "NULL";
}

TEST(NullHandle, LearningAndLexiconFunctionsAreNeutral) {
  EXPECT_EQ(vorlen_ime_load_user(nullptr, "{}"), 0);
  EXPECT_EQ(vorlen_ime_unlearn(nullptr, "ni", "你"), 0);
  EXPECT_EQ(vorlen_ime_learn_sequence_immediate(nullptr, "你\n好"), 0);
  EXPECT_EQ(vorlen_ime_seed_brand_words(nullptr), 0u);
  EXPECT_EQ(vorlen_ime_lexicon_clear(nullptr), 0);
  EXPECT_EQ(vorlen_ime_lexicon_import(nullptr, kWordLine), 0);
  EXPECT_EQ(vorlen_ime_lexicon_replace(nullptr, kWordLine), 0);
  vorlen_ime_learn(nullptr, "haoni", kWord);
}

TEST(LoadUser, InstallsSettingsAndWordsOrTheEmptyRecord) {
  DataSet set;
  Handle h(set.create());
  ASSERT_NE(h.h, nullptr);
  EXPECT_FALSE(is_candidate(h, "haoni", kWord));
  const char* user = R"({"version":1,"settings":{"mode":1,"correct":false},)"
                     R"("words":{"好你":{"readings":["ha3o","ni3"],"count":3}},"packs":["law"]})";
  EXPECT_EQ(vorlen_ime_load_user(h, user), 1);
  EXPECT_EQ(vorlen_ime_get_mode(h, 0), 1);
  EXPECT_EQ(vorlen_ime_get_correct(h, 1), 0);
  EXPECT_STREQ(vorlen_ime_get_packs(h), R"(["law"])");
  EXPECT_TRUE(is_candidate(h, "haoni", kWord));

  struct Case {
    const char* name;
    const char* text;
  };
  const Case unread[] = {{"NULL", nullptr},
                         {"empty", ""},
                         {"cut short", R"({"words":)"},
                         {"newer format", R"({"version":2})"}};
  for (const Case& c : unread) {
    EXPECT_EQ(vorlen_ime_load_user(h, user), 1) << c.name;
    EXPECT_EQ(vorlen_ime_load_user(h, c.text), 0) << c.name;
    const std::string json = vorlen_ime_user_json(h);
    EXPECT_TRUE(json.starts_with(R"({"version":0,"freq":{},"words":{},)"))
        << c.name << ": " << json;
    EXPECT_EQ(vorlen_ime_get_mode(h, 7), 7) << c.name;
    EXPECT_STREQ(vorlen_ime_get_packs(h), "[]") << c.name;
  }
}

// The removal records an earlier version wrote, in forms it should not have taken: only the
// record is dropped. The words load, and the next save neither sets the file aside nor keeps
// the record.
TEST(LoadUser, ARemovalRecordOfAnyFormCostsOnlyItself) {
  const char* values[] = {"null",
                          R"("1765000000")",
                          "-1",
                          "1.5",
                          "1e308",
                          "18446744073709551616",
                          "[]",
                          R"({"words":{"好你":-3},"freq":{"ni":1e400}})",
                          R"({"words":{"好你":1765000000}},"removed":{"words":{"好你":null}})"};
  for (const char* value : values) {
    DataSet set;
    Handle h(set.create());
    ASSERT_NE(h.h, nullptr);
    const auto folder = set.dir / "user";
    const std::string text =
        R"({"version":1,"words":{"好你":{"readings":["ha3o","ni3"],"count":3}},)"
        R"("removed":)" +
        std::string(value) + "}";
    handle_fixture::write_file(folder / "userdata.json", text);
    EXPECT_EQ(vorlen_ime_load_user(h, text.c_str()), 1) << value;
    EXPECT_TRUE(is_candidate(h, "haoni", kWord)) << value;
    vorlen_ime_set_mode(h, 1);
    ASSERT_EQ(vorlen_ime_save_user_merged(h, folder.c_str()), 1) << value;
    const std::string saved = read_file(folder / "userdata.json");
    EXPECT_NE(saved.find(R"("好你":{"readings")"), std::string::npos) << value << ": " << saved;
    EXPECT_EQ(saved.find("removed"), std::string::npos) << value << ": " << saved;
    EXPECT_FALSE(std::filesystem::exists(folder / "userdata.json.unreadable")) << value;
  }
}

TEST(LoadUser, AnUnreadableFileSurvivesTheNextSave) {
  struct Case {
    const char* name;
    const char* file;
  };
  const Case cases[] = {{"cut short", R"({"version":1,"words":{"好你":)"},
                        {"newer format", R"({"version":2,"words":{}})"},
                        {"not JSON", "好你,ha3o,ni3"}};
  for (const Case& c : cases) {
    DataSet set;
    Handle h(set.create());
    ASSERT_NE(h.h, nullptr);
    const auto folder = set.dir / "user";
    handle_fixture::write_file(folder / "userdata.json", c.file);
    EXPECT_EQ(vorlen_ime_load_user(h, read_file(folder / "userdata.json").c_str()), 0) << c.name;
    vorlen_ime_learn(h, "ni", "你");
    ASSERT_EQ(vorlen_ime_save_user(h, folder.c_str()), 1) << c.name;
    EXPECT_EQ(read_file(folder / "userdata.json.unreadable"), c.file) << c.name;
    const std::string saved = read_file(folder / "userdata.json");
    EXPECT_EQ(handle_fixture::without_lineage(saved), vorlen_ime_user_json(h)) << c.name;
    EXPECT_EQ(vorlen_ime_load_user(h, saved.c_str()), 1) << c.name;
    // The file now holds user data: a later save replaces it without keeping another copy.
    vorlen_ime_set_mode(h, 2);
    ASSERT_EQ(vorlen_ime_save_user(h, folder.c_str()), 1) << c.name;
    EXPECT_FALSE(std::filesystem::exists(folder / "userdata.json.unreadable.1")) << c.name;
  }
}

// A file that an older version's import filled with a word of 65 characters or more: loaded
// without it, the host told how many were left out, and the next save writes the file without it.
TEST(LoadUser, LeavesOutWordsOverSixtyFourCharacters) {
  std::string longest, too_long, readings;
  for (int i = 0; i < 64; ++i) longest += "好";
  too_long = longest + "你";
  for (int i = 0; i < 65; ++i) readings += std::string(i > 0 ? "," : "") + "\"ha3o\"";
  const std::string user = R"({"version":1,"words":{")" + too_long + R"(":{"readings":[)" +
                           readings + R"(],"count":3,"pinned":true},")" + kWord +
                           R"(":{"readings":["ha3o","ni3"],"count":3}}})";
  DataSet set;
  Handle h(set.create());
  ASSERT_NE(h.h, nullptr);
  EXPECT_EQ(vorlen_ime_load_user_left_out(h), 0u);
  EXPECT_EQ(vorlen_ime_load_user_left_out(nullptr), 0u);
  const auto folder = set.dir / "user";
  handle_fixture::write_file(folder / "userdata.json", user);
  ASSERT_EQ(vorlen_ime_load_user(h, user.c_str()), 1);
  EXPECT_EQ(vorlen_ime_load_user_left_out(h), 1u);
  EXPECT_FALSE(handle_fixture::holds_learned_word(vorlen_ime_user_json(h), too_long));
  EXPECT_TRUE(is_candidate(h, "haoni", kWord));

  ASSERT_EQ(vorlen_ime_save_user_merged(h, folder.c_str()), 1);
  const std::string saved = read_file(folder / "userdata.json");
  EXPECT_FALSE(handle_fixture::holds_learned_word(saved, too_long)) << saved;
  EXPECT_TRUE(handle_fixture::holds_learned_word(saved, kWord)) << saved;
  ASSERT_EQ(vorlen_ime_load_user(h, saved.c_str()), 1);
  EXPECT_EQ(vorlen_ime_load_user_left_out(h), 0u);

  // 64 characters are still a word.
  const std::string at_bound = R"({"words":{")" + longest + R"(":{"readings":[],"count":1}}})";
  ASSERT_EQ(vorlen_ime_load_user(h, at_bound.c_str()), 1);
  EXPECT_EQ(vorlen_ime_load_user_left_out(h), 0u);
  EXPECT_TRUE(handle_fixture::holds_learned_word(vorlen_ime_user_json(h), longest));
}

TEST(Learning, OrderAndWordsRoundTrip) {
  DataSet set;
  Handle h(set.create());
  ASSERT_NE(h.h, nullptr);
  vorlen_ime_learn(h, nullptr, kWord);
  vorlen_ime_learn(h, "haoni", nullptr);
  EXPECT_EQ(exported(h), "");
  // The third use makes the word a candidate of its own.
  for (int use = 1; use <= 3; ++use) {
    EXPECT_FALSE(is_candidate(h, "haoni", kWord)) << use;
    vorlen_ime_learn(h, "haoni", kWord);
  }
  EXPECT_TRUE(is_candidate(h, "haoni", kWord));
  EXPECT_EQ(exported(h), kWordLine);
  const std::string json = vorlen_ime_user_json(h);
  EXPECT_NE(json.find(R"("freq":{"haoni":["好你"]})"), std::string::npos) << json;

  EXPECT_EQ(vorlen_ime_unlearn(h, nullptr, kWord), 0);
  EXPECT_EQ(vorlen_ime_unlearn(h, "haoni", nullptr), 0);
  EXPECT_EQ(vorlen_ime_unlearn(h, "haoni", kWord), 1);
  EXPECT_EQ(vorlen_ime_unlearn(h, "haoni", kWord), 0) << "no longer listed";
  const std::string after = vorlen_ime_user_json(h);
  EXPECT_NE(after.find(R"("freq":{})"), std::string::npos) << after;
  EXPECT_EQ(exported(h), kWordLine) << "unlearning keeps the learned word";
}

TEST(Learning, SequencePiecesAreTheNonEmptyLines) {
  struct Case {
    const char* text;
    uint8_t want;
    const char* want_words;
  };
  const Case cases[] = {
      {nullptr, 0, ""},
      {"", 0, ""},
      {"\n\n", 0, ""},
      {"好", 0, ""},
      {"\n\n好你\n", 1, kWordLine},    // exactly one piece
      {"好\n\n\n\n你", 1, kWordLine},  // empty pieces do not count among the last four
      {"你\n好\n你\n好\n你", 1, "好你好你,ha3o,ni3,ha3o,ni3\n"},  // the last four pieces
  };
  DataSet set;
  for (const Case& c : cases) {
    const std::string name = c.text ? c.text : "NULL";
    Handle h(set.create());
    ASSERT_NE(h.h, nullptr);
    EXPECT_EQ(vorlen_ime_learn_sequence_immediate(h, c.text), c.want) << name;
    EXPECT_EQ(exported(h), c.want_words) << name;
  }
  Handle h(set.create());
  EXPECT_EQ(vorlen_ime_learn_sequence_immediate(h, "好\n你\n"), 1);
  EXPECT_TRUE(is_candidate(h, "haoni", kWord)) << "learned at once";
}

TEST(Lexicon, SeedAndClear) {
  DataSet set;
  Handle h(set.create());
  ASSERT_NE(h.h, nullptr);
  const uint32_t seeded = vorlen_ime_seed_brand_words(h);
  EXPECT_GT(seeded, 0u);
  EXPECT_EQ(vorlen_ime_seed_brand_words(h), 0u) << "every built-in word is there already";
  vorlen_ime_learn(h, "ni", "你");
  ASSERT_NE(exported(h), "");
  EXPECT_EQ(vorlen_ime_lexicon_clear(h), 1);
  EXPECT_EQ(exported(h), "");
  const std::string json = vorlen_ime_user_json(h);
  EXPECT_NE(json.find(R"("freq":{},"words":{})"), std::string::npos) << json;
  EXPECT_EQ(vorlen_ime_seed_brand_words(h), seeded);
}

// The front end's path after the settings window cleared the lexicon: each session loads the
// cleared file. A word it had learned is offered no more, and typed again piece by piece it is
// learned anew, not taken for a dictionary word; saved, it is there at the next start.
TEST(Lexicon, AWordClearedElsewhereIsLearnedAgainAfterTheLoad) {
  DataSet set;
  const std::string folder = (set.dir / "user").string();
  const auto file = [&] { return read_file(folder + "/userdata.json"); };
  Handle session(set.create());
  ASSERT_NE(session.h, nullptr);
  vorlen_ime_load_user(session, R"({"version":1})");
  for (int use = 0; use < 3; ++use) vorlen_ime_learn(session, "haoni", kWord);
  ASSERT_TRUE(is_candidate(session, "haoni", kWord));
  ASSERT_EQ(vorlen_ime_save_user_merged(session, folder.c_str()), 1);

  Handle window(set.create());
  vorlen_ime_load_user(window, file().c_str());
  vorlen_ime_lexicon_clear(window);
  ASSERT_EQ(vorlen_ime_save_user_merged(window, folder.c_str()), 1);

  ASSERT_EQ(vorlen_ime_load_user(session, file().c_str()), 1);
  EXPECT_FALSE(is_candidate(session, "haoni", kWord));
  for (const char* letters : {"hao", "ni"}) {
    vorlen_ime_key(session, letters);
    vorlen_ime_commit(session, 0);
  }
  EXPECT_EQ(vorlen_ime_learn_sequence_immediate(session, "好\n你"), 1);
  EXPECT_TRUE(is_candidate(session, "haoni", kWord));
  ASSERT_EQ(vorlen_ime_save_user_merged(session, folder.c_str()), 1);

  Handle restarted(set.create());
  ASSERT_EQ(vorlen_ime_load_user(restarted, file().c_str()), 1);
  EXPECT_EQ(exported(restarted), kWordLine);
  EXPECT_TRUE(is_candidate(restarted, "haoni", kWord));
}

// An editor's save measured from what it showed: a word it showed and no longer lists goes; a
// word learned since it was filled, which it never showed, stays as it was.
TEST(Lexicon, AnEditRemovesOnlyWhatTheEditorNoLongerLists) {
  const std::string shown = "你好,ni3,ha3o\n好你,ha3o,ni3\n";
  const std::string learned_since = R"("好好你":{"readings":["ha3o","ha3o","ni3"],"count":1,)";
  const std::string form = "格式：词,读音,读音 —— 半角逗号分隔，每个字一个读音";
  const std::string length = "至少两个字，且读音个数要与字数一致";
  struct Case {
    const char* name;
    const char* shown;  // NULL: the editor showed nothing
    const char* edited;
    int32_t want;
    std::string want_error;
    std::vector<std::string> present, absent;
  };
  const Case cases[] = {
      {"a line deleted", shown.c_str(), "你好,ni3,ha3o\n", 1, "", {"你好", "好好你"}, {"好你"}},
      {"a line broken by a typo keeps its word",
       shown.c_str(),
       "你好,ni3,ha3o\n好你,ha3o\n",
       1,
       "第 2 行：" + length,
       {"你好", "好你", "好好你"},
       {}},
      {"a line added", nullptr, "好好,ha3o,ha3o\n", 1, "", {"你好", "好你", "好好你", "好好"}, {}},
      {"every line refused",
       shown.c_str(),
       "好你\n",
       -1,
       "第 1 行：" + form,
       {"你好", "好你", "好好你"},
       {}},
      {"no word line left: the words shown go",
       shown.c_str(),
       "# 空\n\n",
       0,
       "",
       {"好好你"},
       {"你好", "好你"}},
  };
  DataSet set;
  for (const Case& c : cases) {
    Handle h(set.create());
    ASSERT_NE(h.h, nullptr);
    ASSERT_EQ(vorlen_ime_lexicon_import(h, shown.c_str()), 2) << c.name;
    vorlen_ime_learn(h, "haohaoni", "好好你");
    EXPECT_EQ(vorlen_ime_lexicon_edit(h, c.shown, c.edited), c.want) << c.name;
    const char* error = vorlen_ime_lexicon_last_error(h);
    EXPECT_EQ(error ? error : "", c.want_error) << c.name;
    const std::string json = vorlen_ime_user_json(h);
    for (const std::string& word : c.present) {
      EXPECT_TRUE(handle_fixture::holds_learned_word(json, word)) << c.name << ": " << word;
    }
    for (const std::string& word : c.absent) {
      EXPECT_FALSE(handle_fixture::holds_learned_word(json, word)) << c.name << ": " << word;
    }
    EXPECT_NE(json.find(learned_since), std::string::npos) << c.name << ": as it was";
  }
  EXPECT_EQ(vorlen_ime_lexicon_edit(nullptr, shown.c_str(), ""), 0);

  // A line whose readings the user corrected gives the word those readings; a line left as
  // shown leaves its word as it was, not pinned: its 10 uses only decayed by the two reloads
  // (to 6, then 4), not read again at count 3.
  Handle h(set.create());
  ASSERT_NE(h.h, nullptr);
  for (int i = 0; i < 10; ++i) vorlen_ime_learn(h, "haoni", "好你");
  const char* exported = vorlen_ime_lexicon_export(h);
  const std::string filled = std::string(exported ? exported : "") + "你好,ni3,ha3o\n";
  ASSERT_EQ(vorlen_ime_lexicon_import(h, "你好,ni3,ha3o\n"), 1);
  EXPECT_EQ(vorlen_ime_lexicon_edit(h, filled.c_str(), "好你,ha3o,ni3\n你好,ni2,ha3o\n"), 2);
  const std::string json = vorlen_ime_user_json(h);
  EXPECT_NE(json.find(R"("你好":{"readings":["ni2","ha3o"])"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("好你":{"readings":["ha3o","ni3"],"count":4,"pinned":false})"),
            std::string::npos)
      << json;
}

// What of an editor's text is stored: a line counts where its word is learned with its readings,
// read as an import reads it.
TEST(Lexicon, LinesHeldAreTheLinesWhoseWordIsLearnedWithTheirReadings) {
  const struct {
    const char* name;
    const char* text;
    uint32_t want;
  } cases[] = {
      {"as exported", "你好,ni3,ha3o\n好你,ha3o,ni3\n", 2},
      {"in the TAB form, spaced, full-width separators", "你好\tni3,ha3o\t9\n 好你，ha3o、ni3 \n",
       2},
      {"a word on two lines", "你好,ni3,ha3o\r\n你好,ni3,ha3o", 2},
      {"other readings", "你好,ni2,ha3o\n", 0},
      {"a second line of a word with other readings", "你好,ni3,ha3o\n你好,ni2,ha3o\n", 1},
      {"a word not learned", "你你,ni3,ni3\n", 0},
      {"refused, empty and comment lines of learned words", "你好\n\n# 你好,ni3,ha3o\n你好,ni3\n",
       0},
      {"a refused line of a word a hand-edited file gave those readings", "你你,ni3\n", 0},
      {"NULL", nullptr, 0},
  };
  DataSet set;
  Handle h(set.create());
  ASSERT_NE(h.h, nullptr);
  ASSERT_EQ(vorlen_ime_load_user(h, R"({"version":1,"words":{)"
                                    R"("你好":{"readings":["ni3","ha3o"],"count":3},)"
                                    R"("好你":{"readings":["ha3o","ni3"],"count":3},)"
                                    R"("你你":{"readings":["ni3"],"count":3}}})"),
            1);
  for (const auto& c : cases) EXPECT_EQ(vorlen_ime_lexicon_lines_held(h, c.text), c.want) << c.name;
  EXPECT_EQ(vorlen_ime_lexicon_lines_held(nullptr, "你好,ni3,ha3o\n"), 0u);
}

TEST(Lexicon, ImportAndReplaceFoldTheirCounts) {
  const std::string form = "格式：词,读音,读音 —— 半角逗号分隔，每个字一个读音";
  const std::string line_4 = "第 4 行：" + form, line_1 = "第 1 行：" + form;
  const std::string good =
      std::string(kWordLine) + "你你,ni3,ni3\n# note\n词\n好好,ha3o,ha3o\n你,ni3\n";
  const std::string kept = "你好你,ni3,ha3o,ni3\n";
  // Escape sequences that a terminal would run, and a word longer than any word.
  const std::string control = "第 2 行：词和读音里不能有控制字符、双向控制符或零宽字符";
  const std::string too_long = "第 2 行：一个词最多 64 个字";
  std::string overlong = "# 词库\n";
  for (int i = 0; i < 65; ++i) overlong += "你";
  for (int i = 0; i < 65; ++i) overlong += ",ni3";
  struct Case {
    const char* name;
    const char* text;
    int32_t want;
    const char* want_error;  // NULL: none
    bool keeps_earlier;      // the word imported before stays
  };
  const Case cases[] = {
      {"3 good, 2 bad", good.c_str(), 3, line_4.c_str(), false},
      {"only bad", "词\n你,ni3\n好你,ni3", -3, line_1.c_str(), true},
      {"empty", "", 0, nullptr, false},
      {"NULL", nullptr, 0, nullptr, false},
      {"comments only", "# 词\n\n", 0, nullptr, false},
      {"screen clear and window title", "# 词库\n\x1B[2J\x1B]2;x\x07,a,a,a,a,a,a,a,a,a,a", -1,
       control.c_str(), true},
      {"C1 controls", "# 词库\n你\u0085\u009B好,ni3,a,a,ha3o", -1, control.c_str(), true},
      {"right-to-left override", "# 词库\n\u202E你好,a,ni3,ha3o", -1, control.c_str(), true},
      {"zero-width space", "# 词库\n你\u200B好,ni3,a,ha3o", -1, control.c_str(), true},
      {"control in a reading", "# 词库\n你好\tni3\x1B[31m,ha3o", -1, control.c_str(), true},
      {"65 characters", overlong.c_str(), -1, too_long.c_str(), true},
  };
  DataSet set;
  for (const bool replace : {false, true}) {
    for (const Case& c : cases) {
      const std::string name = std::string(replace ? "replace " : "import ") + c.name;
      Handle h(set.create());
      ASSERT_NE(h.h, nullptr);
      ASSERT_EQ(vorlen_ime_lexicon_import(h, kept.c_str()), 1) << name;
      ASSERT_EQ(vorlen_ime_last_error(h), nullptr) << name;
      const int32_t got =
          replace ? vorlen_ime_lexicon_replace(h, c.text) : vorlen_ime_lexicon_import(h, c.text);
      EXPECT_EQ(got, c.want) << name;
      const char* error = vorlen_ime_lexicon_last_error(h);
      EXPECT_EQ(error ? error : "NULL", std::string(c.want_error ? c.want_error : "NULL")) << name;
      const bool has_kept = exported(h).find(kept) != std::string::npos;
      EXPECT_EQ(has_kept, !replace || c.keeps_earlier) << name;
      if (c.want > 0) {
        EXPECT_TRUE(is_candidate(h, "haoni", kWord)) << name;
      }
      if (replace && c.want == 0) {
        EXPECT_EQ(exported(h), "") << name;
      }
      // The message lasts until the next import.
      vorlen_ime_lexicon_import(h, kept.c_str());
      EXPECT_EQ(vorlen_ime_lexicon_last_error(h), nullptr) << name;
    }
  }
}

TEST(SaveUser, WritesOnceAndLeavesTheTextInItsSlot) {
  DataSet set;
  Handle h(set.create());
  ASSERT_NE(h.h, nullptr);
  const auto folder = set.dir / "user" / "data";
  EXPECT_EQ(vorlen_ime_save_user(h, nullptr), 0);
  EXPECT_EQ(vorlen_ime_save_user(h, ""), 0);
  vorlen_ime_set_mode(h, 1);
  ASSERT_EQ(vorlen_ime_save_user(h, folder.c_str()), 1);
  const std::string file = read_file(folder / "userdata.json");
  // The file is the handle's data with the file's lineage; the slot holds the data.
  const std::string written = handle_fixture::without_lineage(file);
  EXPECT_NE(written, file);
  EXPECT_NE(written.find("\"mode\":1"), std::string::npos) << written;
  EXPECT_EQ(vorlen_ime_save_user(h, folder.c_str()), 0) << "the file already holds this text";
  EXPECT_EQ(read_file(folder / "userdata.json"), file);

  char* snapshot = vorlen_ime_user_json_snapshot(h);
  ASSERT_NE(snapshot, nullptr);
  EXPECT_EQ(snapshot, written);
  std::free(snapshot);
  EXPECT_EQ(vorlen_ime_user_json(h), written);

  // A failed save leaves the slot alone: a plain file where the folder should be.
  const char* before = vorlen_ime_user_json(h);
  handle_fixture::write_file(set.dir / "plain", "x");
  vorlen_ime_set_mode(h, 2);
  EXPECT_EQ(vorlen_ime_save_user(h, (set.dir / "plain").c_str()), -1);
  EXPECT_EQ(before, written);
}

TEST(UpdateCheck, RecordsWhatACheckFound) {
  struct Step {
    const char* day;
    const char* latest;
    uint8_t want_result;
    const char* want_state;
  };
  const Step steps[] = {
      {nullptr, nullptr, 0, "|0"},
      {"", "99.0.0", 1, "|1"},                     // only the version
      {"2026-12-16", "", 0, "2026-12-16|1"},       // only the day; the version stays
      {"2026-12-17", "0.0.1", 1, "2026-12-17|0"},  // older than this engine
      {nullptr, "0.9.78", 1, "2026-12-17|0"},      // this engine's own version is not newer
  };
  DataSet set;
  Handle h(set.create());
  ASSERT_NE(h.h, nullptr);
  for (const Step& s : steps) {
    const std::string name =
        std::string(s.day ? s.day : "NULL") + "/" + (s.latest ? s.latest : "NULL");
    EXPECT_EQ(vorlen_ime_record_update_check(h, s.day, s.latest), s.want_result) << name;
    EXPECT_STREQ(vorlen_ime_update_state(h), s.want_state) << name;
  }
  vorlen_ime_record_update_check(h, nullptr, "99.0.0");
  EXPECT_STREQ(vorlen_ime_update_state(h), "2026-12-17|1");
  vorlen_ime_clear_update_flag(h);
  EXPECT_STREQ(vorlen_ime_update_state(h), "2026-12-17|0");
}

TEST(Packs, TheEnabledListAsJson) {
  struct Case {
    const char* set;
    const char* want;
  };
  const Case cases[] = {
      {nullptr, "[]"},
      {"", "[]"},
      {"not json", "[]"},
      {R"(["it","food","it"])", R"(["it","food"])"},
      {R"(["Food","a b"])", "[]"},  // ids are plain a-z0-9
  };
  DataSet set;
  Handle h(set.create());
  ASSERT_NE(h.h, nullptr);
  for (const Case& c : cases) {
    vorlen_ime_set_packs(h, R"(["law"])");
    vorlen_ime_set_packs(h, c.set);
    EXPECT_STREQ(vorlen_ime_get_packs(h), c.want) << (c.set ? c.set : "NULL");
  }
}

TEST(Lexicon, ExportAndNoErrorBeforeAnyImport) {
  DataSet set;
  Handle h(set.create());
  ASSERT_NE(h.h, nullptr);
  const char* exported = vorlen_ime_lexicon_export(h);
  ASSERT_NE(exported, nullptr);
  EXPECT_EQ(vorlen_ime_lexicon_last_error(h), nullptr);
  EXPECT_EQ(vorlen_ime_last_error(h), nullptr);
}

}  // namespace
