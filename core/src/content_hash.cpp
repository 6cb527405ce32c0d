// The content hash: whole 32-byte blocks go straight into the lanes; the bytes of a block split
// between two calls wait in a tail. The digest folds in the length and a final avalanche.
#include "content_hash.h"

#include <errno.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "file_read.h"

namespace content_hash {
namespace {

constexpr std::size_t kReadBuffer = 8192;  // the loaders' read size
constexpr std::uint64_t kPrime1 = 0x9e3779b185ebca87ULL;
constexpr std::uint64_t kPrime2 = 0xc2b2ae3d27d4eb4fULL;

std::uint64_t rotate(std::uint64_t value, unsigned bits) {
  return (value << bits) | (value >> (64 - bits));
}

// The finalizer of splitmix64: every input bit reaches every output bit.
std::uint64_t avalanche(std::uint64_t value) {
  value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
  value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
  return value ^ (value >> 31);
}

std::int64_t nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// The marks that say what follows for one file in a hash.
constexpr std::uint64_t kNoFile = 0;
constexpr std::uint64_t kBytes = 1;
constexpr std::uint64_t kStamp = 2;

std::uint64_t load_word(const char* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

}  // namespace

void Hasher::mix(const char* block) {
  for (std::size_t lane = 0; lane < 4; ++lane) {
    _lanes[lane] = rotate(_lanes[lane] + load_word(block + 8 * lane) * kPrime2, 31) * kPrime1;
  }
}

void Hasher::add(const char* bytes, std::size_t size) {
  _length += size;
  if (_tail_size != 0) {
    const std::size_t taken = std::min(size, kBlock - _tail_size);
    std::memcpy(_tail + _tail_size, bytes, taken);
    _tail_size += taken;
    bytes += taken;
    size -= taken;
    if (_tail_size < kBlock) return;
    mix(_tail);
    _tail_size = 0;
  }
  for (; size >= kBlock; bytes += kBlock, size -= kBlock) mix(bytes);
  std::memcpy(_tail, bytes, size);
  _tail_size = size;
}

void Hasher::add_number(std::uint64_t value) {
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  add(bytes, sizeof bytes);
}

Digest Hasher::digest() const {
  // The last bytes padded with zeros into a block of their own; the length tells the padding
  // apart from real zeros.
  Hasher last = *this;
  char tail[kBlock] = {};
  std::memcpy(tail, _tail, _tail_size);
  last.mix(tail);
  const std::uint64_t* v = last._lanes;
  const std::uint64_t high =
      rotate(v[0], 1) + rotate(v[1], 7) + rotate(v[2], 12) + rotate(v[3], 18) + _length;
  const std::uint64_t low = (v[0] * kPrime1 + v[1]) ^ rotate(v[2] * kPrime2 + v[3], 27) ^ ~_length;
  return Digest{avalanche(high), avalanche(low ^ avalanche(high))};
}

bool add_file(Hasher& hasher, const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    hasher.add_number(kNoFile);
    return true;
  }
  auto opened = file_read::open_regular(path);
  if (!opened) return false;
  const int fd = *opened;
  hasher.add_number(kBytes);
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

bool settled(const file_stamp::FileStamp& stamp, std::int64_t taken_ns) {
  if (!stamp.exists) return true;
  const std::int64_t latest = std::max(stamp.modified_ns, stamp.changed_ns);
  return latest <= taken_ns - kSettleSeconds * 1'000'000'000;
}

std::int64_t wall_clock_ns() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return nanoseconds(now);
}

bool add_file_or_stamp(Hasher& hasher, const std::string& path) {
  const Hasher before = hasher;
  if (add_file(hasher, path)) return true;
  // Whatever part of the file was read goes; the stamp alone stands for it.
  hasher = before;
  const file_stamp::FileStamp stamp = file_stamp::stamp_of(path);
  hasher.add_number(kStamp);
  for (const std::uint64_t field :
       {std::uint64_t{stamp.exists}, std::uint64_t{stamp.readable}, stamp.device, stamp.inode,
        std::uint64_t{stamp.mode}, std::uint64_t{stamp.owner}, std::uint64_t{stamp.group},
        static_cast<std::uint64_t>(stamp.size), static_cast<std::uint64_t>(stamp.modified_ns),
        static_cast<std::uint64_t>(stamp.changed_ns)}) {
    hasher.add_number(field);
  }
  return false;
}

Digest of_bytes(const char* bytes, std::size_t size) {
  Hasher hasher;
  hasher.add(bytes, size);
  return hasher.digest();
}

}  // namespace content_hash
