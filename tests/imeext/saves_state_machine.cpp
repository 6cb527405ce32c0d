// Drives the handles of one state-machine run through the C interface, tells the reference
// model what the user did and which saves wrote it, and checks the file after every save.
#include "imeext/saves_state_machine.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <set>

#include "imeext/saves_model.h"
#include "imeext/shifted_clock.h"
#include "lib_save.h"
#include "userdata.h"
#include "vorlen_ime.h"

namespace saves_state {
namespace {

namespace fs = std::filesystem;
using saves_model::Change;
using saves_model::Item;
using saves_model::Pending;
using saves_model::Settings;
using userdata::UserData;

constexpr std::string_view kNi = "你";

// What the handles learn: the words of two and three characters 你 and 好, all but the
// dictionary's own 你好, which is promoted in its order list only.
const std::vector<std::string>& learnable_words() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> out;
    for (unsigned length = 2; length <= 3; ++length) {
      for (unsigned bits = 0; bits < (1u << length); ++bits) {
        std::string word;
        for (unsigned i = 0; i < length; ++i) word += (bits >> i & 1) ? "好" : "你";
        if (word != "你好") out.push_back(word);
      }
    }
    return out;
  }();
  return words;
}

bool is_learnable(const std::string& word) {
  const auto& words = learnable_words();
  return std::find(words.begin(), words.end(), word) != words.end();
}

// The letters typed for a word of 你 and 好, and its lexicon line's readings.
std::string letters_of(const std::string& word) {
  std::string letters;
  for (std::size_t i = 0; i < word.size(); i += kNi.size()) {
    letters += word.compare(i, kNi.size(), kNi) == 0 ? "ni" : "hao";
  }
  return letters;
}

std::string lexicon_line(const std::string& word) {
  std::string line = word;
  for (std::size_t i = 0; i < word.size(); i += kNi.size()) {
    line += word.compare(i, kNi.size(), kNi) == 0 ? ",ni3" : ",ha3o";
  }
  return line + "\n";
}

constexpr std::int64_t kClockShifts[] = {0, -40 * shifted_clock::kDay, 40 * shifted_clock::kDay,
                                         36525 * shifted_clock::kDay,
                                         -3 * 365 * shifted_clock::kDay};

// What the last version recorded of removals, in forms it should not have taken: an earlier
// version's file may still carry one.
constexpr const char* kOldRemovalRecords[] = {R"({"words":{"好你":1765000000},"freq":{"haoni":0}})",
                                              "null", "1e308", R"({"words":{"你你":"yesterday"}})",
                                              "18446744073709551616"};

// Files a session cannot read: cut short, a newer format, not JSON.
constexpr const char* kUnreadable[] = {R"({"version":1,"words":{"好你":)", R"({"version":9})",
                                       "好你,ha3o,ni3"};

// The rows of a candidate list (vorlen_ime_candidates) that offer a whole word, with its text.
std::vector<std::pair<std::int32_t, std::string>> whole_words_offered(const std::string& lines) {
  std::vector<std::pair<std::int32_t, std::string>> offered;
  std::int32_t row = 0;
  for (std::size_t start = 0; start < lines.size(); ++row) {
    const std::size_t end = std::min(lines.find('\n', start), lines.size());
    const std::string line = lines.substr(start, end - start);
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos && line.substr(tab + 1) == "py") {
      offered.emplace_back(row, line.substr(0, tab));
    }
    start = end + 1;
  }
  return offered;
}

struct HandleDeleter {
  void operator()(ImeHandle* handle) const { vorlen_ime_free(handle); }
};

struct Slot {
  std::string name;  // "A", "B", "C"; a fresh start over an unreadable file takes a new one
  std::unique_ptr<ImeHandle, HandleDeleter> handle;
  std::int64_t clock_shift = 0;
  UserData base;    // its record at its last load or successful save
  int base_id = 0;  // the model's number for the newest id of that file's lineage; 0: none
  std::optional<std::string> own_text;  // the file as it loaded it or wrote its record whole
  Pending pending;
  Settings settings, base_settings;  // as the handle must hold them
  bool took_settings = false;        // activated since its last load or successful save
};

