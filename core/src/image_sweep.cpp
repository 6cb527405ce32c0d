// The sweep of the image cache folder. A writer locks its temporary file from creation to
// rename; a sweep takes that lock before it removes the file, so a live writer's file stays.
// Should a sweep slip in before the writer's lock, or where locks are not shared (some network
// file systems), the writer's rename fails and that creation leaves no image: one more build
// later, never a damaged image.
#include "image_sweep.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace image_sweep {
namespace {

constexpr std::size_t kHexDigits = 32;
// mkostemp's template: a temporary file is the image's name, "." and six characters.
constexpr std::string_view kTemporaryTemplate = ".XXXXXX";

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// Removes the temporary file at `path` when no writer holds its lock.
void remove_if_abandoned(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    ::unlink(path.c_str());
  }
  ::close(fd);
}

struct Image {
  std::string path;
  std::time_t used = 0;
  std::uint64_t bytes = 0;
};

}  // namespace

bool is_image_name(std::string_view name) {
  if (name.size() != kImagePrefix.size() + kHexDigits + kImageSuffix.size()) return false;
  if (name.substr(0, kImagePrefix.size()) != kImagePrefix ||
      name.substr(name.size() - kImageSuffix.size()) != kImageSuffix) {
    return false;
  }
  const std::string_view digits = name.substr(kImagePrefix.size(), kHexDigits);
  return std::all_of(digits.begin(), digits.end(), is_hex);
}

bool is_temporary_name(std::string_view name) {
  const std::size_t tail = kTemporaryTemplate.size();
  return name.size() > tail && name[name.size() - tail] == '.' &&
         is_image_name(name.substr(0, name.size() - tail));
}

int create_temporary(const std::string& image_path, std::string& temporary) {
  temporary = image_path + std::string(kTemporaryTemplate);
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd >= 0) ::flock(fd, LOCK_EX | LOCK_NB);
  return fd;
}

void sweep(const std::string& folder, const std::string& kept_name, std::time_t now) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<Image> images;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    const std::string path = folder + "/" + name;
    if (is_temporary_name(name)) {
      remove_if_abandoned(path);
      continue;
    }
    struct stat info {};
    if (!is_image_name(name) || name == kept_name || ::lstat(path.c_str(), &info) != 0 ||
        !S_ISREG(info.st_mode)) {
      continue;
    }
    if (now - info.st_mtime > kUnusedSeconds) {
      ::unlink(path.c_str());
    } else {
      images.push_back({path, info.st_mtime, static_cast<std::uint64_t>(info.st_size)});
    }
  }
  ::closedir(dir);
  std::sort(images.begin(), images.end(), [](const Image& a, const Image& b) {
    return a.used != b.used ? a.used > b.used : a.path < b.path;
  });
  std::uint64_t kept = 0;
  for (const Image& image : images) {
    kept += image.bytes;
    if (kept > kKeptBytes) ::unlink(image.path.c_str());
  }
}

}  // namespace image_sweep
