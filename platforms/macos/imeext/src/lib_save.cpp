// The atomic save: a uniquely named temporary file in the target's folder, written, flushed to
// the disk, then renamed over userdata.json (or the file its link names), all under the
// process's own save lock and the file locks that every process takes (lib_save_lock.h). A kill
// or a power loss at any moment leaves either the old file or the new one, never an empty or
// mixed one. A merging save first applies its handle's own changes onto the file another process
// wrote.
#include "lib_save.h"

#include <errno.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "file_read.h"
#include "file_replace.h"
#include "lib_save_lock.h"
#include "lib_toggles.h"
#include "random_bits.h"
#include "userdata.h"
#include "userdata_merge.h"
#include "utf8.h"

namespace lib {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFileName = "userdata.json";

// Whether the text is user data this engine can read back. A file that fails this (a hand edit
// gone wrong, a newer format version) is the user's only copy of their words, so it is kept,
// not overwritten.
bool is_user_data(std::string_view text) {
  return utf8::is_valid(text) && userdata::UserData::from_json(text).has_value();
}

// The target as it is before the save: absent, or a regular file with its bytes when it could be
// read (and was not over the size bound). Anything that is not a regular file (a folder named
// userdata.json) is left to the rename, which then fails. A symbolic link that the save replaces
// itself counts as the regular file it names, whose bytes are read only where that file and the
// link are the saving user's (SaveLocks::linked_own_file): root saving over a user's folder must
// not carry its own file's words into the user's, nor a user's save another user's words.
struct Existing {
  bool present = false;
  bool regular = false;
  // Of a regular file at the target itself, which the replacement keeps. Not those of a file that
  // a link the save replaces names: another user's file of mode 0666 would make the user's words
  // everyone's; nor those of a followed link's file with other names (look_at).
  std::optional<mode_t> permissions;
  std::optional<std::string> bytes;
};

// `through_link`: the target is the file that the user's link names (SaveLocks followed it).
Existing look_at(const SaveLocks& locks, bool through_link) {
  const std::string& target = locks.target();
  Existing existing;
  struct stat info {};
  if (::lstat(target.c_str(), &info) != 0) {
    existing.present = errno != ENOENT;
    return existing;
  }
  existing.present = true;
  const bool link = S_ISLNK(info.st_mode);
  if (link && ::stat(target.c_str(), &info) != 0) return existing;
  existing.regular = S_ISREG(info.st_mode);
  if (!existing.regular) return existing;
  // Where the user's link names a missing file in a folder others may write (a sticky one like
  // /tmp), another local user may make that name a hard link to the user's ~/.profile, mode 0644:
  // the user's file, whose mode would make the words readable by everyone.
  if (!link && !(through_link && info.st_nlink > 1)) existing.permissions = info.st_mode & 0777;
  const std::string& source = link ? locks.linked_own_file() : target;
  if (source.empty()) return existing;
  // A file over the bound is not read: it counts as unreadable and is kept aside.
  if (auto bytes = file_read::read_regular(source, userdata::kMaxFileBytes)) {
    existing.bytes = std::move(*bytes);
  }
  return existing;
}

// Keeps the unreadable target under the first free name "userdata.json.unreadable[.N]". A hard
// link keeps the target in place until the rename replaces it; where links are refused, the
// target is moved aside instead. False when no name could be taken: the save must not go on.
bool keep_aside(const std::string& target) {
  for (int n = 0; n < userdata::kMaxAsideAttempts; ++n) {
    const std::string aside = userdata::aside_path(target, n);
    if (::link(target.c_str(), aside.c_str()) == 0) return true;
    if (errno == EEXIST) continue;
    struct stat info {};
    if (::lstat(aside.c_str(), &info) == 0) continue;
    return ::rename(target.c_str(), aside.c_str()) == 0;
  }
  return false;
}

// The user's personal vocabulary is theirs alone: a new file is readable by its owner only.
constexpr mode_t kNewFilePermissions = 0600;

// The process id in a temporary file name "{name}.tmp.<pid>.<number>" of the file `name`; 0 for
// any other name.
pid_t temporary_owner(std::string_view name, std::string_view file_name) {
  const std::string prefix = std::string(file_name) + std::string(file_replace::kTemporaryInfix);
  if (!name.starts_with(prefix)) return 0;
  name.remove_prefix(prefix.size());
  const std::size_t dot = name.find('.');
  const auto all_digits = [](std::string_view part) {
    return !part.empty() &&
           std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (dot == std::string_view::npos || !all_digits(name.substr(0, dot)) ||
      !all_digits(name.substr(dot + 1))) {
    return 0;
  }
  pid_t pid = 0;
  const auto parsed = std::from_chars(name.data(), name.data() + dot, pid);
  return parsed.ec == std::errc() ? pid : 0;
}

// A process killed in the middle of a save leaves its temporary file beside `target`; once that
// process is gone, nobody will rename it, so it goes. Files of running processes are theirs to
// finish. Best effort: a folder that cannot be listed keeps its leftovers.
void remove_stale_temporaries(const fs::path& target) {
  const std::string file_name = target.filename().string();
  std::error_code error;
  for (fs::directory_iterator it(target.parent_path(), error), end; !error && it != end;
       it.increment(error)) {
    const pid_t owner = temporary_owner(it->path().filename().native(), file_name);
    if (owner > 0 && ::kill(owner, 0) != 0 && errno == ESRCH) ::unlink(it->path().c_str());
  }
}

std::atomic<std::int64_t> lock_wait_ms{kFolderLockWait.count()};

// The process's one save lock, and what the last successful save wrote where. A target that still
// holds that text needs no check for readability, which spares parsing a heavy user's file
// (about 10 ms for 20,000 order lists) on every save.
struct SaveState {
  std::timed_mutex mutex;
  std::string last_target;
  std::string last_written;
};

SaveState& save_state() {
  static SaveState state;
  return state;
}

// Writes `text` over the target as `existing` found it (under the save's locks). `readable`: the
// caller read the existing file as user data already.
std::int32_t write_over(const Existing& existing, const std::string& target, std::string_view text,
                        bool readable) {
  // The text is valid UTF-8 (the C boundary replaced invalid bytes), so an equal file is too.
  if (existing.bytes && *existing.bytes == text) return kSaveNothingToDo;
  SaveState& state = save_state();
  readable = existing.bytes &&
             (readable || (target == state.last_target && *existing.bytes == state.last_written) ||
              is_user_data(*existing.bytes));
  if (existing.present && existing.regular && !readable && !keep_aside(target)) {
    return kSaveFailed;
  }

  // The replacement keeps the permissions of the file it replaces, a user's chmod 0640 stays,
  // but always with the owner's read and write: a file of mode 0200 was kept aside as one that
  // cannot be read, and a replacement of that mode would be kept aside again at every start.
  file_replace::Permissions permissions{kNewFilePermissions, std::nullopt};
  if (existing.permissions) permissions.kept = *existing.permissions | S_IRUSR | S_IWUSR;
  if (file_replace::replace(target, text, permissions)) return kSaveFailed;
  remove_stale_temporaries(target);
  state.last_target = target;
  state.last_written = text;
  return kSaveWritten;
}

// What a snapshot's save reads of its chain before it starts.
struct ChainView {
  std::shared_ptr<const std::string> base;
  std::shared_ptr<const userdata::UserData> base_record;
  std::vector<std::uint64_t> base_lineage;
  std::shared_ptr<const std::string> own_file;
  std::shared_ptr<const std::string> merged_file;
  std::vector<userdata::Settings> toggles;  // taken before the snapshot, in order
  std::uint64_t loads = 0;
  userdata::Removals removed;  // made before the snapshot
};

ChainView view_of(const UserSnapshot& snapshot) {
  const SaveChain& chain = *snapshot.chain;
  ChainView view{chain.base,         chain.base_record,
                 chain.base_lineage, chain.own_file,
                 chain.merged_file,  {},
                 chain.loads,        {}};
  for (const auto& [taken_at, settings] : chain.toggles) {
    if (taken_at < snapshot.number) view.toggles.push_back(settings);
  }
  for (const auto& [taken_at, removed] : chain.removals) {
    if (taken_at < snapshot.number) view.removed.add(removed);
  }
  return view;
}

// A record's text as a save writes it, with the file's lineage.
struct Marked {
  std::string text;
  std::vector<std::uint64_t> lineage;
};

// The record of JSON text `unmarked` (without a lineage) as a file going on from the lineage
// `parent`: with a new id before parent's ids (random, so that it tells nothing of the user's
// text and no two saves draw the same), unless `existing` (the file's text; null: none)
// already holds the record with parent's lineage; then it is that text, and the save writes
// nothing.
Marked go_on_from(std::string unmarked, const std::vector<std::uint64_t>& parent,
                  const std::string* existing) {
  // The lineage is the last member: the whole text is only built for a file that holds the
  // record before it.
  const std::size_t body = unmarked.size() - 1;
  if (existing != nullptr && existing->compare(0, body, unmarked, 0, body) == 0) {
    std::string as_is = userdata::UserData::with_lineage(unmarked, parent);
    if (*existing == as_is) return {std::move(as_is), parent};
  }
  std::vector<std::uint64_t> lineage = userdata::continued_lineage(random_bits::draw(), parent);
  std::string text = userdata::UserData::with_lineage(std::move(unmarked), lineage);
  return {std::move(text), std::move(lineage)};
}

// A merging save's plan: the record to write, the file's data with the handle's changes applied,
// and its text.
struct Merge {
  std::shared_ptr<userdata::UserData> record;
  std::string text;
};

// `theirs`: the user data in the file `existing`, which the handle's changes go onto; none when
// the base text no longer reads.
std::optional<Merge> merge_onto(const ChainView& view, const userdata::UserData& mine,
                                userdata::UserData theirs, const std::string& existing) {
  // The base with the settings the handle took from the file since: those are not its changes.
  const userdata::UserData* base = view.base_record.get();
  std::optional<userdata::UserData> own_copy;
  if (base == nullptr || !view.toggles.empty()) {
    own_copy = base != nullptr ? std::optional(*base)
               : view.base     ? userdata::UserData::from_json(*view.base)
                               : std::optional(userdata::UserData{});
    if (!own_copy) return std::nullopt;
    for (const userdata::Settings& taken : view.toggles) take_toggles(taken, own_copy->settings);
    base = &*own_copy;
  }
  const userdata::Lineage lineage = userdata::lineage_between(view.base_lineage, theirs.lineage);
  auto merged = std::make_shared<userdata::UserData>(
      userdata::merge_own_changes(*base, mine, std::move(theirs), lineage, view.removed));
  // The merged file goes on from the file's lineage; one of an earlier version that the merge
  // changes starts a lineage: from here on it is known.
  const std::vector<std::uint64_t> parent = std::move(merged->lineage);
  merged->lineage.clear();
  Marked written = go_on_from(merged->to_json(), parent, &existing);
  merged->lineage = std::move(written.lineage);
  return Merge{std::move(merged), std::move(written.text)};
}

// The merge for the file as `existing` holds it; none where the snapshot is written as it is.
// The file as the handle's own last merged save left it is taken from the chain, not read again:
// `merged_record` is that save's record, moved out of the chain (null once used).
std::optional<Merge> plan_merge(const ChainView& view, const userdata::UserData& mine,
                                const std::string& existing,
                                std::shared_ptr<userdata::UserData> merged_record) {
  // The file as the handle last loaded or wrote it holds nothing but the handle's data, unless
  // the handle took settings from another's file since: another process turned full width on
  // and off again, so that the file holds the old bytes, and this handle took "on" in between.
  // Its snapshot would write "on" back; the merge counts it as read.
  if (view.own_file && *view.own_file == existing && view.toggles.empty()) return std::nullopt;
  if (merged_record && view.merged_file && *view.merged_file == existing) {
    return merge_onto(view, mine, std::move(*merged_record), existing);
  }
  if (!utf8::is_valid(existing)) return std::nullopt;
  auto theirs = userdata::UserData::from_json(existing);
  if (!theirs) return std::nullopt;
  return merge_onto(view, mine, std::move(*theirs), existing);
}

// Takes the lock of the process and then the file locks, and writes `text` (or, for a snapshot,
// what the snapshot and `merge` ask for).
std::int32_t save(std::string_view text, std::string_view folder, const UserSnapshot* snapshot,
                  bool merge, std::string* snapshot_text) {
  if (folder.empty() || (snapshot == nullptr && text.empty())) return kSaveNothingToDo;
  // The call's bound: a second save of this process waiting for the first counts it too.
  const SaveDeadline deadline = std::chrono::steady_clock::now() + folder_lock_wait();
  // One save at a time: the main thread's save and the queued saves target the same folder.
  SaveState& state = save_state();
  std::unique_lock lock(state.mutex, deadline);
  if (!lock.owns_lock()) return kSaveFailed;

  ChainView view;
  std::shared_ptr<userdata::UserData> merged_record;
  if (snapshot != nullptr) {
    std::lock_guard chain_lock(snapshot->chain->mutex);
    if (snapshot->number <= snapshot->chain->settled) return kSaveNothingToDo;
    view = view_of(*snapshot);
    // Taken out for the merge to change in place; a save that fails leaves the chain without it.
    if (merge) merged_record = std::move(snapshot->chain->merged_record);
  }

  const fs::path dir{std::string(folder)};
  if (!make_private_folder(dir)) return kSaveFailed;
  const fs::path file = dir / kFileName;
  const SaveLocks locks(file, deadline);
  if (!locks.held()) return kSaveFailed;
  const std::string& target = locks.target();
  const Existing existing = look_at(locks, target != file.native());

  std::optional<Merge> merged;
  if (snapshot != nullptr && merge && existing.bytes) {
    merged = plan_merge(view, *snapshot->record, *existing.bytes, std::move(merged_record));
  }
  Marked own;
  if (snapshot != nullptr && !merged) {
    // Over the file as the handle last loaded or wrote it, writing its record is merging onto
    // it, and the file's lineage goes on; over anything else the record starts a lineage.
    const bool over_own = view.own_file && existing.bytes && *view.own_file == *existing.bytes;
    std::string unmarked = snapshot->record->to_json();
    if (snapshot_text != nullptr) *snapshot_text = unmarked;
    own =
        go_on_from(std::move(unmarked), over_own ? view.base_lineage : std::vector<std::uint64_t>{},
                   existing.bytes ? &*existing.bytes : nullptr);
    text = own.text;
  } else if (snapshot_text != nullptr) {
    *snapshot_text = snapshot->record->to_json();
  }
  const std::int32_t result = write_over(
      existing, target, merged ? std::string_view(merged->text) : text, merged.has_value());
  if (result == kSaveFailed || snapshot == nullptr) return result;

  SaveChain& chain = *snapshot->chain;
  std::lock_guard chain_lock(chain.mutex);
  if (chain.loads != view.loads) return result;
  if (merged) {
    chain.base = nullptr;
    chain.base_record = snapshot->record;
    chain.base_lineage = merged->record->lineage;
    chain.own_file = nullptr;
    chain.merged_file = std::make_shared<const std::string>(std::move(merged->text));
    chain.merged_record = std::move(merged->record);
  } else {
    // The written text serves as the base: its lineage is not part of the handle's data.
    chain.base = std::make_shared<const std::string>(std::move(own.text));
    chain.base_record = nullptr;
    chain.base_lineage = std::move(own.lineage);
    chain.own_file = chain.base;
    chain.merged_file = nullptr;
    chain.merged_record = nullptr;
  }
  std::erase_if(chain.toggles, [&](const auto& taken) { return taken.first < snapshot->number; });
  std::erase_if(chain.removals, [&](const auto& made) { return made.first < snapshot->number; });
  chain.settings = snapshot->record->settings;
  for (const auto& [taken_at, taken] : chain.toggles) take_toggles(taken, chain.settings);
  chain.settled = std::max(chain.settled, snapshot->number);
  return result;
}

}  // namespace

std::chrono::milliseconds folder_lock_wait() {
  return std::chrono::milliseconds(lock_wait_ms.load());
}

void set_folder_lock_wait_for_testing(std::chrono::milliseconds wait) {
  lock_wait_ms.store(wait.count());
}

void note_loaded(SaveChain& chain, std::optional<std::string> loaded, std::string record,
                 const userdata::Settings& settings, std::vector<std::uint64_t> lineage) {
  std::lock_guard lock(chain.mutex);
  chain.settings = settings;
  chain.base = std::make_shared<const std::string>(std::move(record));
  chain.base_record = nullptr;
  chain.base_lineage = std::move(lineage);
  chain.own_file = loaded ? std::make_shared<const std::string>(std::move(*loaded)) : nullptr;
  chain.merged_file = nullptr;
  chain.merged_record = nullptr;
  chain.toggles.clear();
  chain.removals.clear();
  chain.settled = chain.taken;
  ++chain.loads;
}

void note_toggles_taken(SaveChain& chain, const userdata::Settings& taken) {
  std::lock_guard lock(chain.mutex);
  take_toggles(taken, chain.settings);
  // Activations between two snapshots make one entry: taking A then B is taking B over A.
  if (!chain.toggles.empty() && chain.toggles.back().first == chain.taken) {
    take_toggles(taken, chain.toggles.back().second);
  } else {
    chain.toggles.emplace_back(chain.taken, taken);
  }
}

void note_removed(SaveChain& chain, const userdata::Removals& removed) {
  std::lock_guard lock(chain.mutex);
  // Removals between two snapshots make one entry.
  if (chain.removals.empty() || chain.removals.back().first != chain.taken) {
    chain.removals.emplace_back(chain.taken, userdata::Removals{});
  }
  chain.removals.back().second.add(removed);
}

userdata::Settings saved_settings(SaveChain& chain) {
  std::lock_guard lock(chain.mutex);
  return chain.settings;
}

UserSnapshot take_snapshot(const std::shared_ptr<SaveChain>& chain,
                           const userdata::UserData& record) {
  auto shared = std::make_shared<const userdata::UserData>(record);
  std::lock_guard lock(chain->mutex);
  return {std::move(shared), ++chain->taken, chain};
}

std::int32_t save_user_text(std::string_view text, std::string_view folder) {
  return save(text, folder, nullptr, false, nullptr);
}

std::int32_t save_snapshot(const UserSnapshot& snapshot, std::string_view folder, bool merge,
                           std::string* snapshot_text) {
  return save({}, folder, &snapshot, merge, snapshot_text);
}

}  // namespace lib
