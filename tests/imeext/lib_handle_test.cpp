// Engine handles through the C interface over a tiny data set: creation and its process-wide
// cache, independent handles, the NULL-handle results, result slots, and typing.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "imeext/handle_fixture.h"
#include "vorlen_ime.h"

namespace {

using handle_fixture::DataSet;
using handle_fixture::Handle;
using handle_fixture::write_file;

TEST(Create, NeedsFourExistingRegularFiles) {
  DataSet set;
  const std::string missing = (set.dir / "none.json").string();
  const std::string folder = set.dir.string();
  struct Case {
    const char* name;
    const char* index;
    const char* phrases;
    const char* words;
    const char* wubi;
  };
  const Case cases[] = {
      {"null index", nullptr, set.phrases.c_str(), set.words.c_str(), set.wubi.c_str()},
      {"null phrases", set.index.c_str(), nullptr, set.words.c_str(), set.wubi.c_str()},
      {"null words", set.index.c_str(), set.phrases.c_str(), nullptr, set.wubi.c_str()},
      {"null wubi", set.index.c_str(), set.phrases.c_str(), set.words.c_str(), nullptr},
      {"missing words", set.index.c_str(), set.phrases.c_str(), missing.c_str(), set.wubi.c_str()},
      {"folder as wubi", set.index.c_str(), set.phrases.c_str(), set.words.c_str(), folder.c_str()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vorlen_ime_create(c.index, c.phrases, c.words, c.wubi, nullptr), nullptr) << c.name;
  }
  Handle made(set.create());
  EXPECT_NE(made.h, nullptr);
}

TEST(Create, LaterCreationsCopyTheFirstBuild) {
  DataSet set;
  Handle first(set.create());
  ASSERT_NE(first.h, nullptr);
  // Broken files prove that nothing is parsed again: only their existence is checked.
  for (const std::string* path : {&set.index, &set.phrases, &set.words}) write_file(*path, "[");
  // No packs, written three ways, is one data set.
  for (const char* packs : {static_cast<const char*>(nullptr), "", "[]"}) {
    Handle again(set.create(packs));
    EXPECT_NE(again.h, nullptr) << (packs ? packs : "NULL");
  }
  // Another pack order is another data set, built anew, and these files no longer parse.
  Handle food_it(set.create(R"(["food","it"])"));
  EXPECT_EQ(food_it.h, nullptr);
}

TEST(Create, AFailedBuildIsKeptOnlyWhileTheFilesAreUnchanged) {
  const struct {
    const char* name;
    void (*spoil)(const DataSet& set);
  } cases[] = {
      // A first start that reads the phrases while an update is still copying them.
      {"half-copied phrases",
       [](const DataSet& set) {
         const std::string whole = handle_fixture::kPhrases;
         write_file(set.phrases, whole.substr(0, whole.size() / 2));
       }},
      {"no phrases yet", [](const DataSet& set) { std::filesystem::remove(set.phrases); }},
  };
  for (const auto& c : cases) {
    DataSet set;
    c.spoil(set);
    EXPECT_EQ(set.create(), nullptr) << c.name;
    EXPECT_EQ(set.create(), nullptr) << c.name << ": the same files fail the same";
    write_file(set.phrases, handle_fixture::kPhrases);
    Handle made(set.create());
    EXPECT_NE(made.h, nullptr) << c.name << ": the files as the copy left them load";
  }
}

TEST(Create, AnEngineIsKeptOnlyWhileAHandleUsesIt) {
  DataSet set;
  {
    Handle first(set.create());
    ASSERT_NE(first.h, nullptr);
  }
  // With no handle left, the next creation reads the files again: these no longer parse.
  write_file(set.phrases, "[");
  EXPECT_EQ(set.create(), nullptr);
}

TEST(Create, PathsHoldingABarNameTheirOwnDataSet) {
  // Joined with "|", (words "D/w|D/b", wubi "D/c") and (words "D/w", wubi "D/b|D/c") would
  // give the same key. The second set's words file does not parse.
  DataSet set;
  const std::string d = set.dir.string();
  const std::string words_a = d + "/w|" + d + "/b", wubi_a = d + "/c";
  const std::string words_b = d + "/w", wubi_b = d + "/b|" + d + "/c";
  write_file(words_a, "{}");
  write_file(wubi_a, handle_fixture::kWubi);
  write_file(words_b, "[");
  write_file(wubi_b, handle_fixture::kWubi);
  Handle a(vorlen_ime_create(set.index.c_str(), set.phrases.c_str(), words_a.c_str(),
                             wubi_a.c_str(), nullptr));
  EXPECT_NE(a.h, nullptr);
  Handle b(vorlen_ime_create(set.index.c_str(), set.phrases.c_str(), words_b.c_str(),
                             wubi_b.c_str(), nullptr));
  EXPECT_EQ(b.h, nullptr);
}

// The notes of a failed creation give the loader's reason, again when the failure is cached.
TEST(Create, NotesSayWhyTheDictionaryDidNotLoad) {
  DataSet set;
  Handle made(set.create());
  ASSERT_NE(made.h, nullptr);
  EXPECT_STREQ(vorlen_ime_create_notes(), "");

  DataSet broken;
  write_file(broken.phrases, R"({"你好":[1]})");
  const std::string why = broken.phrases + ": byte 11: expected a string";
  // Broken optional files are not told beside a dictionary that did not load.
  write_file(broken.dir / "wordfreq.json", R"({"的":-1})");
  write_file(broken.dir / "bigrams.json", "[");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(broken.create(), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(vorlen_ime_create_notes(), why);
  EXPECT_EQ(broken.create(), nullptr);
  EXPECT_EQ(vorlen_ime_create_notes(), why) << "the cached failure keeps its reason";
  std::filesystem::remove(broken.words);
  EXPECT_EQ(broken.create(), nullptr);
  EXPECT_EQ(vorlen_ime_create_notes(), broken.words + ": not a regular file");
  EXPECT_EQ(vorlen_ime_create(nullptr, broken.phrases.c_str(), broken.words.c_str(),
                              broken.wubi.c_str(), nullptr),
            nullptr);
  EXPECT_STREQ(vorlen_ime_create_notes(), "a dictionary path is NULL");
}

// wordfreq.json, bigrams.json or the wubi86 table that exists and does not load: the handle is
// made without it, the notes name it with the byte and the reason, and the two tables whose
// lines the dictionary rules fix write exactly those lines on standard error.
TEST(Create, NotesNameTheOptionalFilesBuiltWithout) {
  struct Case {
    const char* name;
    void (*spoil)(const DataSet& set);
    std::vector<std::string> notes;  // one a file, each after the folder
    const char* stderr;              // exactly
  };
  const Case cases[] = {
      {"word frequencies",
       [](const DataSet& set) { write_file(set.dir / "wordfreq.json", R"({"的":-1})"); },
       {"/wordfreq.json: byte 7: expected a non-negative integer"},
       "vorlen: wordfreq.json unreadable, the corpus ranking is off: byte 7: expected a "
       "non-negative integer\n"},
      {"bigrams",
       [](const DataSet& set) {
         std::filesystem::remove(set.dir / "bigrams.json");
         std::filesystem::create_directory(set.dir / "bigrams.json");
       },
       {"/bigrams.json: not a regular file"},
       "vorlen: bigrams.json cannot be opened, 联想 disabled: not a regular file\n"},
      {"wubi86 table",
       [](const DataSet& set) { write_file(set.wubi, R"({"_meta":1})"); },
       {"/wubi86_min.json: byte 10: no \"codes\""},
       ""},
      // Loaded side by side, told in the order of the files.
      {"all three",
       [](const DataSet& set) {
         write_file(set.dir / "bigrams.json", "[");
         write_file(set.wubi, R"({"_meta":1})");
         write_file(set.dir / "wordfreq.json", R"({"的":-1})");
       },
       {"/wordfreq.json: byte 7: expected a non-negative integer",
        "/wubi86_min.json: byte 10: no \"codes\"", "/bigrams.json: byte 0: expected an object"},
       "vorlen: wordfreq.json unreadable, the corpus ranking is off: byte 7: expected a "
       "non-negative integer\n"
       "vorlen: bigrams.json unreadable, 联想 disabled: byte 0: expected an object\n"},
  };
  for (const Case& c : cases) {
    DataSet set;
    c.spoil(set);
    ::testing::internal::CaptureStderr();
    Handle made(set.create());
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(made.h, nullptr) << c.name;
    std::string notes;
    for (const std::string& note : c.notes) {
      notes += (notes.empty() ? "" : "\n") + set.dir.string() + note;
    }
    EXPECT_EQ(vorlen_ime_create_notes(), notes) << c.name;
    EXPECT_EQ(printed, c.stderr) << c.name;
  }
}

// The candidate line of 好好 after typing "haohao": its badge names the pack it came from.
std::string haohao_line(ImeHandle* h) {
  vorlen_ime_key(h, "haohao");
  const std::string lines = std::string("\n") + vorlen_ime_candidates(h) + "\n";
  const std::size_t at = lines.find("\n好好\t");
  return at == std::string::npos ? "" : lines.substr(at + 1, lines.find('\n', at + 1) - at - 1);
}

TEST(Create, PacksApplyInTheirOrderAndAMissingOneIsLeftOut) {
  DataSet set;
  // Both packs hold 好好; a pack's badge is its id when it has no label of its own.
  for (const char* id : {"alpha", "beta"}) {
    write_file(set.dir / "packs" / (std::string(id) + ".json"),
               std::string(R"({"id":")") + id +
                   R"(","words":{"好好":{"r":["ha3o","ha3o"],"f":[["ha3o"],["ha3o"]]}}})");
  }
  const struct {
    const char* packs;
    const char* line;
  } cases[] = {
      {R"(["alpha","beta"])", "好好\tpy@alpha"},
      {R"(["beta","alpha"])", "好好\tpy@beta"},
      {R"(["gone","beta","alpha"])", "好好\tpy@beta"},
      {R"(["gone"])", "好好\tpy"},
  };
  for (const auto& c : cases) {
    Handle h(set.create(c.packs));
    ASSERT_NE(h.h, nullptr) << c.packs;
    EXPECT_EQ(haohao_line(h), c.line) << c.packs;
  }
}

TEST(Create, ThreadsMissingTheSameKeyEachGetAHandle) {
  DataSet set;
  std::vector<ImeHandle*> made(4, nullptr);
  std::vector<std::thread> threads;
  for (ImeHandle*& slot : made) threads.emplace_back([&] { slot = set.create(); });
  for (std::thread& t : threads) t.join();
  for (ImeHandle* h : made) {
    EXPECT_NE(h, nullptr);
    vorlen_ime_free(h);
  }
}

TEST(Handles, ShareNothingThatChanges) {
  DataSet set;
  Handle one(set.create());
  Handle two(set.create());
  ASSERT_NE(one.h, nullptr);
  ASSERT_NE(two.h, nullptr);
  vorlen_ime_key(one, "nihao");
  vorlen_ime_set_mode(one, 1);
  vorlen_ime_set_correct(one, 0);
  vorlen_ime_set_packs(one, R"(["food"])");
  vorlen_ime_record_update_check(one, "2026-12-16", "9.9.9");
  EXPECT_STREQ(vorlen_ime_preedit(one), "nihao");
  EXPECT_STREQ(vorlen_ime_preedit(two), "");
  EXPECT_STREQ(vorlen_ime_candidates(two), "");
  EXPECT_EQ(vorlen_ime_get_mode(two, 7), 7);
  EXPECT_EQ(vorlen_ime_get_correct(two, 0), 1);
  EXPECT_STREQ(vorlen_ime_get_packs(two), "[]");
  EXPECT_STREQ(vorlen_ime_update_state(two), "|0");
  // A handle created after the changes starts from the fresh prototype too.
  Handle three(set.create());
  EXPECT_STREQ(vorlen_ime_user_json(three), vorlen_ime_user_json(two));
}

TEST(NullHandle, EveryFunctionGivesTheNeutralResult) {
  const std::vector<std::pair<const char*, std::function<const char*()>>> empty_texts = {
      {"preedit", [] { return vorlen_ime_preedit(nullptr); }},
      {"candidates", [] { return vorlen_ime_candidates(nullptr); }},
      {"pinyin_preview", [] { return vorlen_ime_pinyin_preview(nullptr); }},
      {"pinyin_commit", [] { return vorlen_ime_pinyin_commit(nullptr); }},
      {"suggest", [] { return vorlen_ime_suggest(nullptr, "你"); }},
      {"user_json", [] { return vorlen_ime_user_json(nullptr); }},
      {"update_state", [] { return vorlen_ime_update_state(nullptr); }},
      {"get_packs", [] { return vorlen_ime_get_packs(nullptr); }},
  };
  for (const auto& [name, call] : empty_texts) {
    const char* text = call();
    ASSERT_NE(text, nullptr) << name;
    EXPECT_STREQ(text, "") << name;
  }
  EXPECT_EQ(vorlen_ime_lexicon_export(nullptr), nullptr);
  EXPECT_EQ(vorlen_ime_lexicon_last_error(nullptr), nullptr);
  EXPECT_EQ(vorlen_ime_last_error(nullptr), nullptr);
  EXPECT_EQ(vorlen_ime_user_json_snapshot(nullptr), nullptr);

  const std::vector<std::pair<const char*, std::function<uint32_t()>>> zeros = {
      {"backspace_decision", [] { return vorlen_ime_backspace_decision(nullptr); }},
      {"caret", [] { return vorlen_ime_caret(nullptr); }},
      {"caret_left", [] { return vorlen_ime_caret_left(nullptr); }},
      {"caret_right", [] { return vorlen_ime_caret_right(nullptr); }},
      {"get_scheme", [] { return vorlen_ime_get_scheme(nullptr); }},
      {"correct_allowed", [] { return vorlen_ime_correct_allowed(nullptr); }},
      {"scheme_locked", [] { return vorlen_ime_scheme_locked(nullptr); }},
      {"save_user", [] { return static_cast<uint32_t>(vorlen_ime_save_user(nullptr, "/tmp")); }},
      {"record_update_check", [] { return vorlen_ime_record_update_check(nullptr, "d", "1"); }},
  };
  for (const auto& [name, call] : zeros) EXPECT_EQ(call(), 0u) << name;

  // Getters give the caller's default, auto-hide its own 10.
  EXPECT_EQ(vorlen_ime_get_mode(nullptr, 2), 2);
  EXPECT_EQ(vorlen_ime_get_full_width(nullptr, 1), 1);
  EXPECT_EQ(vorlen_ime_get_cn_punct(nullptr, 9), 1);
  EXPECT_EQ(vorlen_ime_get_correct(nullptr, 1), 1);
  EXPECT_EQ(vorlen_ime_get_scheme_option(nullptr, 0, 1), 1);
  EXPECT_EQ(vorlen_ime_get_feature_option(nullptr, 2, 1), 1);
  EXPECT_EQ(vorlen_ime_get_auto_hide(nullptr), 10u);

  // Functions without a result only must not crash.
  vorlen_ime_key(nullptr, "a");
  vorlen_ime_pinyin_key(nullptr, "a");
  vorlen_ime_backspace(nullptr);
  vorlen_ime_cancel(nullptr);
  vorlen_ime_refresh(nullptr);
  vorlen_ime_caret_home(nullptr);
  vorlen_ime_caret_end(nullptr);
  vorlen_ime_set_scheme_options(nullptr, 1, 1);
  vorlen_ime_set_feature_options(nullptr, 1, 1, 1);
  vorlen_ime_apply_toggles(nullptr, "{}");
  vorlen_ime_clear_update_flag(nullptr);
  vorlen_ime_set_packs(nullptr, "[]");
  vorlen_ime_free(nullptr);
}

TEST(Slots, ATextLastsUntilItsOwnSlotIsWritten) {
  DataSet set;
  Handle h(set.create());
  ASSERT_NE(h.h, nullptr);
  vorlen_ime_key(h, "ni");
  const char* preedit = vorlen_ime_preedit(h);
  const char* candidates = vorlen_ime_candidates(h);
  const std::string candidates_then = candidates;
  // Other slots and a second read of the same list leave both texts in place.
  vorlen_ime_get_packs(h);
  vorlen_ime_user_json(h);
  EXPECT_EQ(vorlen_ime_candidates(h), candidates);
  vorlen_ime_key(h, "h");
  EXPECT_STREQ(preedit, "ni");
  EXPECT_EQ(candidates, candidates_then);
  EXPECT_STREQ(vorlen_ime_preedit(h), "nih");
  EXPECT_NE(std::string(vorlen_ime_candidates(h)), candidates_then);
  // A result passed back into the function that rewrites its slot is read before the write.
  vorlen_ime_set_packs(h, R"(["food","it"])");
  vorlen_ime_set_packs(h, vorlen_ime_get_packs(h));
  EXPECT_STREQ(vorlen_ime_get_packs(h), R"(["food","it"])");
  vorlen_ime_key(h, vorlen_ime_preedit(h));
  EXPECT_STREQ(vorlen_ime_preedit(h), "nihnih");
}

TEST(Typing, KeysCaretAndComposition) {
  DataSet set;
  Handle h(set.create());
  ASSERT_NE(h.h, nullptr);
  EXPECT_EQ(vorlen_ime_backspace_decision(h), 0);
  vorlen_ime_key(h, "Ni3hao\xFF!");
  EXPECT_STREQ(vorlen_ime_preedit(h), "nihao") << "digits, symbols and bad bytes are dropped";
  EXPECT_EQ(vorlen_ime_caret(h), 5u);
  EXPECT_EQ(vorlen_ime_backspace_decision(h), 2);
  EXPECT_EQ(vorlen_ime_caret_right(h), 0);
  EXPECT_EQ(vorlen_ime_caret_left(h), 1);
  EXPECT_EQ(vorlen_ime_caret(h), 4u);
  vorlen_ime_caret_home(h);
  EXPECT_EQ(vorlen_ime_caret_left(h), 0);
  vorlen_ime_caret_end(h);
  vorlen_ime_backspace(h);
  EXPECT_STREQ(vorlen_ime_preedit(h), "niha");
  EXPECT_STRNE(vorlen_ime_candidates(h), "");
  vorlen_ime_key(h, nullptr);
  EXPECT_STREQ(vorlen_ime_preedit(h), "niha");
  vorlen_ime_cancel(h);
  EXPECT_STREQ(vorlen_ime_preedit(h), "");
  EXPECT_STREQ(vorlen_ime_candidates(h), "");

  vorlen_ime_key(h, "a");
  EXPECT_EQ(vorlen_ime_backspace_decision(h), 1);
  vorlen_ime_backspace(h);
  EXPECT_STREQ(vorlen_ime_candidates(h), "");
}

TEST(Typing, ToneMarkedPinyin) {
  DataSet set;
  Handle h(set.create());
  ASSERT_NE(h.h, nullptr);
  vorlen_ime_pinyin_key(h, "Ni3hao");
  EXPECT_STREQ(vorlen_ime_preedit(h), "ni3hao");
  EXPECT_STREQ(vorlen_ime_candidates(h), "") << "pinyin keys build no candidates";
  vorlen_ime_cancel(h);
  vorlen_ime_pinyin_key(h, "nihao3");
  EXPECT_STREQ(vorlen_ime_pinyin_preview(h), "nihǎo");
  EXPECT_STREQ(vorlen_ime_preedit(h), "nihao3");
  EXPECT_STREQ(vorlen_ime_pinyin_commit(h), "nihǎo");
  EXPECT_STREQ(vorlen_ime_preedit(h), "");
}

TEST(Suggest, FollowersOfThePreviousTextWhenTheFeatureIsOn) {
  DataSet set;
  Handle h(set.create());
  ASSERT_NE(h.h, nullptr);
  EXPECT_STREQ(vorlen_ime_suggest(h, "你"), "") << "association is off by default";
  vorlen_ime_set_feature_options(h, 1, 1, 0);
  EXPECT_STREQ(vorlen_ime_suggest(h, "我和你"), "好\n们");
  EXPECT_STREQ(vorlen_ime_suggest(h, nullptr), "");
}

}  // namespace
