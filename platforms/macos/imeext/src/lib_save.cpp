// The atomic save: a uniquely named temporary file in the target's folder, written, flushed to
// the disk, then renamed over userdata.json, all under one process-wide lock. A kill or a power
// loss at any moment leaves either the old file or the new one, never an empty or mixed one.
#include "lib_save.h"

#include <errno.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "file_read.h"
#include "file_replace.h"
#include "userdata.h"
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

}  // namespace

std::int32_t save_user_text(std::string_view text, std::string_view folder) {
  if (text.empty() || folder.empty()) return kSaveNothingToDo;
  // One save at a time: the main thread's save and the queued saves target the same folder.
  SaveState& state = save_state();
  std::lock_guard lock(state.mutex);

  const fs::path dir{std::string(folder)};
  const std::string target = (dir / kFileName).string();
  const Existing existing = look_at(target);
  // The text is valid UTF-8 (the C boundary replaced invalid bytes), so an equal file is too.
  if (existing.bytes && *existing.bytes == text) {
    return kSaveNothingToDo;
  }

  std::error_code error;
  fs::create_directories(dir, error);
  if (error) return kSaveFailed;
  const bool readable =
      existing.bytes && ((target == state.last_target && *existing.bytes == state.last_written) ||
                         is_user_data(*existing.bytes));
  if (existing.present && existing.regular && !readable && !keep_aside(target)) {
    return kSaveFailed;
  }

  // The replacement keeps the permissions of the file it replaces: a user's chmod stays.
  file_replace::Permissions permissions{kNewFilePermissions, std::nullopt};
  if (existing.present && existing.regular) permissions.kept = existing.permissions;
  if (file_replace::replace(target, text, permissions)) return kSaveFailed;
  remove_stale_temporaries(dir);
  state.last_target = target;
  state.last_written = text;
  return kSaveWritten;
}

}  // namespace lib
