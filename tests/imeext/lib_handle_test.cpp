// Engine handles through the C interface over a tiny data set: creation and its process-wide
// cache, independent handles, the NULL-handle results, result slots, and typing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/inotify.h>
#endif

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "imeext/handle_fixture.h"
#include "imeext/unprivileged.h"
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

// Runs `check` as a user without privileges, to whom a file of mode 000 is unreadable: root
// reads whatever the permission bits say, and CI runs as root. There the data sets' folders are
// given to the user nobody and the check runs in a child process that becomes that user; its
// failed expectations are printed as they happen and fail this test.
void as_unprivileged(const std::vector<const DataSet*>& sets, const std::function<void()>& check) {
  if (::geteuid() == 0) {
    const unprivileged::User nobody = unprivileged::nobody();
    for (const DataSet* set : sets) {
      ASSERT_EQ(::chmod(set->dir.c_str(), 0755), 0);
      for (const auto& entry : std::filesystem::recursive_directory_iterator(set->dir)) {
        ASSERT_EQ(::lchown(entry.path().c_str(), nobody.uid, nobody.gid), 0) << entry.path();
      }
      ASSERT_EQ(::chown(set->dir.c_str(), nobody.uid, nobody.gid), 0);
    }
  }
  unprivileged::run(check);
}

// How often each file in the data set's folder was opened while `body` ran, by name (inotify
// sees every open, on any thread); nothing where inotify is not to be had.
std::map<std::string, int> opens_during(const DataSet& set, const std::function<void()>& body) {
  std::map<std::string, int> opens;
#if defined(__linux__)
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0 || ::inotify_add_watch(fd, set.dir.c_str(), IN_OPEN) < 0) {
    ADD_FAILURE() << "no inotify watch on " << set.dir;
  }
  body();
  alignas(inotify_event) char buffer[4096];
  for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
    for (const char* at = buffer; at < buffer + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      if (event->len > 0) ++opens[event->name];  // the folder itself has no name
      at += sizeof(inotify_event) + event->len;
    }
  }
  if (fd >= 0) ::close(fd);
#else
  body();
#endif
  return opens;
}

// Whether a creation, by the files it opened, built the engine: one that keeps a failure reads
// each file at most once, to hash it (none at all once the files have settled), while a build
// opens the dictionary files again to load them, after they were hashed.
bool built(const std::map<std::string, int>& opens) {
  for (const auto& [name, count] : opens) {
    if (count > 1) return true;
  }
  return false;
}

std::string names(const std::map<std::string, int>& opens) {
  std::string text;
  for (const auto& [name, count] : opens) text += name + " x" + std::to_string(count) + " ";
  return text;
}

// A creation that fails, with the files it opened.
std::map<std::string, int> failed_creation(const DataSet& set, const std::string& notes) {
  const auto opens = opens_during(set, [&] { EXPECT_EQ(set.create(), nullptr); });
  EXPECT_EQ(vorlen_ime_create_notes(), notes);
  return opens;
}

// A dictionary file that cannot be read (mode 000, or a folder where wordfreq.json should be)
// gives no content to hash: the failure is kept under what its metadata says, so that a
// creation neither builds again nor stops failing until that changes.
TEST(Create, AnUnreadableFileKeepsTheFailureUntilItsMetadataChanges) {
#if !defined(__linux__)
  GTEST_SKIP() << "counts the files a creation opens with inotify";
#endif
  DataSet set;
  as_unprivileged({&set}, [&] {
    ASSERT_EQ(::chmod(set.phrases.c_str(), 0), 0);
    const std::string why = set.phrases + ": Permission denied";
    EXPECT_TRUE(built(failed_creation(set, why))) << "the first creation builds";
    const auto kept = failed_creation(set, why);
    EXPECT_FALSE(built(kept)) << names(kept);
    const std::string unreadable = set.phrases;
    const struct {
      const char* name;
      std::function<void()> change;
    } changes[] = {
        {"size",
         [&] {
           ::chmod(unreadable.c_str(), 0600);
           std::ofstream(unreadable, std::ios::app) << " ";
           ::chmod(unreadable.c_str(), 0);
         }},
        {"modification time",
         [&] {
           const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 60, 0}};
           ::utimensat(AT_FDCWD, unreadable.c_str(), times, 0);
         }},
        {"inode",
         [&] {
           write_file(unreadable + ".new", handle_fixture::kPhrases);
           ::chmod((unreadable + ".new").c_str(), 0);
           std::filesystem::rename(unreadable + ".new", unreadable);
         }},
    };
    for (const auto& c : changes) {
      c.change();
      const auto retried = failed_creation(set, why);
      EXPECT_TRUE(built(retried)) << c.name << ": " << names(retried);
      const auto kept_again = failed_creation(set, why);
      EXPECT_FALSE(built(kept_again)) << c.name << ", again: " << names(kept_again);
    }
    ASSERT_EQ(::chmod(unreadable.c_str(), 0644), 0);
    Handle made(set.create());
    EXPECT_NE(made.h, nullptr) << "readable again, the phrases load";
  });

  // Open refuses a folder, to root too.
  DataSet folder_set;
  const std::filesystem::path wordfreq = folder_set.dir / "wordfreq.json";
  std::filesystem::create_directory(wordfreq);
  write_file(folder_set.phrases, R"({"你好":[1]})");
  const std::string why = folder_set.phrases + ": byte 11: expected a string";
  EXPECT_TRUE(built(failed_creation(folder_set, why)));
  const auto kept = failed_creation(folder_set, why);
  EXPECT_FALSE(built(kept)) << "wordfreq.json a folder: " << names(kept);
  std::filesystem::remove(wordfreq);
  write_file(wordfreq, R"({"你好":1})");
  const auto retried = failed_creation(folder_set, why);
  EXPECT_TRUE(built(retried)) << "wordfreq.json a file again: " << names(retried);
}

