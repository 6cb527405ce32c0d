// Merging saves through the C interface: handles and processes that share one user folder, each
// learning, removing or changing its own things, keep what every one of them did; snapshots
// saved on another thread, after their handle is gone, out of order, after a failure or after a
// load.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "imeext/handle_fixture.h"
#include "imeext/unprivileged.h"
#include "vorlen_ime.h"

namespace {

namespace fs = std::filesystem;
using handle_fixture::DataSet;
using handle_fixture::Handle;
using handle_fixture::holds_learned_word;
using handle_fixture::learn;
using handle_fixture::learnable_words;
using handle_fixture::read_file;
using handle_fixture::without_lineage;

// A file this version wrote: it carries a lineage.
constexpr const char* kLoaded =
    R"({"version":1,"words":{"好你":{"readings":["ha3o","ni3"],"count":2},)"
    R"("你你":{"readings":["ni3","ni3"],"count":1}},"lineage":["5eed5eed5eed5eed"]})";

// The same with the order lists those words were typed into.
constexpr const char* kLoadedWithOrder =
    R"({"version":1,"freq":{"haoni":["好你"],"nini":["你你"]},)"
    R"("words":{"好你":{"readings":["ha3o","ni3"],"count":2},)"
    R"("你你":{"readings":["ni3","ni3"],"count":1}},"lineage":["5eed5eed5eed5eed"]})";

// Two handles over one folder, as two hosts: both loaded the same file.
struct TwoHosts {
  DataSet set;
  fs::path folder = set.dir / "user";
  Handle a{set.create()}, b{set.create()};

