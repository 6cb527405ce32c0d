// The content hash: whole 8-byte words go straight into both lanes; the bytes of a word split
// between two calls wait in a tail. The digest folds in the length and a final avalanche.
#include "content_hash.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "file_read.h"

namespace content_hash {
namespace {

constexpr std::size_t kReadBuffer = 8192;  // the loaders' read size

std::uint64_t rotate(std::uint64_t value, unsigned bits) {
  return (value << bits) | (value >> (64 - bits));
}

// The finalizer of splitmix64: every input bit reaches every output bit.
std::uint64_t avalanche(std::uint64_t value) {
  value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
  value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
  return value ^ (value >> 31);
}

std::uint64_t load_word(const char* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

}  // namespace

void Hasher::mix(std::uint64_t word) {
  _high = rotate((_high ^ word) * 0x87c37b91114253d5ULL, 31);
  _low = rotate((_low + word) * 0x4cf5ad432745937fULL, 29) ^ _high;
}

void Hasher::add(const char* bytes, std::size_t size) {
  _length += size;
  if (_tail_size != 0) {
    const std::size_t taken = std::min(size, sizeof _tail - _tail_size);
    std::memcpy(_tail + _tail_size, bytes, taken);
    _tail_size += taken;
    bytes += taken;
    size -= taken;
    if (_tail_size < sizeof _tail) return;
    mix(load_word(_tail));
    _tail_size = 0;
  }
  for (; size >= 8; bytes += 8, size -= 8) mix(load_word(bytes));
  std::memcpy(_tail, bytes, size);
  _tail_size = size;
}

void Hasher::add_number(std::uint64_t value) {
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  add(bytes, sizeof bytes);
}

Digest Hasher::digest() const {
  Hasher last = *this;
  char tail[8] = {};
  std::memcpy(tail, _tail, _tail_size);
  last.mix(load_word(tail) ^ (_length << 3));
  last.mix(_length);
  return Digest{avalanche(last._high), avalanche(last._low ^ last._high)};
}

bool add_file(Hasher& hasher, const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    hasher.add_number(0);  // no file
    return true;
  }
  auto opened = file_read::open_regular(path);
  if (!opened) return false;
  const int fd = *opened;
  hasher.add_number(1);
  char buffer[kReadBuffer];
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    hasher.add(buffer, static_cast<std::size_t>(n));
    total += static_cast<std::uint64_t>(n);
  }
  ::close(fd);
  hasher.add_number(total);
  return true;
}

Digest of_bytes(const char* bytes, std::size_t size) {
  Hasher hasher;
  hasher.add(bytes, size);
  return hasher.digest();
}

}  // namespace content_hash
