// A 128-bit hash of file contents, read as the dictionary loaders read them: a stream of 8 KB
// reads, never the whole file at once. It names a compiled engine image by what the image was
// built from, so that an edited dictionary file is never answered from an old image; where a
// file cannot be read, its stamp (file_stamp.h) stands in for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "file_stamp.h"

namespace content_hash {

struct Digest {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  bool operator==(const Digest&) const = default;
};

// Four lanes of multiply-rotate rounds over 32-byte blocks, one 8-byte word per lane, so that
// the lanes run side by side (a few gigabytes a second); the same bytes give the same digest
// however they are split between calls.
class Hasher {
 public:
  void add(const char* bytes, std::size_t size);
  void add(std::string_view text) { add(text.data(), text.size()); }
  // A number in a fixed width, so that ("ab", "c") and ("a", "bc") hash apart when each text is
  // preceded by its length.
  void add_number(std::uint64_t value);
  Digest digest() const;

 private:
  static constexpr std::size_t kBlock = 32;
  void mix(const char* block);
  std::uint64_t _lanes[4] = {0x9e3779b97f4a7c15ULL, 0xc2b2ae3d27d4eb4fULL, 0x165667b19e3779f9ULL,
                             0x27d4eb2f165667c5ULL};
  std::uint64_t _length = 0;
  char _tail[kBlock] = {};
  std::size_t _tail_size = 0;
};

// Adds what is at `path`: a mark for no file (its metadata cannot be read), else a mark, the
// bytes and their count. False when something is there that cannot be read whole (a folder, a
// FIFO, a file without read permission, a read error): no key can stand for it.
bool add_file(Hasher& hasher, const std::string& path);

// How long a file's times must lie behind a stamp's taking for the stamp to be settled: above
// the coarsest tick of a file system's clock in use (two seconds on FAT, one on HFS+ and ext3),
// with a second to spare for a clock read a little apart from the file system's.
inline constexpr std::int64_t kSettleSeconds = 3;

// Whether the stamp, taken no earlier than `taken_ns` (the wall clock, nanoseconds since the
// epoch), is sure to differ from any stamp of the file after a later change: no file, or one
// last modified and changed at least kSettleSeconds before. A file changed just before its
// stamp was taken may change again within the same tick and keep its stamp, as may one whose
// times lie ahead of the clock.
bool settled(const file_stamp::FileStamp& stamp, std::int64_t taken_ns);

// The wall clock, nanoseconds since the epoch: the clock file times are read in.
std::int64_t wall_clock_ns();

// Adds the file as add_file does when it can be read whole; else, in place of its bytes, a mark
// and its stamp: what can be known of it without reading it. False in that case.
bool add_file_or_stamp(Hasher& hasher, const std::string& path);

// The hash of a run of bytes held in memory.
Digest of_bytes(const char* bytes, std::size_t size);

}  // namespace content_hash
