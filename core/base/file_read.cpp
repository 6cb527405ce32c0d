// Regular files only: the path is opened non-blocking (so a FIFO without a writer answers at
// once), the descriptor itself is asked what it is, and only then is it made blocking again
// and handed out. Asking the descriptor, not the path, leaves no moment in which the path could
// be swapped for a FIFO.
#include "file_read.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace file_read {

Result<int> open_regular(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Error{std::strerror(errno)};
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int why = errno;
    ::close(fd);
    return Error{std::strerror(why)};
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return Error{kNotRegular};
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

Result<std::string> read_regular(const std::string& path, std::size_t max_bytes) {
  auto opened = open_regular(path);
  if (!opened) return Error{opened.error()};
  const int fd = *opened;
  const auto refuse = [&](std::string why) {
    ::close(fd);
    return Error{std::move(why)};
  };
  const std::string too_large = "larger than " + std::to_string(max_bytes) + " bytes";
  struct stat info {};
  if (::fstat(fd, &info) == 0 && static_cast<std::size_t>(info.st_size) > max_bytes) {
    return refuse(too_large);
  }
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return refuse(std::strerror(errno));
    if (n == 0) break;
    // A file that grows while it is read is held to the same bound.
    if (bytes.size() + static_cast<std::size_t>(n) > max_bytes) return refuse(too_large);
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

}  // namespace file_read
