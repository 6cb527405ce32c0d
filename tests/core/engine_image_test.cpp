// The key of an engine image names the content of every file a build reads, each in its role;
// writing an image into the cache folder: what is written reads back with its report, and files
// that no longer hash to the key taken before the build leave no image and no temporary file
// behind, and a sweep while it is written leaves the writer's file; an image copied into memory,
// as one on a network file system is, outlives its file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/pinyin_fixture.h"
#include "engine_image.h"
#include "image_sweep.h"

namespace {

namespace fs = std::filesystem;

struct Folder {
  fs::path path = fs::path(testing::TempDir()) / ("engine_image_" + std::to_string(::getpid()));
  Folder() { fs::create_directories(path); }
  ~Folder() { fs::remove_all(path); }
};

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The dictionary files of a data set in `dir`, by their usual names.
engine_image::Sources sources_in(const fs::path& dir, std::vector<std::string> pack_ids = {}) {
  return {(dir / "index.json").string(), (dir / "phrases.json").string(),
          (dir / "words.json").string(), (dir / "wubi86_min.json").string(), std::move(pack_ids)};
}

std::size_t files_in(const fs::path& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
  return count;
}

TEST(EngineImageKey, EveryFileInItsRoleAndThePackListChangeTheKey) {
  const Folder data;
  const fs::path dir = data.path;
  fs::create_directories(dir / "packs");
  const engine_image::Sources sources = sources_in(dir, {"poems"});
  const fs::path files[] = {dir / "index.json",      dir / "phrases.json", dir / "words.json",
                            dir / "wordfreq.json",   dir / "bigrams.json", dir / "wubi86_min.json",
                            dir / "packs/poems.json"};
  for (const fs::path& file : files) write_file(file, "{}");
  const auto base = engine_image::key_of(sources);
  ASSERT_TRUE(base);
  EXPECT_EQ(engine_image::key_of(sources), base) << "the same files, the same key";
  for (const fs::path& file : files) {
    write_file(file, "{ }");
    EXPECT_NE(engine_image::key_of(sources), base) << file;
    write_file(file, "{}");
  }
  // The same two texts, each in the other's file.
  write_file(dir / "index.json", "[]");
  const auto index_edited = engine_image::key_of(sources);
  write_file(dir / "index.json", "{}");
  write_file(dir / "phrases.json", "[]");
  EXPECT_NE(engine_image::key_of(sources), index_edited);
  write_file(dir / "phrases.json", "{}");

  engine_image::Sources no_packs = sources;
  no_packs.pack_ids.clear();
  EXPECT_NE(engine_image::key_of(no_packs), base);
  fs::remove(dir / "words.json");
  EXPECT_TRUE(engine_image::key_of(sources)) << "a missing file is a state of its own";
  fs::create_directory(dir / "words.json");
  EXPECT_FALSE(engine_image::key_of(sources)) << "a folder cannot be read whole";
}

// A file that cannot be read whole leaves no content key, and a key of what can be read of the
// files all the same: its stamp in place of its bytes, the other files by their bytes.
TEST(EngineImageKey, AFileThatCannotBeReadEntersTheReadableKeyByItsStamp) {
  const Folder data;
  const fs::path dir = data.path;
  const engine_image::Sources sources = sources_in(dir, {"poems"});
  for (const char* name : {"index.json", "phrases.json", "words.json", "wubi86_min.json"}) {
    write_file(dir / name, "{}");
  }
  const engine_image::Keys whole = engine_image::keys_of(sources);
  ASSERT_TRUE(whole.content);
  EXPECT_EQ(whole.content, engine_image::key_of(sources));
  EXPECT_EQ(*whole.content, whole.readable);

  const fs::path wordfreq = dir / "wordfreq.json";
  fs::create_directory(wordfreq);
  const engine_image::Keys folder = engine_image::keys_of(sources);
  EXPECT_FALSE(folder.content);
  EXPECT_NE(folder.readable, whole.readable);
  EXPECT_EQ(engine_image::keys_of(sources).readable, folder.readable) << "nothing changed";
  write_file(dir / "phrases.json", "{ }");
  EXPECT_NE(engine_image::keys_of(sources).readable, folder.readable) << "a readable file's bytes";
  write_file(dir / "phrases.json", "{}");
  EXPECT_EQ(engine_image::keys_of(sources).readable, folder.readable);
  const timespec times[2] = {{0, UTIME_OMIT}, {1'000'000, 0}};
  ::utimensat(AT_FDCWD, wordfreq.c_str(), times, 0);
  EXPECT_NE(engine_image::keys_of(sources).readable, folder.readable) << "the folder's stamp";
}

// Stamps of every file the key reads, packs included; files written a moment ago are not
// settled, and a change of any of them changes the stamps.
TEST(EngineImageKey, StampsOfEveryFileAndFreshOnesUnsettled) {
  const Folder data;
  const fs::path dir = data.path;
  const engine_image::Sources sources = sources_in(dir, {"poems", "food"});
  write_file(dir / "index.json", "{}");
  const engine_image::Stamps stamps = engine_image::stamps_of(sources);
  ASSERT_EQ(stamps.files.size(), 8u) << "six files and two packs";
  EXPECT_TRUE(stamps.files[0].exists);
  EXPECT_FALSE(stamps.files[7].exists);
  EXPECT_FALSE(stamps.settled) << "index.json was written just now";
  fs::create_directories(dir / "packs");
  write_file(dir / "packs/food.json", "{}");
  EXPECT_NE(engine_image::stamps_of(sources).files, stamps.files);
  const engine_image::Sources none = sources_in(dir / "none");
  EXPECT_TRUE(engine_image::stamps_of(none).settled) << "no file at all";
}

TEST(EngineImageWrite, ReadsBackAndIsLeftOnlyWhileTheFilesStillMatchTheKey) {
  const Folder data;
  const engine_image::Sources sources = sources_in(data.path);
  write_file(sources.index_path, "{}");
  const auto key = engine_image::key_of(sources);
  ASSERT_TRUE(key);
  const ime::Ime session;
  // Notes of several megabytes, so that the image spans more than one block of the file.
  std::string notes;
  for (int n = 0; notes.size() < (std::size_t{5} << 20) + 3; ++n) notes += std::to_string(n) + ",";
  const engine_image::Report report{"a line the loaders printed\n", notes};
  const fs::path cache = data.path / "cache";
  const std::string image = engine_image::image_path(cache.string(), sources);
  // What a creation killed while writing left: the write clears it away.
  fs::create_directories(cache);
  write_file(image + ".Ab12Cd", "half an image");

  ASSERT_TRUE(engine_image::write(image, sources, *key, session, report));
  // Written weeks ago and read today: the read marks it as used, so that sweeps keep it.
  const auto weeks_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 40);
  fs::last_write_time(image, weeks_ago);
  const auto loaded = engine_image::read(image, *key);
  ASSERT_TRUE(loaded);
  EXPECT_GT(fs::last_write_time(image), weeks_ago + std::chrono::hours(24 * 39));
  EXPECT_EQ(loaded->report.printed, report.printed);
  EXPECT_EQ(loaded->report.notes, report.notes);
  EXPECT_EQ(files_in(cache), 1u);