  explicit TwoHosts(const char* loaded = kLoaded) {
    handle_fixture::write_file(folder / "userdata.json", loaded);
    vorlen_ime_load_user(a, loaded);
    vorlen_ime_load_user(b, loaded);
  }
  std::string file() const { return read_file(folder / "userdata.json"); }
};

TEST(MergingSave, TwoHostsLearningInTurnsKeepEveryWord) {
  TwoHosts hosts;
  ASSERT_NE(hosts.a.h, nullptr);
  const std::vector<std::string> words = learnable_words();
  for (std::size_t i = 0; i + 1 < 12; i += 2) {
    learn(hosts.a, words[i]);
    ASSERT_EQ(vorlen_ime_save_user_merged(hosts.a, hosts.folder.c_str()), 1) << words[i];
    learn(hosts.b, words[i + 1]);
    ASSERT_EQ(vorlen_ime_save_user_merged(hosts.b, hosts.folder.c_str()), 1) << words[i + 1];
  }
  const std::string file = hosts.file();
  for (std::size_t i = 0; i < 12; ++i) EXPECT_TRUE(holds_learned_word(file, words[i])) << words[i];
  EXPECT_TRUE(holds_learned_word(file, "好你")) << "the loaded words stay";
  // Nothing changed since: saving again writes nothing.
  EXPECT_EQ(vorlen_ime_save_user_merged(hosts.a, hosts.folder.c_str()), 0);
  EXPECT_EQ(vorlen_ime_save_user_merged(hosts.b, hosts.folder.c_str()), 0);
}

// What one host changed reaches the file; what it left alone does not undo the other's change.
TEST(MergingSave, EachHostsOwnChangesSurvive) {
  struct Case {
    const char* name;
    std::function<void(ImeHandle*)> change_a, change_b;
    std::vector<std::string> present, absent;
  };
  const Case cases[] = {
      {"a word counted here, a setting there",
       [](ImeHandle* h) { learn(h, "好你"); },
       [](ImeHandle* h) { vorlen_ime_set_mode(h, 1); },
       {R"("好你":{"readings":["ha3o","ni3"],"count":3,)", R"("mode":1)"},
       {}},
      {"words removed here, a setting there",
       [](ImeHandle* h) { vorlen_ime_lexicon_replace(h, "好好,ha3o,ha3o"); },
       [](ImeHandle* h) { vorlen_ime_set_full_width(h, 1); },
       {R"("好好":{"readings":["ha3o","ha3o"],"count":3,"pinned":true})", R"("full_width":true)"},
       {R"("好你":{)", R"("你你":{)"}},
      {"a word pinned here, another counted there",
       [](ImeHandle* h) { vorlen_ime_lexicon_import(h, "好你\tha3o,ni3\t3"); },
       [](ImeHandle* h) { learn(h, "你你"); },
       {R"("好你":{"readings":["ha3o","ni3"],"count":3,"pinned":true})",
        R"("你你":{"readings":["ni3","ni3"],"count":2,)"},
       {}},
      {"one word counted on both sides",
       [](ImeHandle* h) {
         learn(h, "好你");
         learn(h, "好你");
       },
       [](ImeHandle* h) { learn(h, "好你"); },
       {R"("好你":{"readings":["ha3o","ni3"],"count":5,)"},
       {}},
  };
  for (const Case& c : cases) {
    TwoHosts hosts;
    ASSERT_NE(hosts.a.h, nullptr);
    c.change_a(hosts.a);
    c.change_b(hosts.b);
    ASSERT_EQ(vorlen_ime_save_user_merged(hosts.a, hosts.folder.c_str()), 1) << c.name;
    ASSERT_EQ(vorlen_ime_save_user_merged(hosts.b, hosts.folder.c_str()), 1) << c.name;
    const std::string file = hosts.file();
    for (const std::string& piece : c.present) {
      EXPECT_NE(file.find(piece), std::string::npos) << c.name << ": " << piece << " in " << file;
    }
    for (const std::string& piece : c.absent) {
      EXPECT_EQ(file.find(piece), std::string::npos) << c.name << ": " << piece << " in " << file;
    }
  }
}

// A session activation takes the settings another process saved (vorlen_ime_apply_toggles):
// values only read are not this handle's changes, so its next save does not write them back.
TEST(MergingSave, SettingsTakenFromTheFileAreNotWrittenBack) {
  TwoHosts hosts;
  ASSERT_NE(hosts.a.h, nullptr);
  vorlen_ime_set_full_width(hosts.b, 1);
  ASSERT_EQ(vorlen_ime_save_user_merged(hosts.b, hosts.folder.c_str()), 1);
  vorlen_ime_apply_toggles(hosts.a, hosts.file().c_str());
  vorlen_ime_set_full_width(hosts.b, 0);
  ASSERT_EQ(vorlen_ime_save_user_merged(hosts.b, hosts.folder.c_str()), 1);
  learn(hosts.a, "好好好");
  ASSERT_EQ(vorlen_ime_save_user_merged(hosts.a, hosts.folder.c_str()), 1);
  EXPECT_NE(hosts.file().find(R"("full_width":false)"), std::string::npos) << hosts.file();
  EXPECT_TRUE(holds_learned_word(hosts.file(), "好好好"));

  // A setting this handle changes after taking the file's is its own again.
  vorlen_ime_apply_toggles(hosts.a, hosts.file().c_str());
  vorlen_ime_set_full_width(hosts.a, 1);
  ASSERT_EQ(vorlen_ime_save_user_merged(hosts.a, hosts.folder.c_str()), 1);
  EXPECT_NE(hosts.file().find(R"("full_width":true)"), std::string::npos) << hosts.file();
}

// Another process turns a setting on and off again, so that the file holds once more the data
// this handle last wrote (with a lineage of its own), or a copy of the very file it wrote is put
// back; this handle took "on" in between. Its next save must not take the file for its own data
// alone and write "on" back over the user's last change.
TEST(MergingSave, ASettingTakenWhileAnotherTurnedItOnAndOffIsNotWrittenBack) {
  for (const bool put_back : {false, true}) {
    TwoHosts hosts;
    ASSERT_NE(hosts.a.h, nullptr);
    vorlen_ime_set_cn_punct(hosts.a, 0);
    ASSERT_EQ(vorlen_ime_save_user_merged(hosts.a, hosts.folder.c_str()), 1);
    const std::string own = hosts.file();
    vorlen_ime_load_user(hosts.b, own.c_str());
    vorlen_ime_set_cn_punct(hosts.b, 1);
    ASSERT_EQ(vorlen_ime_save_user_merged(hosts.b, hosts.folder.c_str()), 1);
    vorlen_ime_apply_toggles(hosts.a, hosts.file().c_str());
    vorlen_ime_set_cn_punct(hosts.b, 0);
    ASSERT_EQ(vorlen_ime_save_user_merged(hosts.b, hosts.folder.c_str()), 1);
    ASSERT_EQ(without_lineage(hosts.file()), without_lineage(own))
        << "the file holds again what the first handle wrote";
    if (put_back) handle_fixture::write_file(hosts.folder / "userdata.json", own);
    learn(hosts.a, "好好好");
    ASSERT_EQ(vorlen_ime_save_user_merged(hosts.a, hosts.folder.c_str()), 1);
    EXPECT_NE(hosts.file().find(R"("cn_punct":false)"), std::string::npos) << hosts.file();
    EXPECT_TRUE(holds_learned_word(hosts.file(), "好好好"));
  }
}

// A file whose writer never had this handle's words does not take them away: a host started
// over an unreadable file (kept aside) writes its own small file, a host of an earlier version
// or the front end's older path writes a whole record as it is, another handle writes its whole
// record with the plain save. Each such file starts a lineage of its own (or has none). Words
// removed by a merging save of the same lineage still go.
TEST(MergingSave, WordsAFileNeverHadStayAndRemovalsOfItsLineageGo) {
  struct Case {
    const char* name;
    std::function<void(const TwoHosts&)> other_writes;
    std::vector<std::string> kept, gone;
  };
  const std::vector<std::string> all = {"好你", "你你", "你好你", "好好好"};
  const Case cases[] = {
      {"a fresh host over an unreadable file",
       [](const TwoHosts& hosts) {
         handle_fixture::write_file(hosts.folder / "userdata.json", "{broken");
         Handle fresh(hosts.set.create());
         vorlen_ime_load_user(fresh, "{broken");
         learn(fresh, "好好你");
         vorlen_ime_save_user_merged(fresh, hosts.folder.c_str());
       },
       {"好你", "你你", "你好你", "好好好", "好好你"},
       {}},
      {"an earlier version saving its whole record",
       [](const TwoHosts& hosts) {
         vorlen_ime_save_user_json(
             R"({"version":1,"words":{"好好你":{"readings":["ha3o","ha3o","ni3"],"count":1}}})",
             hosts.folder.c_str());
       },
       {"好你", "你你", "你好你", "好好好", "好好你"},
       {}},
      {"the other handle's snapshot text written as it is",
       [](const TwoHosts& hosts) {
         char* text = vorlen_ime_user_json_snapshot(hosts.b);
         vorlen_ime_save_user_json(text, hosts.folder.c_str());
         std::free(text);
       },
       all,
       {}},
      {"the other handle's plain save",
       [](const TwoHosts& hosts) { vorlen_ime_save_user(hosts.b, hosts.folder.c_str()); },
       all,
       {}},
      {"the lexicon cleared by the other",
       [](const TwoHosts& hosts) {
         vorlen_ime_lexicon_clear(hosts.b);
         vorlen_ime_save_user_merged(hosts.b, hosts.folder.c_str());
       },
       {"好好好"},
       {"好你", "你你"}},
      {"the other loaded the file, cleared and saved",
       [](const TwoHosts& hosts) {
         vorlen_ime_load_user(hosts.b, hosts.file().c_str());
         vorlen_ime_lexicon_clear(hosts.b);
         vorlen_ime_save_user_merged(hosts.b, hosts.folder.c_str());
       },
       {"好好好"},
       {"好你", "你你", "你好你"}},
  };
  for (const Case& c : cases) {
    TwoHosts hosts;
    ASSERT_NE(hosts.a.h, nullptr);
    learn(hosts.a, "你好你");
    ASSERT_EQ(vorlen_ime_save_user_merged(hosts.a, hosts.folder.c_str()), 1) << c.name;
    c.other_writes(hosts);
    learn(hosts.a, "好好好");
    ASSERT_EQ(vorlen_ime_save_user_merged(hosts.a, hosts.folder.c_str()), 1) << c.name;
    const std::string file = hosts.file();
    for (const auto& word : c.kept) EXPECT_TRUE(holds_learned_word(file, word)) << c.name << word;
    for (const auto& word : c.gone) EXPECT_FALSE(holds_learned_word(file, word)) << c.name << word;
  }
}

// Something outside the program puts an older copy of the file back: a restored backup, a
// checkout of a folder of dotfiles, a file-sync tool that lets another machine's copy win a
// conflict. The copy lacks the words saved after it because its writer never had them, not
// because a save removed them: the host that still holds them keeps them at its next save.
TEST(MergingSave, AnOlderCopyOfTheFilePutBackTakesNoWordAway) {
  const auto saved = [](ImeHandle* h, const std::string& word, const fs::path& folder) {
    learn(h, word);
    return vorlen_ime_save_user_merged(h, folder.c_str());
  };
  {
    TwoHosts hosts;
    ASSERT_NE(hosts.a.h, nullptr);
    ASSERT_EQ(saved(hosts.a, "你你好", hosts.folder), 1);
    const std::string backup = hosts.file();
    ASSERT_EQ(saved(hosts.a, "你好好", hosts.folder), 1);
    handle_fixture::write_file(hosts.folder / "userdata.json", backup);
    ASSERT_EQ(saved(hosts.a, "好好你", hosts.folder), 1);
    for (const char* word : {"你你好", "你好好", "好好你", "好你"}) {
      EXPECT_TRUE(holds_learned_word(hosts.file(), word)) << "a restored backup: " << word;
    }
  }
  {
    // Two machines kept in step by a sync tool: both hosts loaded the same file, each saves on
    // its own machine, then the sync gives this machine the other's copy.
    TwoHosts hosts;
    ASSERT_NE(hosts.a.h, nullptr);
    const fs::path other_machine = hosts.set.dir / "other";
    handle_fixture::write_file(other_machine / "userdata.json", kLoaded);
    ASSERT_EQ(saved(hosts.a, "你好好", hosts.folder), 1);
    ASSERT_EQ(saved(hosts.b, "好好好", other_machine), 1);
    handle_fixture::write_file(hosts.folder / "userdata.json",
                               read_file(other_machine / "userdata.json"));
    ASSERT_EQ(saved(hosts.a, "好你你", hosts.folder), 1);
    for (const char* word : {"你好好", "好好好", "好你你", "好你"}) {
      EXPECT_TRUE(holds_learned_word(hosts.file(), word)) << "a sync conflict: " << word;
    }
  }
}

// A terminal left open without a word typed while another host commits a hundred words, then
// the settings window clears the lexicon: the idle host's next save must not bring back what
// was cleared.
TEST(MergingSave, AHostIdleWhileAnotherSavedAHundredTimesKeepsAClearOut) {
  TwoHosts hosts;
  ASSERT_NE(hosts.a.h, nullptr);
  const std::vector<std::string> words = learnable_words();
  learn(hosts.a, words[0]);
  ASSERT_EQ(vorlen_ime_save_user_merged(hosts.a, hosts.folder.c_str()), 1);
  for (std::size_t i = 0; i < 100; ++i) {
    learn(hosts.b, words[1 + i % (words.size() - 1)]);
    ASSERT_EQ(vorlen_ime_save_user_merged(hosts.b, hosts.folder.c_str()), 1) << i;
  }
  // The settings window loads the file before it clears: every word goes.
  vorlen_ime_load_user(hosts.b, hosts.file().c_str());
  ASSERT_EQ(vorlen_ime_lexicon_clear(hosts.b), 1);
  ASSERT_EQ(vorlen_ime_save_user_merged(hosts.b, hosts.folder.c_str()), 1);
  learn(hosts.a, "好好好好好");
  ASSERT_EQ(vorlen_ime_save_user_merged(hosts.a, hosts.folder.c_str()), 1);
  const std::string file = hosts.file();
  EXPECT_TRUE(holds_learned_word(file, "好好好好好"));
  for (const std::string& word : {std::string("好你"), std::string("你你"), words[0], words[1]}) {
    EXPECT_FALSE(holds_learned_word(file, word)) << word << " came back";
  }
}

// Both hosts clear the lexicon; one then types a word again, no more often than it had been
// typed before: the word was learned again after its removal there, and is saved over the
// other's clear. The same for a word taken out of its order list and picked again, and for the
// other ways a host removes words.
TEST(MergingSave, AWordRemovedHereAndLearnedAgainIsSavedOverAnotherRemoval) {
  struct Case {
    const char* name;
    std::function<void(ImeHandle*)> remove_and_learn_again;
    std::vector<std::string> present;
  };
  const Case cases[] = {
      {"cleared, typed once",
       [](ImeHandle* h) {
         vorlen_ime_lexicon_clear(h);
         learn(h, "好你");
       },
       {R"("好你":{"readings":["ha3o","ni3"],"count":1,)", R"("haoni":["好你"])"}},
      {"cleared, typed as often as before",
       [](ImeHandle* h) {
         vorlen_ime_lexicon_clear(h);
         learn(h, "好你");
         learn(h, "好你");
         learn(h, "你你");
       },
       {R"("好你":{"readings":["ha3o","ni3"],"count":2,)",
        R"("你你":{"readings":["ni3","ni3"],"count":1,)", R"("haoni":["好你"])",
        R"("nini":["你你"])"}},
      {"replaced by another word, typed again",
       [](ImeHandle* h) {
         vorlen_ime_lexicon_replace(h, "好好,ha3o,ha3o");
         learn(h, "你你");
       },
       {R"("你你":{"readings":["ni3","ni3"],"count":1,)", R"("好好":{)"}},
      {"its line deleted in the editor, typed again",
       [](ImeHandle* h) {
         vorlen_ime_lexicon_edit(h, "好你,ha3o,ni3\n你你,ni3,ni3\n", "你你,ni3,ni3\n");
         learn(h, "好你");
       },
       {R"("好你":{"readings":["ha3o","ni3"],"count":1,)"}},
      {"taken out of its list, picked again",
       [](ImeHandle* h) {
         vorlen_ime_unlearn(h, "nini", "你你");
         vorlen_ime_learn(h, "nini", "你你");
       },
       {R"("nini":["你你"])"}},
  };
  for (const Case& c : cases) {
    TwoHosts hosts(kLoadedWithOrder);
    ASSERT_NE(hosts.a.h, nullptr);
    vorlen_ime_lexicon_clear(hosts.b);
    ASSERT_EQ(vorlen_ime_save_user_merged(hosts.b, hosts.folder.c_str()), 1) << c.name;
    c.remove_and_learn_again(hosts.a);
    EXPECT_EQ(vorlen_ime_save_user_merged(hosts.a, hosts.folder.c_str()), 1) << c.name;
    const std::string file = hosts.file();
    for (const std::string& piece : c.present) {
      EXPECT_NE(file.find(piece), std::string::npos) << c.name << ": " << piece << " in " << file;
    }
  }
}

// A removal counts until the load or the save that follows it: after that the file holds what
// the host learned again, and another's removal of the word since wins. A snapshot taken before
// the removal does not settle it.
TEST(MergingSave, ARemovalHereCountsUntilTheNextLoadOrSave) {
  struct Case {
    const char* name;
    std::function<void(TwoHosts&)> before_the_other_clears;
    bool kept;
  };
  const auto clear_and_learn_again = [](ImeHandle* h) {
    vorlen_ime_lexicon_clear(h);
    learn(h, "好你");
  };
  const Case cases[] = {
      {"loaded since",
       [&](TwoHosts& hosts) {
         clear_and_learn_again(hosts.a);
         vorlen_ime_load_user(hosts.a, hosts.file().c_str());
       },
       false},
      {"saved since",
       [&](TwoHosts& hosts) {
         clear_and_learn_again(hosts.a);
         ASSERT_EQ(vorlen_ime_save_user_merged(hosts.a, hosts.folder.c_str()), 1);
       },
       false},
      {"a snapshot taken before, saved since",
       [&](TwoHosts& hosts) {
         VorlenUserSnapshot* snapshot = vorlen_ime_user_snapshot(hosts.a);
         clear_and_learn_again(hosts.a);
         EXPECT_EQ(vorlen_ime_user_snapshot_save(snapshot, hosts.folder.c_str()), 1);
         vorlen_ime_user_snapshot_free(snapshot);
       },
       true},
  };
  for (const Case& c : cases) {
    TwoHosts hosts;
    ASSERT_NE(hosts.a.h, nullptr);
    c.before_the_other_clears(hosts);
    vorlen_ime_load_user(hosts.b, hosts.file().c_str());
    vorlen_ime_lexicon_clear(hosts.b);
    ASSERT_EQ(vorlen_ime_save_user_merged(hosts.b, hosts.folder.c_str()), 1) << c.name;
    learn(hosts.a, "好好好");
    ASSERT_EQ(vorlen_ime_save_user_merged(hosts.a, hosts.folder.c_str()), 1) << c.name;
    EXPECT_EQ(holds_learned_word(hosts.file(), "好你"), c.kept) << c.name << ": " << hosts.file();
  }

  // A snapshot taken before the removal holds the word as loaded: saved after the other's
  // clear, it leaves the word out; the next save brings it back as learned again.
  TwoHosts hosts;
  ASSERT_NE(hosts.a.h, nullptr);
  VorlenUserSnapshot* snapshot = vorlen_ime_user_snapshot(hosts.a);
  clear_and_learn_again(hosts.a);
  vorlen_ime_lexicon_clear(hosts.b);
  ASSERT_EQ(vorlen_ime_save_user_merged(hosts.b, hosts.folder.c_str()), 1);
  vorlen_ime_user_snapshot_save(snapshot, hosts.folder.c_str());
  vorlen_ime_user_snapshot_free(snapshot);
  EXPECT_FALSE(holds_learned_word(hosts.file(), "好你")) << hosts.file();
  ASSERT_EQ(vorlen_ime_save_user_merged(hosts.a, hosts.folder.c_str()), 1);
  EXPECT_TRUE(holds_learned_word(hosts.file(), "好你")) << hosts.file();
}

// 清空词库 or a replace leaves nothing of the removed words in the file, not even a record
// that they were removed, and costs the file nothing that grows with what was removed: the
// words are the user's, and a clear of a large lexicon must not slow every later save.
TEST(MergingSave, AClearOrReplaceLeavesNoTraceOfTheWordsInTheFile) {
  std::string lexicon;
  std::vector<std::string> imported;
  for (const std::string& word : learnable_words()) {
    for (const char* tail : {"你", "好"}) {
      imported.push_back(word + tail);
      lexicon += imported.back() + "\t";
      for (std::size_t i = 0; i < imported.back().size(); i += 3) {
        lexicon +=
            std::string(i ? "," : "") + (imported.back().substr(i, 3) == "你" ? "ni3" : "ha3o");
      }
      lexicon += "\n";
    }
  }
  const std::string fresh_file = [&] {
    DataSet set;
    Handle h(set.create());
    vorlen_ime_save_user(h, (set.dir / "user").c_str());
    return read_file(set.dir / "user" / "userdata.json");
  }();
  struct Case {
    const char* name;
    std::function<void(ImeHandle*)> remove;
    std::function<std::int32_t(ImeHandle*, const char*)> save;
    bool order_lists_go = true;  // a replace keeps the candidate order
  };
  const auto merged = [](ImeHandle* h, const char* folder) {
    return vorlen_ime_save_user_merged(h, folder);
  };
  const Case cases[] = {
      {"cleared, merging save", [](ImeHandle* h) { vorlen_ime_lexicon_clear(h); }, merged},
      {"cleared, plain save", [](ImeHandle* h) { vorlen_ime_lexicon_clear(h); },
       [](ImeHandle* h, const char* folder) { return vorlen_ime_save_user(h, folder); }},
      {"cleared, snapshot save", [](ImeHandle* h) { vorlen_ime_lexicon_clear(h); },
       [](ImeHandle* h, const char* folder) {
         VorlenUserSnapshot* snapshot = vorlen_ime_user_snapshot(h);
         const std::int32_t saved = vorlen_ime_user_snapshot_save(snapshot, folder);
         vorlen_ime_user_snapshot_free(snapshot);
         return saved;
       }},
      {"replaced", [](ImeHandle* h) { vorlen_ime_lexicon_replace(h, ""); }, merged, false},
  };
  for (const Case& c : cases) {
    TwoHosts hosts;
    ASSERT_NE(hosts.a.h, nullptr);
    ASSERT_GT(vorlen_ime_lexicon_import(hosts.a, lexicon.c_str()), 0) << c.name;
    learn(hosts.a, "你你你你");
    ASSERT_EQ(merged(hosts.a, hosts.folder.c_str()), 1) << c.name;
    c.remove(hosts.a);
    ASSERT_EQ(c.save(hosts.a, hosts.folder.c_str()), 1) << c.name;
    // The other handle, which held the loaded words, saves a change of its own.
    vorlen_ime_set_mode(hosts.b, 1);
    ASSERT_EQ(merged(hosts.b, hosts.folder.c_str()), 1) << c.name;
    const std::string file = hosts.file();
    EXPECT_EQ(file.find("removed"), std::string::npos) << c.name << ": " << file;
    for (const std::string& word : imported) {
      EXPECT_FALSE(holds_learned_word(file, word)) << c.name << ": " << word;
    }
    EXPECT_FALSE(holds_learned_word(file, "好你")) << c.name;
    if (c.order_lists_go) {
      // Neither a word nor a typed key; nothing but the mode sets the file's data apart from a
      // fresh handle's (its lineage is a bounded list of random ids).
      EXPECT_EQ(file.find("你你"), std::string::npos) << c.name << ": " << file;
      EXPECT_EQ(file.find("nininini"), std::string::npos) << c.name << ": " << file;
      EXPECT_LE(without_lineage(file).size(), without_lineage(fresh_file).size())
          << c.name << ": " << file;
    }
  }
}

// After a merged save the file holds what this handle wrote: the saves that follow go on from
// that, until another process writes again.
TEST(MergingSave, SavesAfterAMergeKeepTheOtherProcessesData) {
  TwoHosts hosts;
  ASSERT_NE(hosts.a.h, nullptr);
  learn(hosts.b, "你好你");
  vorlen_ime_set_mode(hosts.b, 1);
  ASSERT_EQ(vorlen_ime_save_user_merged(hosts.b, hosts.folder.c_str()), 1);
  const std::vector<std::string> words = learnable_words();
  for (std::size_t i = 0; i < 4; ++i) {
    learn(hosts.a, words[i]);
    ASSERT_EQ(vorlen_ime_save_user_merged(hosts.a, hosts.folder.c_str()), 1) << words[i];
  }
  // A save that fails on the way (the folder refuses the file) is carried by the next.
  learn(hosts.a, words[4]);
  const fs::path moved = hosts.set.dir / "moved";
  fs::rename(hosts.folder, moved);
  handle_fixture::write_file(hosts.folder, "");
  EXPECT_EQ(vorlen_ime_save_user_merged(hosts.a, hosts.folder.c_str()), -1);
  fs::remove(hosts.folder);
  fs::rename(moved, hosts.folder);
  learn(hosts.a, words[5]);
  ASSERT_EQ(vorlen_ime_save_user_merged(hosts.a, hosts.folder.c_str()), 1);
  const std::string file = hosts.file();
  for (std::size_t i = 0; i < 6; ++i) EXPECT_TRUE(holds_learned_word(file, words[i])) << words[i];
  EXPECT_TRUE(holds_learned_word(file, "你好你"));
  EXPECT_NE(file.find(R"("mode":1)"), std::string::npos);
  EXPECT_EQ(vorlen_ime_save_user_merged(hosts.a, hosts.folder.c_str()), 0);
}

// The front end's way: a snapshot taken on the main thread, saved on the save queue, possibly
// after the session that took it is gone.
TEST(MergingSave, SnapshotsSaveOnAnotherThreadInOrder) {
  TwoHosts hosts;
  ASSERT_NE(hosts.a.h, nullptr);
  const std::string folder = hosts.folder.string();
  EXPECT_EQ(vorlen_ime_user_snapshot(nullptr), nullptr);
  EXPECT_EQ(vorlen_ime_user_snapshot_save(nullptr, folder.c_str()), 0);
  vorlen_ime_user_snapshot_free(nullptr);

  ImeHandle* a = hosts.set.create();
  vorlen_ime_load_user(a, kLoaded);
  learn(a, "好好");
  VorlenUserSnapshot* older = vorlen_ime_user_snapshot(a);
  learn(a, "你你你");
  VorlenUserSnapshot* newer = vorlen_ime_user_snapshot(a);
  vorlen_ime_free(a);
  EXPECT_EQ(vorlen_ime_user_snapshot_save(newer, nullptr), 0);
  EXPECT_EQ(vorlen_ime_user_snapshot_save(newer, ""), 0);

  learn(hosts.b, "好好好");
  ASSERT_EQ(vorlen_ime_save_user_merged(hosts.b, folder.c_str()), 1);
  std::int32_t saved = -2;
  std::thread([&] { saved = vorlen_ime_user_snapshot_save(newer, folder.c_str()); }).join();
  EXPECT_EQ(saved, 1);
  const std::string file = hosts.file();
  for (const char* word : {"好好", "你你你", "好好好", "好你"}) {
    EXPECT_TRUE(holds_learned_word(file, word)) << word;
  }
  // The older snapshot comes too late: what it holds is on disk already.
  EXPECT_EQ(vorlen_ime_user_snapshot_save(older, folder.c_str()), 0);
  EXPECT_EQ(hosts.file(), file);
  vorlen_ime_user_snapshot_free(older);
  vorlen_ime_user_snapshot_free(newer);
}

TEST(MergingSave, AFailedSaveIsCarriedByTheNextAndALoadSettlesOlderSnapshots) {
  TwoHosts hosts;
  ASSERT_NE(hosts.a.h, nullptr);
  // A folder named userdata.json stands in the way: the rename fails.
  const fs::path blocked = hosts.set.dir / "blocked";
  fs::create_directories(blocked / "userdata.json");

  learn(hosts.a, "好好");
  VorlenUserSnapshot* failed = vorlen_ime_user_snapshot(hosts.a);
  EXPECT_EQ(vorlen_ime_user_snapshot_save(failed, blocked.c_str()), -1);
  vorlen_ime_user_snapshot_free(failed);
  learn(hosts.a, "你你你");
  learn(hosts.b, "好好好");
  ASSERT_EQ(vorlen_ime_save_user_merged(hosts.b, hosts.folder.c_str()), 1);
  VorlenUserSnapshot* next = vorlen_ime_user_snapshot(hosts.a);
  EXPECT_EQ(vorlen_ime_user_snapshot_save(next, hosts.folder.c_str()), 1);
  vorlen_ime_user_snapshot_free(next);
  const std::string file = hosts.file();
  for (const char* word : {"好好", "你你你", "好好好"})
    EXPECT_TRUE(holds_learned_word(file, word)) << word;

  // A snapshot taken before the handle loaded the file again holds data the load replaced.
  learn(hosts.a, "你好好");
  VorlenUserSnapshot* before_load = vorlen_ime_user_snapshot(hosts.a);
  vorlen_ime_load_user(hosts.a, file.c_str());
  EXPECT_EQ(vorlen_ime_user_snapshot_save(before_load, hosts.folder.c_str()), 0);
  vorlen_ime_user_snapshot_free(before_load);
  EXPECT_EQ(hosts.file(), file);
}

// Processes saving at the same moment, each learning its own words and saving after each one:
// each reads the file, merges and renames under the lock every save takes, so none renames over
// a file it did not read. `user`, when given, is whom the processes run as.
void expect_processes_keep_every_word(const DataSet& set, const fs::path& folder,
                                      std::size_t processes, std::size_t words_each,
                                      std::optional<unprivileged::User> user = std::nullopt) {
  Handle warm(set.create());  // the children copy this process's engine
  ASSERT_NE(warm.h, nullptr);
  const std::vector<std::string> words = learnable_words();
  std::vector<pid_t> children;
  std::fflush(nullptr);
  for (std::size_t p = 0; p < processes; ++p) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ImeHandle* h = set.create();
      bool saved = h != nullptr && (!user || unprivileged::become(*user));
      for (std::size_t i = 0; saved && i < words_each; ++i) {
        learn(h, words[p * words_each + i]);
        saved = vorlen_ime_save_user_merged(h, folder.c_str()) == 1;
      }
      ::_exit(saved ? 0 : 1);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string file = read_file(folder / "userdata.json");
  for (std::size_t i = 0; i < processes * words_each; ++i) {
    EXPECT_TRUE(holds_learned_word(file, words[i])) << words[i];
  }
}

TEST(MergingSave, ProcessesSavingAtOnceKeepEveryWord) {
  DataSet set;
  expect_processes_keep_every_word(set, set.dir / "user", 4, 6);
}

// A lock file its user may not write (left root's, mode 0600, by one run under sudo): the saves
// of two processes of that user still take turns, and no word is lost.
TEST(MergingSave, ProcessesBesideALockFileTheyCannotWriteKeepEveryWord) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to leave a lock file the user cannot write";
  DataSet set;
  std::string pattern = (fs::path(testing::TempDir()) / "vorlen_shared_XXXXXX").string();
  const fs::path folder = ::mkdtemp(pattern.data());
  const unprivileged::User nobody = unprivileged::nobody();
  ASSERT_EQ(::chown(folder.c_str(), nobody.uid, nobody.gid), 0);
  const int lock = ::open((folder / "userdata.json.lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(lock, 0);
  ::close(lock);
  expect_processes_keep_every_word(set, folder, 2, 12, nobody);
  fs::remove_all(folder);
}

}  // namespace
