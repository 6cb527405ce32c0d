// The times to the nanosecond where the file system keeps them: two saves within a second
// leaving files of one size, the second on the inode the first freed, differ in their times only
// there.
#include "file_stamp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace file_stamp {
namespace {

std::int64_t nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

}  // namespace

FileStamp stamp_of(const std::string& path) {
  FileStamp stamp = metadata_of(path);
  if (stamp.exists) stamp.readable = ::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) == 0;
  return stamp;
}

FileStamp metadata_of(const std::string& path) {
  FileStamp stamp;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return stamp;
  stamp.exists = true;
  stamp.device = static_cast<std::uint64_t>(info.st_dev);
  stamp.inode = static_cast<std::uint64_t>(info.st_ino);
  stamp.mode = static_cast<std::uint32_t>(info.st_mode);
  stamp.owner = static_cast<std::uint32_t>(info.st_uid);
  stamp.group = static_cast<std::uint32_t>(info.st_gid);
  stamp.size = static_cast<std::int64_t>(info.st_size);
#if defined(__APPLE__)
  stamp.modified_ns = nanoseconds(info.st_mtimespec);
  stamp.changed_ns = nanoseconds(info.st_ctimespec);
#else
  stamp.modified_ns = nanoseconds(info.st_mtim);
  stamp.changed_ns = nanoseconds(info.st_ctim);
#endif
  return stamp;
}

}  // namespace file_stamp