// Another process in the middle of a save: both locks a save takes, on open file descriptions
// of their own.
class HeldLock {
 public:
  explicit HeldLock(const fs::path& folder) {
    folder_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    file_ = ::open((folder / "userdata.json.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    held_ = folder_ >= 0 && file_ >= 0 && ::flock(folder_, LOCK_EX | LOCK_NB) == 0 &&
            ::flock(file_, LOCK_EX | LOCK_NB) == 0;
  }
  ~HeldLock() {
    if (file_ >= 0) ::close(file_);
    if (folder_ >= 0) ::close(folder_);
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  bool held() const { return held_; }

 private:
  int folder_ = -1;
  int file_ = -1;
  bool held_ = false;
};

enum class SaveKind { merged, snapshot, plain, earlier_version };

const char* name_of(SaveKind kind) {
  switch (kind) {
    case SaveKind::merged:
      return "merged";
    case SaveKind::snapshot:
      return "snapshot";
    case SaveKind::plain:
      return "plain";
    default:
      return "earlier version";
  }
}

class Machine {
 public:
  Machine(const handle_fixture::DataSet& set, const Options& options)
      : set_(set), options_(options), random_(options.seed) {
    folder_ = set.dir / ("user-" + std::to_string(options.seed));
    lib::set_folder_lock_wait_for_testing(std::chrono::milliseconds(5));
  }
  ~Machine() {
    lib::set_folder_lock_wait_for_testing(lib::kFolderLockWait);
    shifted_clock::set(0);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  Outcome run() {
    start();
    for (step_ = 1; step_ <= options_.steps && outcome_.faults.empty(); ++step_) act();
    if (outcome_.faults.empty()) {
      action_ = "final saves";
      // Every handle saves, the locks free: each brings back what a whole record dropped.
      for (int round = 0; round < 2; ++round) {
        for (auto& slot : slots_) save(*slot, SaveKind::merged, false);
      }
    }
    for (const auto& [kind, count] : expected_->tally()) outcome_.counts[kind] += count;
    outcome_.counts["learned again after removals in two handles"] +=
        expected_->learned_again_over_removals();
    return std::move(outcome_);
  }

 private:
  std::size_t below(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }
  bool chance(unsigned percent) { return below(100) < percent; }
  template <class T>
  const T& pick(const std::vector<T>& from) {
    return from[below(from.size())];
  }

  void note(const std::string& line) { outcome_.trace.push_back(line); }
  void fault(const std::string& what) {
    outcome_.faults.push_back("seed " + std::to_string(options_.seed) + " step " +
                              std::to_string(step_) + " (" + action_ + "): " + what);
  }
  std::uint64_t now() { return ++time_; }

  fs::path file_path() const { return folder_ / "userdata.json"; }
  std::string file_text() const { return handle_fixture::read_file(file_path()); }

  static std::optional<UserData> parse(const std::string& text) {
    return UserData::from_json(text);
  }

  UserData record_of(const Slot& slot) {
    auto record = parse(vorlen_ime_user_json(slot.handle.get()));
    if (!record) std::abort();  // the handle's own JSON always reads
    return std::move(*record);
  }

  template <class F>
  auto on_clock_of(const Slot& slot, F&& body) {
    shifted_clock::set(slot.clock_shift);
    struct Reset {
      ~Reset() { shifted_clock::set(0); }
    } reset;
    return body();
  }

  // ---- setting up ----

  void start() {
    action_ = "start";
    fs::create_directories(folder_);
    if (chance(50)) {
      // A file this version wrote, with a lineage.
      std::unique_ptr<ImeHandle, HandleDeleter> seed(set_.create());
      vorlen_ime_load_user(seed.get(), nullptr);
      vorlen_ime_learn(seed.get(), "haoni", "好你");
      vorlen_ime_learn(seed.get(), "nini", "你你");
      vorlen_ime_set_mode(seed.get(), 1);
      if (vorlen_ime_save_user_merged(seed.get(), folder_.c_str()) != 1) fault("no first file");
      file_lineage_ = going_on({});
      check_lineage(file_text(), file_lineage_);
    } else {
      // An earlier version's file: no lineage.
      const std::string text =
          R"({"version":1,"freq":{"haoni":["好你"],"hao":["好"]},)"
          R"("words":{"好你":{"readings":["ha3o","ni3"],"count":4},)"
          R"("你你好":{"readings":["ni3","ni3","ha3o"],"count":1}},"settings":{"full_width":true},)"
          R"("removed":)" +
          std::string(kOldRemovalRecords[below(std::size(kOldRemovalRecords))]) + "}";
      if (vorlen_ime_save_user_json(text.c_str(), folder_.c_str()) != 1) fault("no first file");
    }
    const std::string text = file_text();
    expected_.emplace(*parse(text));
    keep_in_history(text);
    const std::size_t handles = 2 + below(2);
    for (std::size_t i = 0; i < handles; ++i) {
      slots_.push_back(std::make_unique<Slot>());
      open_slot(*slots_.back(), text, true);
    }
    note("start: " + std::to_string(handles) + " handles over " +
         (!file_lineage_.empty() ? "a file with a lineage" : "an earlier version's file"));
  }

  void open_slot(Slot& slot, const std::string& text, bool readable) {
    slot.name = std::string(1, static_cast<char>('A' + names_++));
    slot.handle.reset(set_.create());
    if (!slot.handle) std::abort();
    vorlen_ime_set_correct_for_session(slot.handle.get(), 0);
    slot.clock_shift = kClockShifts[below(std::size(kClockShifts))];
    const bool loaded = on_clock_of(
        slot, [&] { return vorlen_ime_load_user(slot.handle.get(), text.c_str()) == 1; });
    if (loaded != readable) fault(slot.name + " loaded the file: " + std::to_string(loaded));
    slot.base = record_of(slot);
    slot.base_id = readable ? newest(file_lineage_) : 0;
    slot.own_text = text;
    slot.pending = {};
    slot.settings = saves_model::settings_of(slot.base.settings);
    slot.base_settings = slot.settings;
    slot.took_settings = false;
  }

  // ---- the actions ----

  void act() {
    Slot& slot = *slots_[below(slots_.size())];
    struct Action {
      unsigned weight;
      std::function<void()> run;
    };
    const Action actions[] = {
        {14, [&] { learn(slot); }},
        {10, [&] { commit(slot); }},
        {6, [&] { unlearn(slot); }},
        {3, [&] { clear(slot); }},
        {3, [&] { take_lexicon(slot, true); }},
        {3, [&] { take_lexicon(slot, false); }},
        {8, [&] { change_setting(slot); }},
        {6, [&] { activate(slot); }},
        {12, [&] { save(slot, SaveKind::merged, false); }},
        {8, [&] { save(slot, SaveKind::snapshot, false); }},
        {3, [&] { save(slot, SaveKind::plain, false); }},
        {3, [&] { save(slot, SaveKind::earlier_version, false); }},
        {5,
         [&] {
           const SaveKind kinds[] = {SaveKind::merged, SaveKind::snapshot, SaveKind::plain,
                                     SaveKind::earlier_version};
           save(slot, kinds[below(std::size(kinds))], true);
         }},
        {2, [&] { fresh_start(slot); }},
        {2, [&] { put_back(); }},
        {2, [&] { sync_conflict(slot); }},
    };
    unsigned total = 0;
    for (const Action& action : actions) total += action.weight;
    unsigned chosen = static_cast<unsigned>(below(total));
    for (const Action& action : actions) {
      if (chosen < action.weight) return action.run();
      chosen -= action.weight;
    }
  }

  void check_first_in_list(const UserData& record, const std::string& key,
                           const std::string& word) {
    const auto* list = record.order_for(key);
    if (list == nullptr || list->empty() || list->front() != word) {
      fault(word + " is not first under " + key);
    }
  }

  // The handle learned `word` under `key`: the word is first in that list and, where it is one
  // to learn, in the lexicon (also after a clear took it out of the handle's words).
  void check_learned(Slot& slot, const std::string& key, const std::string& word) {
    const UserData after = record_of(slot);
    const std::uint64_t at = now();
    check_first_in_list(after, key, word);
    slot.pending.items[Item{true, key, word}] = {Change::learned, at};
    if (!is_learnable(word)) return;
    if (!after.words.contains(word)) return fault(word + " was not learned");
    slot.pending.items[Item{false, "", word}] = {Change::learned, at};
  }

  void learn(Slot& slot) {
    std::vector<std::string> words = learnable_words();
    words.insert(words.end(), {"你好", "你", "好"});
    const std::string word = pick(words);
    const std::string key = chance(70)
                                ? letters_of(word)
                                : pick(std::vector<std::string>{"haoni", "nini", "ni", "hao"});
    action_ = slot.name + " learns " + word + " under " + key;
    note(action_);
    on_clock_of(slot, [&] { vorlen_ime_learn(slot.handle.get(), key.c_str(), word.c_str()); });
    check_learned(slot, key, word);
  }

  // Types a word's letters and commits a whole-word candidate of the list.
  void commit(Slot& slot) {
    std::vector<std::string> words = learnable_words();
    words.push_back("你好");
    const std::string letters = letters_of(pick(words));
    ImeHandle* h = slot.handle.get();
    std::string committed;
    const bool done = on_clock_of(slot, [&] {
      vorlen_ime_key(h, letters.c_str());
      const auto offered = whole_words_offered(vorlen_ime_candidates(h));
      if (offered.empty()) {
        vorlen_ime_cancel(h);
        return false;
      }
      const auto& [row, text] = offered[below(offered.size())];
      committed = vorlen_ime_commit(h, row);
      if (committed != text) fault("committed " + committed + " for " + text);
      const bool whole = std::string(vorlen_ime_preedit(h)).empty();
      vorlen_ime_cancel(h);
      return whole;
    });
    action_ = slot.name + " types " + letters + " and commits " + committed;
    note(action_);
    // A completion (你你好 for nini) is not learned: only a word that stands for what was typed.
    if (done && letters_of(committed) == letters) check_learned(slot, letters, committed);
  }

  void unlearn(Slot& slot) {
    const UserData before = record_of(slot);
    std::string key = "haoni", word = "好你";
    if (!before.freq.empty() && chance(80)) {
      auto it = before.freq.begin();
      std::advance(it, static_cast<long>(below(before.freq.size())));
      key = it->first;
      word = pick(it->second);
    }
    action_ = slot.name + " unlearns " + word + " under " + key;
    note(action_);
    const bool listed = before.order_for(key) != nullptr &&
                        std::find(before.order_for(key)->begin(), before.order_for(key)->end(),
                                  word) != before.order_for(key)->end();
    const bool said = on_clock_of(slot, [&] {
      return vorlen_ime_unlearn(slot.handle.get(), key.c_str(), word.c_str()) != 0;
    });
    if (said != listed) fault("unlearn said " + std::to_string(said));
    const UserData after = record_of(slot);
    const auto* list = after.order_for(key);
    if (list != nullptr && std::find(list->begin(), list->end(), word) != list->end()) {
      fault(word + " is still listed under " + key);
    }
    if (listed) {
      slot.pending.items[Item{true, key, word}] = {Change::removed, now()};
      slot.pending.removed.insert(Item{true, key, word});
    }
  }

  void clear(Slot& slot) {
    action_ = slot.name + " clears the lexicon";
    note(action_);
    const UserData before = record_of(slot);
    on_clock_of(slot, [&] { vorlen_ime_lexicon_clear(slot.handle.get()); });
    const UserData after = record_of(slot);
    if (!after.words.empty() || !after.freq.empty()) fault("the clear left words or lists");
    const std::uint64_t at = now();
    for (const Item& item : saves_model::items_of(before)) {
      slot.pending.items[item] = {Change::removed, at};
      slot.pending.removed.insert(item);
    }
  }

  // A replace (the lexicon becomes the text's words) or an import (the text's words are added).
  void take_lexicon(Slot& slot, bool replace) {
    std::set<std::string> words;
    const std::size_t lines = replace ? below(3) : 1 + below(3);
    while (words.size() < lines) words.insert(pick(learnable_words()));
    std::string text;
    for (const std::string& word : words) text += lexicon_line(word);
    action_ =
        slot.name + (replace ? " replaces" : " imports") + " " + std::to_string(lines) + " words";
    note(action_ + ": " + text);
    const UserData before = record_of(slot);
    const std::int32_t taken = on_clock_of(slot, [&] {
      return replace ? vorlen_ime_lexicon_replace(slot.handle.get(), text.c_str())
                     : vorlen_ime_lexicon_import(slot.handle.get(), text.c_str());
    });
    if (taken != static_cast<std::int32_t>(lines)) fault("took " + std::to_string(taken));
    const UserData after = record_of(slot);
    const std::uint64_t at = now();
    if (replace) {
      // Every word goes, and the text's words come in again.
      for (const auto& [word, learned] : before.words) {
        slot.pending.removed.insert(Item{false, "", word});
        if (!words.contains(word))
          slot.pending.items[Item{false, "", word}] = {Change::removed, at};
      }
      if (after.words.size() != words.size()) fault("the replace kept other words");
    }
    for (const std::string& word : words) {
      const auto learned = after.words.find(word);
      if (learned == after.words.end() || !learned->second.pinned) fault(word + " not imported");
      slot.pending.items[Item{false, "", word}] = {Change::learned, at};
    }
  }

  void change_setting(Slot& slot) {
    ImeHandle* h = slot.handle.get();
    const std::vector<std::pair<std::string, std::function<void(std::int64_t)>>> setters = {
        {"mode", [h](std::int64_t v) { vorlen_ime_set_mode(h, static_cast<std::uint8_t>(v)); }},
        {"full_width",
         [h](std::int64_t v) { vorlen_ime_set_full_width(h, static_cast<std::uint8_t>(v)); }},
        {"cn_punct",
         [h](std::int64_t v) { vorlen_ime_set_cn_punct(h, static_cast<std::uint8_t>(v)); }},
        {"auto_hide_secs",
         [h](std::int64_t v) { vorlen_ime_set_auto_hide(h, static_cast<std::uint32_t>(v)); }},
    };
    // Not a structured binding: clang will not let a lambda name one.
    const auto& setter = pick(setters);
    const std::string& name = setter.first;
    const std::int64_t value = name == "mode" ? static_cast<std::int64_t>(below(3))
                               : name == "auto_hide_secs"
                                   ? pick(std::vector<std::int64_t>{0, 5, 30})
                                   : static_cast<std::int64_t>(below(2));
    action_ = slot.name + " sets " + name + " to " + std::to_string(value);
    note(action_);
    on_clock_of(slot, [&] { setter.second(value); });
    slot.settings[name] = value;
    slot.pending.settings[name] = now();
    check_settings(slot);
  }

  // A session's activation: it takes the settings the file holds.
  void activate(Slot& slot) {
    action_ = slot.name + " activates";
    note(action_);
    const std::string text = file_text();
    const auto file = parse(text);
    on_clock_of(slot, [&] { vorlen_ime_apply_toggles(slot.handle.get(), text.c_str()); });
    if (!file) return;
    slot.took_settings = true;
    for (const auto& [name, value] : saves_model::settings_of(file->settings)) {
      if (!value) continue;
      // A setting changed since the last successful save stays the handle's own. One set back to
      // the value it was saved with counts as unchanged, as it does for a merge: the file's is
      // taken.
      if (slot.pending.settings.contains(name) && slot.settings[name] != slot.base_settings[name]) {
        continue;
      }
      slot.pending.settings.erase(name);
      slot.settings[name] = value;
      slot.base_settings[name] = value;
    }
    check_settings(slot);
  }

  void check_settings(const Slot& slot) {
    ImeHandle* h = slot.handle.get();
    // A getter gives the caller's default for an unset value: asked with two, it tells. The
    // fade gives 10 when unset, a value the runs never set.
    const auto stored = [h](std::uint8_t (*get)(ImeHandle*, std::uint8_t)) {
      const std::uint8_t value = get(h, 0);
      return value == get(h, 1) ? std::optional<std::int64_t>(value) : std::nullopt;
    };
    const std::uint32_t fade = vorlen_ime_get_auto_hide(h);
    const Settings held = {
        {"mode", stored(vorlen_ime_get_mode)},
        {"full_width", stored(vorlen_ime_get_full_width)},
        {"cn_punct", stored(vorlen_ime_get_cn_punct)},
        {"auto_hide_secs", fade == 10 ? std::nullopt : std::optional<std::int64_t>(fade)}};
    for (const auto& [name, value] : held) {
      if (value != slot.settings.at(name)) {
        fault(slot.name + " holds " + name + " " + (value ? std::to_string(*value) : "unset") +
              ", not the value it was set to");
      }
    }
  }

  // ---- saves ----

  std::int32_t call_save(Slot& slot, SaveKind kind) {
    return on_clock_of(slot, [&] {
      ImeHandle* h = slot.handle.get();
      switch (kind) {
        case SaveKind::merged:
          return vorlen_ime_save_user_merged(h, folder_.c_str());
        case SaveKind::snapshot: {
          VorlenUserSnapshot* snapshot = vorlen_ime_user_snapshot(h);
          const std::int32_t saved = vorlen_ime_user_snapshot_save(snapshot, folder_.c_str());
          vorlen_ime_user_snapshot_free(snapshot);
          return saved;
        }
        case SaveKind::plain:
          return vorlen_ime_save_user(h, folder_.c_str());
        default: {
          // An earlier version's whole record: this handle's data without a lineage, maybe with
          // the removal records of the last version.
          char* snapshot = vorlen_ime_user_json_snapshot(h);
          std::string text = snapshot;
          std::free(snapshot);
          if (chance(50)) {
            text.insert(text.size() - 1,
                        std::string(R"(,"removed":)") +
                            kOldRemovalRecords[below(std::size(kOldRemovalRecords))]);
          }
          earlier_text_ = text;
          return vorlen_ime_save_user_json(text.c_str(), folder_.c_str());
        }
      }
    });
  }

  void save(Slot& slot, SaveKind kind, bool lock_held) {
    action_ =
        slot.name + " saves (" + name_of(kind) + ")" + (lock_held ? " under a held lock" : "");
    const std::string before_text = file_text();
    const auto before = parse(before_text);
    std::int32_t saved = 0;
    if (lock_held) {
      const HeldLock lock(folder_);
      if (!lock.held()) return fault("could not hold the lock");
      saved = call_save(slot, kind);
    } else {
      saved = call_save(slot, kind);
    }
    note(action_ + ": " + std::to_string(saved));
    const std::string after_text = file_text();
    if (lock_held) {
      if (saved != -1) fault("gave " + std::to_string(saved) + " while the lock was held");
      if (after_text != before_text) fault("the file changed while the lock was held");
      ++outcome_.counts["saves refused under a held lock"];
      return;
    }
    if (saved < 0) return fault("the save failed");
    ++outcome_.counts[saved == 1 ? "saves written" : "saves with nothing to do"];
    if (kind == SaveKind::earlier_version) return earlier_version_wrote(saved);

    const UserData record = record_of(slot);
    // The file as the handle loaded it or wrote its record whole: writing the record again is a
    // merge. A merging save of a handle that took settings since merges onto it instead, so that
    // what the handle only read is not written back.
    const bool own =
        slot.own_text == before_text && (kind == SaveKind::plain || !slot.took_settings);
    // A record written whole over another's data, or over a file that does not read, starts a
    // lineage; over the file as the handle left it, it is a merge; else a merge goes onto the
    // file, going on from its lineage. The file descends from the handle's base where it holds
    // the newest id of the base's lineage.
    const bool whole = !before || (kind == SaveKind::plain && !own);
    const UserData* other_lineage = nullptr;
    if (whole) {
      expected_->overwritten(record, &slot.pending);
    } else {
      const bool descends = std::find(file_lineage_.begin(), file_lineage_.end(), slot.base_id) !=
                            file_lineage_.end();
      if (!own && (slot.base_id == 0 || !descends)) other_lineage = &*before;
      expected_->merged(slot.pending, slot.base, record, other_lineage, slot.settings,
                        slot.base_settings);
    }
    // A save that writes draws a new id; one with nothing to do leaves the file as it was.
    if (saved == 1) {
      file_lineage_ = going_on(whole ? std::vector<int>{} : file_lineage_);
      keep_in_history(after_text);
    }
    check_lineage(after_text, file_lineage_);
    slot.base = record;
    slot.base_id = newest(file_lineage_);
    slot.own_text = whole || own ? std::optional(after_text) : std::nullopt;
    slot.pending = {};
    slot.base_settings = slot.settings;
    slot.took_settings = false;
    if (saved == 1 && after_text.find(R"("removed")") != std::string::npos) {
      fault("the file keeps removal records");
    }
    check_file(after_text);
  }

  void earlier_version_wrote(std::int32_t saved) {
    if (saved != 1) return;
    ++outcome_.counts["earlier version writes"];
    const auto written = parse(earlier_text_);
    if (!written) return fault("an earlier version's text does not read");
    expected_->overwritten(*written, nullptr);
    file_lineage_.clear();
    keep_in_history(file_text());
    check_lineage(file_text(), file_lineage_);
    check_file(file_text());
  }

  // A host starting over a file it cannot read: the file is damaged, the handle of `slot` is
  // gone, and a new one loads what is there.
  void fresh_start(Slot& slot) {
    const std::string text = kUnreadable[below(std::size(kUnreadable))];
    handle_fixture::write_file(file_path(), text);
    expected_->corrupted();
    file_lineage_.clear();
    ++outcome_.counts["fresh starts over an unreadable file"];
    const std::string gone = slot.name;
    open_slot(slot, text, false);
    action_ = "a fresh " + slot.name + " over an unreadable file, in place of " + gone;
    note(action_);
  }

  // Something outside the program puts an older copy of the file back: a restored backup, a
  // checkout of a folder of dotfiles. Words saved since may be missing from it; the handles
  // that hold them bring them back at their next saves.
  void put_back() {
    if (older_copy_back("an older copy of the file is put back")) {
      ++outcome_.counts["older copies put back"];
    }
  }

  // Two machines kept in step by a sync tool: the handle of `slot` runs on the other one, where
  // the file is still an older copy, and saves onto it; the sync then lets that copy win over
  // what the handles here saved since.
  void sync_conflict(Slot& slot) {
    if (!older_copy_back("the sync gives the file as " + slot.name +
                         "'s machine holds it, an older copy")) {
      return;
    }
    ++outcome_.counts["sync conflicts"];
    save(slot, SaveKind::merged, false);
  }

  // Writes an earlier readable state of the file over it; false when there was none.
  bool older_copy_back(const std::string& what) {
    if (history_.size() < 2) return false;
    const FileState copy = history_[below(history_.size() - 1)];
    action_ = what + " (of step " + std::to_string(copy.step) + ")";
    note(action_);
    handle_fixture::write_file(file_path(), copy.text);
    expected_->overwritten(*parse(copy.text), nullptr);
    file_lineage_ = copy.lineage;
    keep_in_history(copy.text);
    return true;
  }

  // ---- checks ----

  struct FileState {
    std::string text;
    std::vector<int> lineage;
    std::size_t step = 0;
  };

  // Every file a readable state of the file took, so that an older copy can be put back.
  void keep_in_history(const std::string& text) {
    if (parse(text)) history_.push_back({text, file_lineage_, step_});
  }

  static int newest(const std::vector<int>& lineage) {
    return lineage.empty() ? 0 : lineage.front();
  }

  // The lineage of a file written going on from `parent`, in the model's numbers for the ids.
  std::vector<int> going_on(const std::vector<int>& parent) {
    std::vector<int> lineage{++ids_};
    for (const int id : parent) {
      if (lineage.size() == userdata::kLineageLength) break;
      lineage.push_back(id);
    }
    return lineage;
  }

  // The file's lineage is the one the design gives it, id for id: each id the model numbers
  // anew is one never seen before, each it knows is the same as when first seen.
  void check_lineage(const std::string& text, const std::vector<int>& lineage) {
    const auto record = parse(text);
    if (!record) return;
    if (record->lineage.size() != lineage.size()) {
      return fault("the file's lineage has " + std::to_string(record->lineage.size()) +
                   " ids where it should have " + std::to_string(lineage.size()));
    }
    for (std::size_t i = 0; i < lineage.size(); ++i) {
      const std::uint64_t id = record->lineage[i];
      const auto known = ids_seen_.find(lineage[i]);
      if (known == ids_seen_.end()) {
        for (const auto& [number, seen] : ids_seen_) {
          if (seen == id) return fault("the file's lineage has an old id where a new one goes");
        }
        ids_seen_[lineage[i]] = id;
      } else if (known->second != id) {
        return fault("the file's lineage does not go on from the file it was written over");
      }
    }
  }

  void check_file(const std::string& text) {
    const auto file = parse(text);
    if (!file) return fault("the file does not read");
    for (const std::string& difference : expected_->differences(*file)) fault(difference);
  }

  const handle_fixture::DataSet& set_;
  const Options options_;
  std::mt19937_64 random_;
  fs::path folder_;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::optional<saves_model::Expected> expected_;
  int ids_ = 0;
  std::vector<int> file_lineage_;
  std::map<int, std::uint64_t> ids_seen_;
  std::vector<FileState> history_;
  int names_ = 0;
  std::uint64_t time_ = 0;
  std::size_t step_ = 0;
  std::string action_;
  std::string earlier_text_;
  Outcome outcome_;
};

}  // namespace

Outcome run(const handle_fixture::DataSet& set, const Options& options) {
  return Machine(set, options).run();
}

}  // namespace saves_state