// Once no file has changed for a few seconds, a kept failure is told from the files' metadata
// alone, without opening any; a file written since, even in place with the same size and its
// old modification time, is read again.
TEST(Create, AKeptFailureOverSettledFilesOpensNoFile) {
#if !defined(__linux__)
  GTEST_SKIP() << "counts the files a creation opens with inotify";
#endif
  // The phrases with a number for a reading: as long as the good ones.
  const std::string broken = R"({"你好":["ni3",1     ]})";
  ASSERT_EQ(broken.size(), std::string(handle_fixture::kPhrases).size());
  const std::string why_broken = ": byte 17: expected a string";
  // Rewrites the phrases in place (the same file, the same size) with `text`, then sets their
  // modification time back to what it was, as a copy that keeps times does.
  const auto rewrite_keeping_times = [](const DataSet& set, const std::string& text) {
    struct stat before {};
    ASSERT_EQ(::stat(set.phrases.c_str(), &before), 0);
    std::ofstream(set.phrases, std::ios::binary | std::ios::in | std::ios::out) << text;
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, set.phrases.c_str(), times, 0), 0);
  };
  DataSet unreadable, settled, at_once;
  for (const DataSet* set : {&settled, &at_once}) write_file(set->phrases, broken);
  as_unprivileged({&unreadable, &settled, &at_once}, [&] {
    ASSERT_EQ(::chmod(unreadable.phrases.c_str(), 0), 0);
    const std::string why_unreadable = unreadable.phrases + ": Permission denied";
    failed_creation(unreadable, why_unreadable);
    failed_creation(settled, settled.phrases + why_broken);
    // Mended at once, within the same tick of the file system's clock as like as not: only the
    // change time, if anything, tells the stamps apart, and stamps so fresh are not trusted.
    failed_creation(at_once, at_once.phrases + why_broken);
    rewrite_keeping_times(at_once, handle_fixture::kPhrases);
    Handle mended_at_once(at_once.create());
    EXPECT_NE(mended_at_once.h, nullptr) << "mended in place at once";

    // Settled: no file changed for more than the 3 s after which a later change cannot keep
    // the stamp a file had (content_hash::kSettleSeconds). The stamps kept with the failures
    // were taken too soon after the files were written to be trusted: one more creation hashes
    // the files, and keeps their stamps of now.
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    for (const DataSet* set : {&unreadable, &settled}) {
      const std::string why = set == &unreadable ? why_unreadable : set->phrases + why_broken;
      const auto hashed = failed_creation(*set, why);
      EXPECT_FALSE(built(hashed)) << names(hashed);
      const auto kept = failed_creation(*set, why);
      EXPECT_TRUE(kept.empty()) << names(kept);
    }

    rewrite_keeping_times(settled, handle_fixture::kPhrases);
    Handle mended(settled.create());
    EXPECT_NE(mended.h, nullptr) << "mended in place with the same size and modification time";
    ASSERT_EQ(::chmod(unreadable.phrases.c_str(), 0644), 0);
    Handle readable(unreadable.create());
    EXPECT_NE(readable.h, nullptr) << "made readable";
  });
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
