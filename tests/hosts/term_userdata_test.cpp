// The terminal host's user data: two hosts open on one user folder, as two terminals run them,
// each learning a word from what is typed into it and saving after every commit (the file keeps
// the words of both); a word over 64 characters left out; a failed save tried at quitting; the
// file taken again after another process saved it, before a key or while composing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "imeext/handle_fixture.h"
#include "term_keys.h"
#include "term_session.h"
#include "term_userdata.h"

namespace {

namespace fs = std::filesystem;

using handle_fixture::Handle;

void type(term::TermSession& session, const char* notation) {
  const auto keys = term::parse_key_notation(notation);
  ASSERT_TRUE(keys.ok()) << keys.error();
  for (const term::Key& key : *keys) term::apply_key(session, key);
}

// A user folder whose userdata.json holds the learned words, saved as a host saves.
void save_learned(const handle_fixture::DataSet& set, const fs::path& folder,
                  std::initializer_list<const char*> words) {
  Handle h(set.create());
  for (const char* word : words) handle_fixture::learn(h, word);
  ASSERT_EQ(vorlen_ime_save_user_merged(h, folder.c_str()), 1);
}

// Another process: loads the folder's file, changes it, saves with the merging save.
void change_elsewhere(const handle_fixture::DataSet& set, const fs::path& folder,
                      void (*change)(ImeHandle*)) {
  Handle h(set.create());
  vorlen_ime_load_user(h, handle_fixture::read_file(folder / "userdata.json").c_str());
  change(h);
  ASSERT_EQ(vorlen_ime_save_user_merged(h, folder.c_str()), 1);
}

std::string lexicon_of(const term::TermSession& session) {
  return vorlen_ime_lexicon_export(session.ime.get());
}

bool holds(const std::string& text, const char* word) {
  return text.find(word) != std::string::npos;
}

// Holds the lock every save of the folder takes, as a slow save of another process does; the
// host's saves wait two seconds for it and fail.
struct HeldSaveLock {
  int fd;
  explicit HeldSaveLock(const fs::path& folder)
      : fd(::open((folder / "userdata.json.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    EXPECT_EQ(::flock(fd, LOCK_EX), 0);
  }
  HeldSaveLock(const HeldSaveLock&) = delete;
  HeldSaveLock& operator=(const HeldSaveLock&) = delete;
  ~HeldSaveLock() { ::close(fd); }
};

// A host over `folder`, which holds 你你好, whose save of the 你好好 it committed failed: another
// process's save held the lock. None when the host could not open or its save went through.
std::optional<term::TermSession> host_whose_save_failed(const handle_fixture::DataSet& set,
                                                        const fs::path& folder) {
  save_learned(set, folder, {"你你好"});
  std::string notice;
  auto host = term::open_session(set.dir.string(), folder.string(), notice);
  if (!host.ok()) return std::nullopt;
  {
    const HeldSaveLock lock(folder);
    type(*host, "nihaohao<space>");
  }
  if (!host->unsaved) return std::nullopt;
  return std::move(*host);
}

TEST(TermUserData, TwoHostsOnOneFolderKeepTheWordsOfBoth) {
  handle_fixture::DataSet set;
  const std::string folder = (set.dir / "user").string();
  std::string notice;
  auto first = term::open_session(set.dir.string(), folder, notice);
  auto second = term::open_session(set.dir.string(), folder, notice);
  ASSERT_TRUE(first.ok() && second.ok()) << notice;

  // The tiny dictionary has none of these three-character texts: committing one learns it.
  type(*first, "nihaoni<space>");
  type(*second, "nihaohao<space>");
  type(*first, "haonihao<space>");
  const std::string file = handle_fixture::read_file(fs::path(folder) / "userdata.json");
  for (const char* word : {"你好你", "你好好", "好你好"}) {
    EXPECT_TRUE(handle_fixture::holds_learned_word(file, word)) << word << " in " << file;
  }
}

// A word of 65 characters that an older version imported cost seconds at every start: it is
// left out, the notice counts it without showing it, and the file saved at once no longer holds
// it, so the next start says nothing.
TEST(TermUserData, AWordOverSixtyFourCharactersIsLeftOutAndToldOnce) {
  handle_fixture::DataSet set;
  const fs::path folder = set.dir / "user";
  std::string overlong;
  for (int i = 0; i < 65; ++i) overlong += "好";
  handle_fixture::write_file(folder / "userdata.json",
                             R"({"version":1,"words":{")" + overlong +
                                 R"(":{"readings":[],"count":3},"好你":{"readings":["ha3o","ni3"],)"
                                 R"("count":3}}})");
  std::string notice;
  auto session = term::open_session(set.dir.string(), folder.string(), notice);
  ASSERT_TRUE(session.ok()) << session.error();
  EXPECT_EQ(notice, (folder / "userdata.json").string() +
                        " held 1 learned word over 64 characters: left out");
  const std::string file = handle_fixture::read_file(folder / "userdata.json");
  EXPECT_FALSE(handle_fixture::holds_learned_word(file, overlong)) << file;
  EXPECT_TRUE(handle_fixture::holds_learned_word(file, "好你")) << file;

  notice.clear();
  ASSERT_TRUE(term::open_session(set.dir.string(), folder.string(), notice).ok());
  EXPECT_EQ(notice, "");
}

// A save that fails while the host runs (here a folder stands where userdata.json goes) is tried
// once more at quitting, so the word it carried is kept once the way is clear; when that fails
// too, the host says so.
TEST(TermUserData, AFailedSaveIsTriedAgainAtQuitting) {
  for (const bool cleared : {true, false}) {
    handle_fixture::DataSet set;
    const fs::path folder = set.dir / "user";
    std::string notice;
    auto session = term::open_session(set.dir.string(), folder.string(), notice);
    ASSERT_TRUE(session.ok()) << session.error();
    fs::create_directories(folder / "userdata.json");
    type(*session, "nihaoni<space>");
    EXPECT_EQ(session->message, "could not save the user data in " + folder.string()) << cleared;
    if (cleared) fs::remove(folder / "userdata.json");

    const std::string told = term::save_before_quitting(*session);
    if (cleared) {
      EXPECT_EQ(told, "") << told;
      EXPECT_TRUE(handle_fixture::holds_learned_word(
          handle_fixture::read_file(folder / "userdata.json"), "你好你"));
    } else {
      EXPECT_EQ(told, "could not save the user data in " + folder.string() +
                          " at quitting either: what was learned since the last save is lost");
    }
  }
}

// A word whose save failed is saved onto the changed file before the host takes it in: a load
// first would drop the word. When that save fails too, the host keeps the word and goes on
// without the change, which its next save merges onto: the other's clear holds either way.
TEST(TermUserData, AChangedFileIsTakenInOnlyOnceTheFailedSaveWentFirst) {
  for (const bool still_held : {false, true}) {
    handle_fixture::DataSet set;
    const fs::path folder = set.dir / "user";
    std::optional<term::TermSession> host = host_whose_save_failed(set, folder);
    ASSERT_TRUE(host) << still_held;
    change_elsewhere(set, folder, [](ImeHandle* h) { vorlen_ime_lexicon_clear(h); });

    std::optional<HeldSaveLock> lock;
    if (still_held) lock.emplace(folder);
    type(*host, "n");
    const std::string lexicon = lexicon_of(*host);
    EXPECT_TRUE(holds(lexicon, "你好好")) << still_held << "\n" << lexicon;
    EXPECT_EQ(host->unsaved, still_held);
    if (still_held) {
      EXPECT_EQ(host->message, "could not save the user data in " + folder.string());
      lock.reset();
      EXPECT_EQ(term::save_before_quitting(*host), "");
    } else {
      EXPECT_FALSE(holds(lexicon, "你你好")) << "the cleared word is still offered\n" << lexicon;
    }
    const std::string file = handle_fixture::read_file(folder / "userdata.json");
    EXPECT_TRUE(handle_fixture::holds_learned_word(file, "你好好")) << still_held << "\n" << file;
    EXPECT_FALSE(handle_fixture::holds_learned_word(file, "你你好")) << still_held << "\n" << file;
  }
}

// A save that failed and went through when tried again while the host waits for a key (another
// process saved meanwhile) is no longer told as failed: the words are in the file.
TEST(TermUserData, AFailedSaveThatGoesThroughWhileWaitingIsNoLongerToldAsFailed) {
  handle_fixture::DataSet set;
  const fs::path folder = set.dir / "user";
  std::optional<term::TermSession> host = host_whose_save_failed(set, folder);
  ASSERT_TRUE(host);
  change_elsewhere(set, folder, [](ImeHandle* h) { handle_fixture::learn(h, "好你好"); });

  EXPECT_TRUE(term::take_user_file_again(*host));
  EXPECT_FALSE(host->unsaved);
  EXPECT_EQ(host->message, "");
  EXPECT_TRUE(handle_fixture::holds_learned_word(
      handle_fixture::read_file(folder / "userdata.json"), "你好好"));
}

// Another process's save that cannot be taken in costs the host none of its words: the message
// says why, once, and the next save writes the words again.
TEST(TermUserData, AFileGoneUnreadableOrNotUserDataKeepsTheHostsWords) {
  const struct Case {
    const char* name;
    void (*change)(const fs::path& file);
    const char* said;  // after the file's path
    bool saves;        // whether the host's next save can write the file
  } cases[] = {
      {"not user data",
       [](const fs::path& file) {
         handle_fixture::write_file(file.string() + ".new", "{");
         fs::rename(file.string() + ".new", file);
       },
       " is not user data this version reads: keeping the learned words of this session; the "
       "next save keeps that file as userdata.json.unreadable",
       true},
      {"not UTF-8 (a hand edit saved as GBK)",
       [](const fs::path& file) {
         handle_fixture::write_file(file.string() + ".new",
                                    "{\"version\":1,\"words\":{\"\xc4\xe3\xba\xc3\":{\"readings\":"
                                    "[\"ni3\",\"ha3o\"],\"count\":1}}}");
         fs::rename(file.string() + ".new", file);
       },
       " is not user data this version reads: keeping the learned words of this session; the "
       "next save keeps that file as userdata.json.unreadable",
       true},
      {"removed", [](const fs::path& file) { fs::remove(file); },
       " (No such file or directory): keeping the learned words of this session", true},
      {"a folder",
       [](const fs::path& file) {
         fs::remove(file);
         fs::create_directory(file);
       },
       " (not a regular file): keeping the learned words of this session", false},
  };
  for (const Case& c : cases) {
    handle_fixture::DataSet set;
    const fs::path folder = set.dir / "user";
    const fs::path file = folder / "userdata.json";
    save_learned(set, folder, {"你你好", "好你好"});
    std::string notice;
    auto host = term::open_session(set.dir.string(), folder.string(), notice);
    ASSERT_TRUE(host.ok()) << notice;
    c.change(file);

    type(*host, "n");
    const std::string said = host->message;
    EXPECT_TRUE(said.ends_with(file.string() + c.said)) << c.name << ": " << said;
    type(*host, "ihaohao");
    EXPECT_EQ(host->message, "") << c.name << ": told again";
    type(*host, "<space>");
    const std::string lexicon = lexicon_of(*host);
    for (const char* word : {"你你好", "好你好", "你好好"}) {
      EXPECT_TRUE(holds(lexicon, word)) << c.name << ": " << word << "\n" << lexicon;
    }
    if (!c.saves) continue;
    const std::string saved = handle_fixture::read_file(file);
    for (const char* word : {"你你好", "好你好", "你好好"}) {
      EXPECT_TRUE(handle_fixture::holds_learned_word(saved, word)) << c.name << ": " << word;
    }
  }
}

// Another process enables a word pack: the host's engine is built anew with it, as at start,
// but not while letters are composed, which a new engine would drop.
TEST(TermUserData, PacksEnabledElsewhereAreTakenOnceNoCompositionIsOn) {
  handle_fixture::DataSet set;
  handle_fixture::write_file(set.dir / "packs" / "alpha.json",
                             R"({"id":"alpha","words":{"好好":{"r":["ha3o","ha3o"],)"
                             R"("f":[["ha3o"],["ha3o"]]}}})");
  const fs::path folder = set.dir / "user";
  save_learned(set, folder, {"你你好"});
  std::string notice;
  auto host = term::open_session(set.dir.string(), folder.string(), notice);
  ASSERT_TRUE(host.ok()) << notice;
  const auto offers_pack_word = [&] {
    return std::any_of(
        host->candidates.begin(), host->candidates.end(),
        [](const term::CandidateRow& row) { return row.text == "好好" && row.badge == "alpha"; });
  };

  type(*host, "hao");
  change_elsewhere(set, folder, [](ImeHandle* h) { vorlen_ime_set_packs(h, R"(["alpha"])"); });
  type(*host, "hao");
  EXPECT_STREQ(vorlen_ime_preedit(host->ime.get()), "haohao");
  EXPECT_FALSE(offers_pack_word());
  type(*host, "<esc>haohao");
  EXPECT_TRUE(offers_pack_word()) << vorlen_ime_candidates(host->ime.get());
  EXPECT_TRUE(holds(lexicon_of(*host), "你你好"));
}

// Another process turns annotation off while the host composes: the host keeps the letters and
// the selected row, and writes the rows as a commit now writes them, so that the row committed
// is the row shown.
TEST(TermUserData, ALoadWhileComposingKeepsTheLettersAndTheRowShown) {
  handle_fixture::DataSet set;
  // 行 read háng has a glyph of its own; 杭 reads háng by default.
  handle_fixture::write_file(set.index,
                             R"({"chars":[{"c":34892,"d":"xi2ng","o":[["ha2ng",57345]]},)"
                             R"({"c":26477,"d":"ha2ng","o":[]}]})");
  handle_fixture::write_file(set.phrases, "{}");
  const fs::path folder = set.dir / "user";
  std::string notice;
  auto host = term::open_session(set.dir.string(), folder.string(), notice);
  ASSERT_TRUE(host.ok()) << notice;
  const auto row_texts = [&] {
    std::vector<std::string> texts;
    for (const term::CandidateRow& row : host->candidates) texts.push_back(row.text);
    std::sort(texts.begin(), texts.end());
    return texts;
  };
  type(*host, "hang");
  ASSERT_EQ(row_texts(), (std::vector<std::string>{"杭", "行(háng)"}));
  // 行 selected: its row is written anew.
  while (host->candidates[host->selected].text != "行(háng)") type(*host, "<down>");
  const std::size_t selected = host->selected;
  {
    Handle other(set.create());
    vorlen_ime_set_correct(other, 0);
    ASSERT_EQ(vorlen_ime_save_user_merged(other, folder.c_str()), 1);
  }

  EXPECT_TRUE(term::take_user_file_again(*host));
  EXPECT_STREQ(vorlen_ime_preedit(host->ime.get()), "hang");
  EXPECT_EQ(row_texts(), (std::vector<std::string>{"杭", "行"}));
  EXPECT_EQ(host->selected, selected);
  EXPECT_FALSE(term::take_user_file_again(*host)) << "nothing changed since";
  type(*host, "<space>");
  EXPECT_EQ(term::joined(host->text), "行");
}

}  // namespace
