// The content hash names an image by the bytes of the files it was built from: the same bytes
// give the same digest however the reads split them, and any changed, added or dropped byte
// gives another; a file that exists but cannot be read gives no key at all, and enters a hash by
// its stamp instead, which tells apart what its metadata can.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "content_hash.h"

namespace {

// Fills each byte with (i * 131 + i / 7) & 0xff so values vary with position; byte 7, for example,
// is (917 + 1) & 0xff = 150.
std::string sample(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
  return bytes;
}

TEST(ContentHash, SameBytesSameDigestHoweverSplit) {
  const std::string bytes = sample(1000);
  const content_hash::Digest whole = content_hash::of_bytes(bytes.data(), bytes.size());
  // Steps of 1, 7, 8 and 31 to 33 make reads start and end on and off 8- and 32-byte multiples;
  // the last read takes min(step, remainder), so step 33 ends with 1000 - 990 = 10 bytes.
  for (std::size_t step : {1u, 3u, 7u, 8u, 31u, 32u, 33u, 500u}) {
    content_hash::Hasher hasher;
    for (std::size_t at = 0; at < bytes.size(); at += step) {
      hasher.add(bytes.data() + at, std::min(step, bytes.size() - at));
    }
    EXPECT_EQ(hasher.digest(), whole) << "reads of " << step;
  }
}

TEST(ContentHash, AnyChangedByteChangesTheDigest) {
  // Size 0 tests only the appended NUL; for the others the low bit of each byte is flipped in
  // turn, and the longer text checks that a trailing zero byte still changes the digest, so length
  // counts and not just content.
  for (std::size_t size : {0u, 1u, 31u, 32u, 33u, 100u}) {
    const std::string bytes = sample(size);
    const content_hash::Digest digest = content_hash::of_bytes(bytes.data(), bytes.size());
    for (std::size_t at = 0; at < size; ++at) {
      std::string changed = bytes;
      changed[at] = static_cast<char>(changed[at] ^ 0x01);
      EXPECT_NE(content_hash::of_bytes(changed.data(), size), digest) << size << " at " << at;
    }
    const std::string longer = bytes + '\0';
    EXPECT_NE(content_hash::of_bytes(longer.data(), longer.size()), digest) << size << " + NUL";
  }
}

TEST(ContentHash, FilesAddTheirStateAndBytes) {
  const std::string path = testing::TempDir() + "content_hash_" + std::to_string(::getpid());
  const auto digest_of = [&](const std::string& file, bool* readable) {
    content_hash::Hasher hasher;
    *readable = content_hash::add_file(hasher, file);
    return hasher.digest();
  };
  bool readable = false;
  // A missing file still counts as readable and enters the hash, so its digest must differ from
  // that of the empty file made next.
  const content_hash::Digest absent = digest_of(path, &readable);
  EXPECT_TRUE(readable) << "no file is a state of its own";
  std::FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  const content_hash::Digest empty = digest_of(path, &readable);
  EXPECT_TRUE(readable);
  EXPECT_NE(empty, absent) << "an empty file is not a missing one";
  file = std::fopen(path.c_str(), "w");
  std::fputs("{}", file);
  std::fclose(file);
  EXPECT_NE(digest_of(path, &readable), empty);
  std::remove(path.c_str());
  // The temp folder exists but cannot be read as a file, so add_file reports false.
  digest_of(testing::TempDir(), &readable);
  EXPECT_FALSE(readable) << "a folder cannot be read whole";
}

TEST(ContentHash, AStampIsSettledOnlyOnceItsTimesLieWellBehind) {
  constexpr std::int64_t kSecond = 1'000'000'000;
  // t is nanoseconds, 123 ns past a whole second; settled holds only once the modified and changed
  // times lie at least kSettleSeconds behind now, so at exactly t + settle but not 1 ns earlier.
  constexpr std::int64_t t = 1'700'000'000 * kSecond + 123;
  const std::int64_t settle = content_hash::kSettleSeconds * kSecond;
  ASSERT_GE(content_hash::kSettleSeconds, 2) << "FAT's clock ticks every two seconds";
  file_stamp::FileStamp stamp;
  EXPECT_TRUE(content_hash::settled(stamp, t)) << "no file: its coming shows in any stamp";
  stamp.exists = true;
  stamp.modified_ns = stamp.changed_ns = t;
  EXPECT_FALSE(content_hash::settled(stamp, t)) << "changed as the stamp was taken";
  EXPECT_FALSE(content_hash::settled(stamp, t + settle - 1));
  EXPECT_TRUE(content_hash::settled(stamp, t + settle));
  stamp.modified_ns = t + 3600 * kSecond;  // set ahead of the clock
  // A modified time ahead of now is not settled even though the change time is settle behind.
  EXPECT_FALSE(content_hash::settled(stamp, t + settle));
  stamp.modified_ns = t - 3600 * kSecond;  // set back, as a copy that keeps times does
  stamp.changed_ns = t;
  EXPECT_FALSE(content_hash::settled(stamp, t + settle - 1)) << "its change time is recent";
}

TEST(ContentHash, StampsTellApartWhatTheMetadataDoes) {
  namespace fs = std::filesystem;
  const std::string path = testing::TempDir() + "content_stamp_" + std::to_string(::getpid());
  const auto write = [](const std::string& file, const char* text) {
    std::FILE* out = std::fopen(file.c_str(), "w");
    std::fputs(text, out);
    std::fclose(out);
  };
  EXPECT_FALSE(file_stamp::stamp_of(path).exists);
  // A missing path yields the default-constructed stamp.
  EXPECT_EQ(file_stamp::stamp_of(path), file_stamp::FileStamp{});
  write(path, "{}");
  const file_stamp::FileStamp first = file_stamp::stamp_of(path);
  EXPECT_TRUE(first.exists);
  EXPECT_TRUE(first.readable);
  EXPECT_EQ(first.size, 2);
  EXPECT_EQ(file_stamp::stamp_of(path), first) << "nothing changed";
  // Both hashers are copies of one empty hasher, so equal digests mean add_file_or_stamp added
  // exactly the file's bytes and nothing of its stamp.
  const content_hash::Hasher empty;
  content_hash::Hasher read = empty;
  EXPECT_TRUE(content_hash::add_file_or_stamp(read, path));
  content_hash::Hasher bytes = empty;
  ASSERT_TRUE(content_hash::add_file(bytes, path));
  EXPECT_EQ(read.digest(), bytes.digest()) << "a file read whole enters by its bytes alone";

  write(path, "{ }");
  EXPECT_NE(file_stamp::stamp_of(path), first) << "its size";
  const file_stamp::FileStamp grown = file_stamp::stamp_of(path);
  ::chmod(path.c_str(), 0);
  EXPECT_NE(file_stamp::stamp_of(path), grown) << "its mode";
  ::chmod(path.c_str(), 0644);
  const file_stamp::FileStamp before = file_stamp::stamp_of(path);
  // UTIME_OMIT leaves the access time as it is while the modified time becomes 1,000,000 s, which
  // stamp_of reports in nanoseconds as 1e6 * 1e9.
  const timespec times[2] = {{0, UTIME_OMIT}, {1'000'000, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  const file_stamp::FileStamp set_back = file_stamp::stamp_of(path);
  EXPECT_EQ(set_back.modified_ns, 1'000'000LL * 1'000'000'000);
  EXPECT_NE(set_back, before) << "its times";
  write(path + ".new", "{ }");
  // The file renamed over the path has the same size and text, so only the inode tells the
  // replacement apart.
  fs::rename(path + ".new", path);
  EXPECT_NE(file_stamp::stamp_of(path).inode, set_back.inode) << "replaced by a rename";
  std::remove(path.c_str());

  // A folder cannot be read whole: it enters by its stamp, the same while that is the same.
  const std::string folder = path + ".d";
  fs::create_directory(folder);
  // Each call starts from a fresh hasher, so equal digests on two calls show the folder's stamp
  // enters the same way each time, and a change of its times alone changes the digest.
  const auto digest_of = [&] {
    content_hash::Hasher hasher;
    EXPECT_FALSE(content_hash::add_file_or_stamp(hasher, folder));
    return hasher.digest();
  };
  const content_hash::Digest folder_digest = digest_of();
  EXPECT_EQ(digest_of(), folder_digest);
  ::utimensat(AT_FDCWD, folder.c_str(), times, 0);
  EXPECT_NE(digest_of(), folder_digest) << "its stamp changed";
  fs::remove(folder);
}

}  // namespace
