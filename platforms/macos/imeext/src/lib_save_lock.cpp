// The save's locks are flock locks, held by open descriptors: a killed process lets go of them
// at once. They are tried every millisecond until the call's deadline rather than waited for
// without a bound, since a stopped holder must not freeze the settings window.
#include "lib_save_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <thread>

namespace lib {
namespace {

namespace fs = std::filesystem;

enum class Locking { taken, busy, refused };

// A process that saves back to back lets go of its lock for the few milliseconds it takes to
// learn the next word. A waiter that tries every millisecond takes the lock in that gap; one that
// backed off to 50 ms between tries kept missing it, and the other process took the lock again
// and again until the waiter gave up.
constexpr auto kRetryInterval = std::chrono::milliseconds(1);

// Takes an exclusive flock on `fd`, trying until `deadline`: busy when another holder kept it
// that long, refused when the file system will not lock it (an NFS client locks only what is
// open for writing, which a folder never is).
Locking lock_until(int fd, SaveDeadline deadline) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) return Locking::refused;
    if (std::chrono::steady_clock::now() >= deadline) return Locking::busy;
    std::this_thread::sleep_for(kRetryInterval);
  }
  return Locking::taken;
}

// The lock file at `path` opened with `flags` and described in `info`; -1 unless it is a regular
// file. Never through a symbolic link (a dangling one would make every save create a file at its
// target), and never waiting: a FIFO left there blocks an open for reading until a writer comes.
int open_lock_file(const std::string& path, int flags, struct stat& info) {
  const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// flock needs no write access, so anyone who may open the lock file to read can hold it and make
// every save wait. Versions of this library create it 0600; a copy or a restore may have left it
// readable to others, and its owner's saves take that away.
void keep_to_owner(int fd, const struct stat& info) {
  if (info.st_uid == ::geteuid() && (info.st_mode & 077) != 0) ::fchmod(fd, 0600);
}

// The lock of a save of `file` in its own folder. The lock file there is the folder owner's; any
// local user who may read the folder can hold the folder's flock too, so that serves only where
// the owner's lock file cannot be had (root's lock file, mode 0600, left by a run under sudo; a
// lock file that is a FIFO or a folder). Earlier versions take the lock file's flock alone, so the
// fallback takes it as well where the file can be opened at all.
Locking lock_in_own_folder(const fs::path& file, SaveDeadline deadline, std::vector<int>& held) {
  const std::string lock_path = file.string() + ".lock";
  const fs::path folder = file.parent_path();
  struct stat info {};
  int fd = open_lock_file(lock_path, O_RDWR | O_CREAT, info);
  if (fd >= 0) {
    held.push_back(fd);
    struct stat folder_info {};
    if (::stat(folder.c_str(), &folder_info) == 0 && folder_info.st_uid == info.st_uid) {
      keep_to_owner(fd, info);
      const Locking on_file = lock_until(fd, deadline);
      if (on_file != Locking::refused) return on_file;
    }
  }

  Locking on_folder = Locking::refused;
  const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    held.push_back(folder_fd);
    on_folder = lock_until(folder_fd, deadline);
    if (on_folder == Locking::busy) return on_folder;
  }
  if (fd < 0) {
    fd = open_lock_file(lock_path, O_RDONLY, info);
    if (fd >= 0) held.push_back(fd);
  }
  const Locking on_file = fd < 0 ? Locking::refused : lock_until(fd, deadline);
  if (on_file == Locking::busy) return on_file;
  return on_folder == Locking::taken || on_file == Locking::taken ? Locking::taken
                                                                  : Locking::refused;
}

