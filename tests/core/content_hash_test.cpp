// The content hash names an image by the bytes of the files it was built from: the same bytes
// give the same digest however the reads split them, and any changed, added or dropped byte
// gives another; a file that exists but cannot be read gives no key at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "content_hash.h"

namespace {

std::string sample(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
  return bytes;
}

TEST(ContentHash, SameBytesSameDigestHoweverSplit) {
  const std::string bytes = sample(1000);
  const content_hash::Digest whole = content_hash::of_bytes(bytes.data(), bytes.size());
  for (std::size_t step : {1u, 3u, 7u, 8u, 31u, 32u, 33u, 500u}) {
    content_hash::Hasher hasher;
    for (std::size_t at = 0; at < bytes.size(); at += step) {
      hasher.add(bytes.data() + at, std::min(step, bytes.size() - at));
    }
    EXPECT_EQ(hasher.digest(), whole) << "reads of " << step;
  }
}

TEST(ContentHash, AnyChangedByteChangesTheDigest) {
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
  digest_of(testing::TempDir(), &readable);
  EXPECT_FALSE(readable) << "a folder cannot be read whole";
}

}  // namespace
