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

// Two independent multiply-rotate lanes over 8-byte words; the same bytes give the same digest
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
  void mix(std::uint64_t word);
  std::uint64_t _high = 0x9e3779b97f4a7c15ULL;
  std::uint64_t _low = 0xc2b2ae3d27d4eb4fULL;
  std::uint64_t _length = 0;
  char _tail[8] = {};
  std::size_t _tail_size = 0;
};

// Adds what is at `path`: a mark for no file (its metadata cannot be read), else a mark, the
// bytes and their count. False when something is there that cannot be read whole (a folder, a
// FIFO, a file without read permission, a read error): no key can stand for it.
bool add_file(Hasher& hasher, const std::string& path);

// The hash of a run of bytes held in memory.
Digest of_bytes(const char* bytes, std::size_t size);

}  // namespace content_hash