// The lock of a save of `file`, the file a link names, where that file can be replaced: its
// folder may be written and the lock file beside it is the saving user's, of that one name. In a
// folder others may write too (a sticky one like /tmp, a group's), another user can make the lock
// file first, mode 0666, and hold it for ever, or make it a hard link to the user's ~/.profile,
// which keep_to_owner would make 0600; no folder's flock stands in, as the link is replaced
// instead.
Locking lock_beside_linked_file(const fs::path& file, SaveDeadline deadline,
                                std::vector<int>& held) {
  if (::faccessat(AT_FDCWD, file.parent_path().c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    return Locking::refused;
  }
  struct stat info {};
  const int fd = open_lock_file(file.string() + ".lock", O_RDWR | O_CREAT, info);
  if (fd < 0) return Locking::refused;
  held.push_back(fd);
  if (info.st_uid != ::geteuid() || info.st_nlink != 1) return Locking::refused;
  keep_to_owner(fd, info);
  return lock_until(fd, deadline);
}

// Links met while following the user's link, the link itself included, as the kernel bounds
// them (40 on Linux, 32 on macOS: the larger, so that no chain the system follows is refused).
constexpr int kMaxLinks = 40;

// Puts the components of `text`, a link's text, before `pending` (whose back is the next
// component), and starts `resolved` over at the root for an absolute one. A trailing slash asks
// for a folder: its "." keeps the name before it from counting as the last one.
void take_link_text(const std::string& text, fs::path& resolved,
                    std::vector<std::string>& pending) {
  if (text.starts_with('/')) resolved = "/";
  if (text.ends_with('/')) pending.push_back(".");
  std::size_t end = text.size();
  while (end > 0) {
    const std::size_t slash = text.rfind('/', end - 1);
    const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
    if (begin < end) pending.push_back(text.substr(begin, end - begin));
    if (slash == std::string::npos) break;
    end = slash;
  }
}

// The file that `path`, a symbolic link, names where every link and folder met on the way to it
// belongs to the saving user or to root (/tmp is root's link to private/tmp on macOS) and that
// file is the saving user's regular file or not there yet; none otherwise. Resolved one link at a
// time, as the kernel does, rather than by realpath, which passes every link: where the user's link
// names a missing /tmp/x.json, another user may put a link of theirs there to the user's
// ~/.profile, and the save must not replace that. A missing name is found as the kernel would:
// "d/../x.json" with d a link to o/i is o/x.json, not x.json beside the link. The link's own folder
// is taken as it is: the save writes there whether or not the link is followed.
std::optional<fs::path> own_link_target(const fs::path& path) {
  const uid_t saver = ::geteuid();
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode) || info.st_uid != saver) {
    return std::nullopt;
  }
  char* folder = ::realpath(path.parent_path().c_str(), nullptr);
  if (folder == nullptr) return std::nullopt;
  fs::path resolved = folder;
  std::free(folder);

  std::vector<std::string> pending;
  int links = 0;
  for (fs::path link = path; !link.empty();) {
    if (++links > kMaxLinks) return std::nullopt;
    std::error_code error;
    const fs::path text = fs::read_symlink(link, error);
    if (error) return std::nullopt;
    take_link_text(text.native(), resolved, pending);
    link.clear();
    while (!pending.empty() && link.empty()) {
      std::string name;  // swapped out: g++ 12 at -O3 takes a moved-from back() as unset
      name.swap(pending.back());
      pending.pop_back();
      if (name == ".") continue;
      if (name == "..") {
        resolved = resolved.parent_path();
        continue;
      }
      const fs::path next = resolved / name;
      if (::lstat(next.c_str(), &info) != 0) {
        // Only the last name may be missing: that is the file the save creates.
        if (errno != ENOENT || !pending.empty()) return std::nullopt;
        resolved = next;
      } else if (!S_ISLNK(info.st_mode) && !S_ISDIR(info.st_mode)) {
        if (!pending.empty()) return std::nullopt;  // a file before the last name, as "x.json/y"
        resolved = next;
      } else if (info.st_uid != saver && info.st_uid != 0) {
        // Another user's link is not followed, nor their folder entered: they may swap that
        // folder for a link of theirs (in /tmp, say) between this check and the rename.
        return std::nullopt;
      } else if (S_ISLNK(info.st_mode)) {
        link = next;
      } else {
        resolved = next;
      }
    }
  }
  if (::lstat(resolved.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode) || info.st_uid != saver) return std::nullopt;
  } else if (errno != ENOENT) {
    return std::nullopt;
  }
  return resolved;
}

// Creates `folder` with mode `mode`, and its missing parents as any folder is made (0777 less the
// umask).
bool make_folder(const fs::path& folder, mode_t mode) {
  std::error_code error;
  if (fs::is_directory(folder, error)) return true;
  const fs::path parent = folder.parent_path();
  if (!parent.empty() && parent != folder && !make_folder(parent, 0777)) return false;
  return ::mkdir(folder.c_str(), mode) == 0 || fs::is_directory(folder, error);
}

}  // namespace

bool make_private_folder(const fs::path& folder) {
  // "a/vorlen/" names the folder vorlen, which fs::path sees as the parent of an empty name.
  return make_folder(folder.has_filename() ? folder : folder.parent_path(), 0700);
}

// A link is followed to its file, so that a dotfiles or synced folder keeps the link and its
// target receives the words, only where that file can be replaced under a lock of the user's own.
// Otherwise the link itself is replaced: a save run as root over a user's folder (sudo keeping
// HOME) must not replace root's files nor turn a device node into a regular file, and a file that
// cannot be replaced (its folder read-only or gone, its lock file another user's in /tmp) must
// not make every save fail, nor may another user's link or folder on the way lead the save to
// another of the user's files.
SaveLocks::SaveLocks(const fs::path& file, SaveDeadline deadline) {
  if (lock_in_own_folder(file, deadline, _descriptors) != Locking::taken) return;
  // Read under the link's lock: a process that replaces the link changes what it names.
  _target = file.string();
  if (const std::optional<fs::path> linked = own_link_target(file)) {
    const Locking there = lock_beside_linked_file(*linked, deadline, _descriptors);
    if (there == Locking::busy) return;
    if (there == Locking::taken) {
      _target = linked->string();
    } else {
      _linked_own_file = linked->string();
    }
  }
  _held = true;
}

SaveLocks::~SaveLocks() {
  for (const int fd : _descriptors) ::close(fd);
}

}  // namespace lib
