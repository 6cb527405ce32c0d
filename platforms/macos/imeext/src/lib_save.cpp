// The atomic save: a uniquely named temporary file in the target's folder, written, flushed to
// the disk, then renamed over userdata.json, all under one process-wide lock and a lock file that
// every process takes. A kill or a power loss at any moment leaves either the old file or the new
// one, never an empty or mixed one. A merging save first applies its handle's own changes onto
// the file another process wrote.
#include "lib_save.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "file_read.h"
#include "file_replace.h"
#include "userdata.h"
#include "userdata_merge.h"
#include "utf8.h"

namespace lib {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFileName = "userdata.json";
constexpr std::string_view kLockFileName = "userdata.json.lock";

// Whether the text is user data this engine can read back. A file that fails this (a hand edit
// gone wrong, a newer format version) is the user's only copy of their words, so it is kept,
// not overwritten.
bool is_user_data(std::string_view text) {
  return utf8::is_valid(text) && userdata::UserData::from_json(text).has_value();
}

// The target as it is before the save: absent, or a regular file with its bytes when it could be
// read (and was not over the size bound). Anything that is not a regular file (a folder named
// userdata.json) is left to the rename, which then fails.
struct Existing {
  bool present = false;
  bool regular = false;
  mode_t permissions = 0;  // of a regular file
  std::optional<std::string> bytes;
};

Existing look_at(const std::string& path) {
  Existing existing;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    existing.present = errno != ENOENT;
    return existing;
  }
  existing.present = true;
  existing.regular = S_ISREG(info.st_mode);
  if (!existing.regular) return existing;
  existing.permissions = info.st_mode & 0777;
  // A file over the bound is not read: it counts as unreadable and is kept aside.
  if (auto bytes = file_read::read_regular(path, userdata::kMaxFileBytes)) {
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

// The process id in a temporary file name "userdata.json.tmp.<pid>.<counter>"; 0 for any other
// name.
pid_t temporary_owner(std::string_view name) {
  const std::string prefix = std::string(kFileName) + std::string(file_replace::kTemporaryInfix);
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

// A process killed in the middle of a save leaves its temporary file behind; once that process
// is gone, nobody will rename it, so it goes. Files of running processes are theirs to finish.
// Best effort: a folder that cannot be listed keeps its leftovers.
void remove_stale_temporaries(const fs::path& folder) {
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const pid_t owner = temporary_owner(it->path().filename().native());
    if (owner > 0 && ::kill(owner, 0) != 0 && errno == ESRCH) ::unlink(it->path().c_str());
  }
}

// Every save of this library, in every process, holds this lock from reading userdata.json to
// renaming the new text over it, so that a merging save never misses what another process is
// just writing. Best effort: where the lock file cannot be opened (a folder that refuses a new
// file fails the save anyway) or the file system has no locks, the save goes on without it,
// still atomic.
class FolderLock {
 public:
  explicit FolderLock(const fs::path& folder)
      : _fd(::open((folder / kLockFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC,
                   kNewFilePermissions)) {
    while (_fd >= 0 && ::flock(_fd, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~FolderLock() {
    if (_fd >= 0) ::close(_fd);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int _fd;
};

// The process's one save lock, and what the last successful save wrote where. A target that still
// holds that text needs no check for readability, which spares parsing a heavy user's file
// (about 10 ms for 20,000 order lists) on every save.
struct SaveState {
  std::mutex mutex;
  std::string last_target;
  std::string last_written;
};

SaveState& save_state() {
  static SaveState state;
  return state;
}

// Writes `text` over the target as `existing` found it (under both locks). `readable`: the
// caller read the existing file as user data already.
std::int32_t write_over(const Existing& existing, const std::string& target, const fs::path& dir,
                        std::string_view text, bool readable) {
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
  if (existing.present && existing.regular) {
    permissions.kept = existing.permissions | S_IRUSR | S_IWUSR;
  }
  if (file_replace::replace(target, text, permissions)) return kSaveFailed;
  remove_stale_temporaries(dir);
  state.last_target = target;
  state.last_written = text;
  return kSaveWritten;
}

// What a snapshot's save reads of its chain before it starts.
struct ChainView {
  std::shared_ptr<const std::string> base;
  std::shared_ptr<const std::string> own_file;
  std::uint64_t loads = 0;
};

// The text to write for a merging save of `mine` (written as `mine_text`) over the file's
// `existing` text: none (the snapshot as it is) when the file holds only the handle's own data
// or no readable user data, else the file's data with the handle's changes since `view.base`
// applied.
std::optional<std::string> merged_text(const ChainView& view, const userdata::UserData& mine,
                                       const std::string& mine_text, const std::string& existing) {
  if (view.own_file && *view.own_file == existing) return std::nullopt;
  if (!utf8::is_valid(existing)) return std::nullopt;
  auto theirs = userdata::UserData::from_json(existing);
  if (!theirs) return std::nullopt;
  // No change of its own since: the file stays as the other process left it.
  if (view.base && *view.base == mine_text) return existing;
  const auto base = view.base ? userdata::UserData::from_json(*view.base) : userdata::UserData{};
  if (!base) return std::nullopt;
  return userdata::merge_own_changes(*base, mine, std::move(*theirs)).to_json();
}

// Takes the lock of the process and then the folder's, and writes `text` (or, for a snapshot,
// what the snapshot and `merge` ask for).
std::int32_t save(std::string_view text, std::string_view folder, const UserSnapshot* snapshot,
                  bool merge, std::string* snapshot_text) {
  if (folder.empty()) return kSaveNothingToDo;
  // One save at a time: the main thread's save and the queued saves target the same folder.
  SaveState& state = save_state();
  std::lock_guard lock(state.mutex);

  ChainView view;
  std::string own_text;
  if (snapshot != nullptr) {
    {
      std::lock_guard chain_lock(snapshot->chain->mutex);
      if (snapshot->number <= snapshot->chain->settled) return kSaveNothingToDo;
      view = {snapshot->chain->base, snapshot->chain->own_file, snapshot->chain->loads};
    }
    own_text = snapshot->record->to_json();
    text = own_text;
    if (snapshot_text != nullptr) *snapshot_text = own_text;
  }
  if (text.empty()) return kSaveNothingToDo;

  const fs::path dir{std::string(folder)};
  const std::string target = (dir / kFileName).string();
  std::error_code error;
  fs::create_directories(dir, error);
  if (error) return kSaveFailed;
  const FolderLock folder_lock(dir);
  const Existing existing = look_at(target);

  std::optional<std::string> merged;
  if (merge && existing.bytes) {
    merged = merged_text(view, *snapshot->record, own_text, *existing.bytes);
  }
  const std::int32_t result =
      write_over(existing, target, dir, merged ? *merged : text, merged.has_value());
  if (result == kSaveFailed || snapshot == nullptr) return result;

  SaveChain& chain = *snapshot->chain;
  std::lock_guard chain_lock(chain.mutex);
  if (chain.loads != view.loads) return result;
  chain.base = std::make_shared<const std::string>(std::move(own_text));
  chain.own_file = !merged || *merged == *chain.base ? chain.base : nullptr;
  chain.settled = std::max(chain.settled, snapshot->number);
  return result;
}

}  // namespace

void note_loaded(SaveChain& chain, std::optional<std::string> loaded, std::string record) {
  std::lock_guard lock(chain.mutex);
  chain.base = std::make_shared<const std::string>(std::move(record));
  chain.own_file = loaded ? std::make_shared<const std::string>(std::move(*loaded)) : nullptr;
  chain.settled = chain.taken;
  ++chain.loads;
}

UserSnapshot take_snapshot(const std::shared_ptr<SaveChain>& chain, userdata::UserData record) {
  auto shared = std::make_shared<const userdata::UserData>(std::move(record));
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
