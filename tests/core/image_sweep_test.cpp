// The sweep of the image cache folder: temporary files that killed writers left and images no
// process has used for weeks go, and the least recently used beyond the byte bound; a live
// writer's file, the image being written, recent images and anything not named as the engine
// names its files stay.
#include "image_sweep.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

constexpr std::time_t kDay = 24 * 60 * 60;

struct Folder {
  fs::path path = fs::path(testing::TempDir()) / ("image_sweep_" + std::to_string(::getpid()));
  Folder() { fs::create_directories(path); }
  ~Folder() { fs::remove_all(path); }
};

std::string image_name(char digit) {
  return "engine-" + std::string(32, digit) + ".image";
}

// Sets the entry's time of last use (its modification time) to `days` before `now`.
void last_used(const fs::path& path, std::time_t now, std::time_t days) {
  const timespec times[2] = {{now - days * kDay, 0}, {now - days * kDay, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// A file of `bytes` (sparse: the byte bound costs no disk) last used `days` before `now`.
void put(const fs::path& path, std::uintmax_t bytes, std::time_t now, std::time_t days) {
  std::ofstream{path};
  fs::resize_file(path, bytes);
  last_used(path, now, days);
}

TEST(ImageSweep, RemovesWhatNoWriterHoldsAndImagesLongUnused) {
  const Folder folder;
  const fs::path dir = folder.path;
  const std::time_t now = std::time(nullptr);
  const std::string written = image_name('0');
  put(dir / written, 1000, now, 40);
  put(dir / image_name('1'), 1000, now, 27);
  put(dir / image_name('2'), 1000, now, 29);
  put(dir / (image_name('3') + ".Ab12Cd"), 1000, now, 0);
  put(dir / "notes.txt", 1000, now, 400);
  put(dir / "engine-3333.image", 1000, now, 400);
  fs::create_directory(dir / image_name('5'));
  last_used(dir / image_name('5'), now, 400);
  fs::create_symlink(dir / image_name('1'), dir / image_name('6'));
  last_used(dir / image_name('6'), now, 400);
  // The writer of the second temporary file is alive: it made the file as a writer does.
  std::string live;
  const int writer = image_sweep::create_temporary((dir / image_name('4')).string(), live);
  ASSERT_GE(writer, 0);

  image_sweep::sweep(dir.string(), written, now);
  ::close(writer);
  const struct {
    std::string name;
    bool stays;
    const char* why;
  } cases[] = {
      {written, true, "the image being written, however old"},
      {image_name('1'), true, "used 27 days ago"},
      {image_name('2'), false, "unused for 29 days"},
      {image_name('3') + ".Ab12Cd", false, "left by a killed writer"},
      {fs::path(live).filename().string(), true, "a live writer's"},
      {"notes.txt", true, "not the engine's"},
      {"engine-3333.image", true, "not an image name"},
      {image_name('5'), true, "a folder"},
      {image_name('6'), true, "a symbolic link"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fs::exists(fs::symlink_status(dir / c.name)), c.stays) << c.why;
  }
}

TEST(ImageSweep, KeepsTheMostRecentlyUsedImagesWithinTheByteBound) {
  const Folder folder;
  const fs::path dir = folder.path;
  const std::time_t now = std::time(nullptr);
  const std::uintmax_t size = image_sweep::kKeptBytes / 3 + 1;  // two fit, three do not
  put(dir / image_name('0'), size, now, 0);                     // being written: not counted
  for (char digit : {'1', '2', '3', '4'}) put(dir / image_name(digit), size, now, digit - '0');

  image_sweep::sweep(dir.string(), image_name('0'), now);
  for (char digit : {'0', '1', '2'}) EXPECT_TRUE(fs::exists(dir / image_name(digit))) << digit;
  for (char digit : {'3', '4'}) EXPECT_FALSE(fs::exists(dir / image_name(digit))) << digit;
}

}  // namespace