  // The index changed after the key was taken: the build may have read either content.
  fs::remove(image);
  write_file(sources.index_path, "{ }");
  EXPECT_FALSE(engine_image::write(image, sources, *key, session, report));
  EXPECT_EQ(files_in(cache), 0u) << "neither the image nor its temporary file";
}

// Whether another descriptor of the file (as another process's sweep opens it) can take its
// lock now.
bool lock_is_free(const std::string& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

// A writer's lock marks its temporary file as alive until the file has its name: a sweep by
// another creation right before the rename, or right after it, leaves the file, and the image
// is left in place.
TEST(EngineImageWrite, TheWriterHoldsItsLockThroughTheRename) {
  const Folder data;
  const engine_image::Sources sources = sources_in(data.path);
  write_file(sources.index_path, "{}");
  const auto key = engine_image::key_of(sources);
  ASSERT_TRUE(key);
  const fs::path cache = data.path / "cache";
  const std::string image = engine_image::image_path(cache.string(), sources);
  std::vector<bool> seen;
  const auto watch = [&](const std::string& file, bool renamed) {
    seen.push_back(renamed);
    const char* when = renamed ? "after the rename" : "before the rename";
    if (renamed) {
      EXPECT_EQ(file, image);
    } else {
      EXPECT_TRUE(image_sweep::is_temporary_name(fs::path(file).filename().string())) << file;
    }
    EXPECT_FALSE(lock_is_free(file)) << when;
    image_sweep::sweep(cache.string(), "engine-other.image", std::time(nullptr));
    EXPECT_TRUE(fs::exists(file)) << when << ": a sweep removed the writer's file";
  };
  const ime::Ime session;
  EXPECT_TRUE(engine_image::write(image, sources, *key, session, {}, watch));
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
  EXPECT_TRUE(engine_image::read(image, *key));
  EXPECT_EQ(files_in(cache), 1u) << "the image alone";
  EXPECT_TRUE(lock_is_free(image)) << "the writer let go of its file once done";
}

// Another machine may truncate or overwrite an image on a network file system in place, which
// would crash a process mapping it at its next lookup; a copy in memory does not mind.
TEST(EngineImageRead, ACopiedImageOutlivesItsFileChangedInPlace) {
  const Folder data;
  const engine_image::Sources sources = sources_in(data.path);
  const auto key = engine_image::key_of(sources);
  ASSERT_TRUE(key);
  Fixture f;
  f.ch("你", {"ni3"}).ch("好", {"ha3o"}).phrase("你好", {"ni3", "ha3o"});
  const ime::Ime built = ime::Ime::new_with_wubi(std::move(f.record), wubi86::WubiEngine{});
  const std::string image = engine_image::image_path((data.path / "cache").string(), sources);
  ASSERT_TRUE(engine_image::write(image, sources, *key, built, {}));
  auto loaded = engine_image::read(image, *key, engine_image::Storage::copied);
  ASSERT_TRUE(loaded);
  EXPECT_EXIT(
      {
        std::ofstream(image, std::ios::trunc) << "";  // a cleaner's truncation, in place
        ime::Ime session = loaded->session.clone();
        for (const char c : std::string("nihao")) session.on_char(static_cast<char32_t>(c));
        const bool found = std::any_of(session.candidates.begin(), session.candidates.end(),
                                       [](const ime::Candidate& c) { return c.text == "你好"; });
        std::exit(found ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(EngineImageRead, ImagesOnNetworkFileSystemsAreCopied) {
  const struct {
    std::uint64_t type;
    const char* name;
    bool network;
  } cases[] = {
      {0x6969, "NFS", true},      {0x517B, "SMB", true},          {0xFF534D42, "CIFS", true},
      {0xFE534D42, "SMB2", true}, {0x00C36400, "Ceph", true},     {0x01021997, "9P", true},
      {0xEF53, "ext4", false},    {0x01021994, "tmpfs", false},   {0x9123683E, "btrfs", false},
      {0x58465342, "XFS", false}, {0x794C7630, "overlay", false}, {0x2FC12FC1, "ZFS", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(engine_image::is_network_file_system_type(c.type), c.network) << c.name;
  }
}

}  // namespace
