// A 128-bit hash of file contents, read as the dictionary loaders read them: a stream of 8 KB
// reads, never the whole file at once. It names a compiled engine image by what the image was
// built from, so that an edited dictionary file is never answered from an old image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

// The hash of a run of bytes held in memory.
Digest of_bytes(const char* bytes, std::size_t size);

}  // namespace content_hash
