// The replacement's steps: an exclusive temporary file, a write that survives interruptions, a
// flush to the drive itself, the rename, then the folder's flush so that the rename lasts.
#include "file_replace.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "random_bits.h"

namespace file_replace {
namespace {

constexpr int kMaxNameTries = 1000;

std::error_code last_error() {
  return {errno, std::generic_category()};
}

// A temporary file of its own beside the target; -1 when none can be made. O_EXCL makes sure no
// other replacement (of this process or another) and no file of the user's is written into. The
// name's number is drawn anew for every try: a count would let anyone who may create files in
// the target's folder (a shared one like /tmp, where a user's link may lead) take every name a
// save will try, ahead of it, and fail every save.
int create_temporary(const std::string& target, mode_t permissions, std::string& temporary) {
  for (int tries = 0; tries < kMaxNameTries; ++tries) {
    temporary = target + std::string(kTemporaryInfix) + std::to_string(::getpid()) + "." +
                std::to_string(random_bits::draw());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, permissions);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// fsync alone lets macOS keep the data in the drive's cache, where a power loss still empties the
// renamed file; F_FULLFSYNC asks the drive itself.
bool flush_to_disk(int fd) {
#ifdef F_FULLFSYNC
  if (::fcntl(fd, F_FULLFSYNC) == 0) return true;
#endif
  return ::fsync(fd) == 0;
}

// The rename is only durable once the folder itself is on the disk. The new file is complete
// either way, so a folder that refuses the flush does not fail the replacement.
void flush_folder(const std::string& target) {
  std::filesystem::path folder = std::filesystem::path(target).parent_path();
  if (folder.empty()) folder = ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::error_code replace(const std::string& target, std::string_view text,
                        const Permissions& permissions) {
  std::string temporary;
  const int fd = create_temporary(target, permissions.created, temporary);
  if (fd < 0) return last_error();
  std::error_code error;
  if (permissions.kept && ::fchmod(fd, *permissions.kept) != 0) error = last_error();
  if (!error && !(write_all(fd, text) && flush_to_disk(fd))) error = last_error();
  if (::close(fd) != 0 && !error) error = last_error();
  if (!error && ::rename(temporary.c_str(), target.c_str()) != 0) error = last_error();
  if (error) {
    ::unlink(temporary.c_str());
    return error;
  }
  flush_folder(target);
  return {};
}

}  // namespace file_replace
