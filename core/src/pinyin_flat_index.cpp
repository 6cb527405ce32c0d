// Lookups in the flat word index and its appending.
#include "pinyin_flat_index.h"

#include <cstdlib>
#include <limits>

#include "image_checks.h"

namespace pinyin {

// Keeps every key before low ordered below text and every key from high on not. With keys "a",
// "b", "d" and text "c": mid 1 moves low to 2, mid 2 moves high to 2, and 2 is returned.
std::size_t FlatIndex::lower_bound(std::string_view text) const {
  std::size_t low = 0;
  std::size_t high = size();
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (key(mid) < text) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

std::optional<std::size_t> FlatIndex::find(std::string_view wanted) const {
  const std::size_t at = lower_bound(wanted);
  // Only the first key not below the wanted text can equal it. An empty index gives position 0,
  // which equals size() and finds nothing.
  if (at == size() || key(at) != wanted) return std::nullopt;
  return at;
}

void FlatIndex::append(std::string_view key, const std::vector<std::uint32_t>& ids) {
  constexpr std::size_t kMax = std::numeric_limits<std::uint32_t>::max();
  // Ends are stored as 32-bit offsets, so an append whose end would pass that range stops the
  // program rather than wrap.
  if (key_bytes.size() + key.size() > kMax || word_ids.size() + ids.size() > kMax) std::abort();
  std::vector<char>& bytes = key_bytes.edit();
  bytes.insert(bytes.end(), key.begin(), key.end());
  // The running byte total is key i's end, and key(i) reads from the previous end up to it.
  key_ends.edit().push_back(static_cast<std::uint32_t>(bytes.size()));
  std::vector<std::uint32_t>& all_ids = word_ids.edit();
  all_ids.insert(all_ids.end(), ids.begin(), ids.end());
  list_ends.edit().push_back(static_cast<std::uint32_t>(all_ids.size()));
}

void FlatIndex::reserve(std::size_t keys, std::size_t key_byte_count, std::size_t ids) {
  key_bytes.edit().reserve(key_byte_count);
  key_ends.edit().reserve(keys);
  list_ends.edit().reserve(keys);
  word_ids.edit().reserve(ids);
}

void FlatIndex::write_image(image_io::Writer& out) const {
  out.array(key_bytes);
  out.array(key_ends);
  out.array(list_ends);
  out.array(word_ids);
}

std::optional<FlatIndex> FlatIndex::read_image(image_io::Reader& in, std::size_t word_count) {
  FlatIndex index;
  index.key_bytes = in.text();
  index.key_ends = in.array<std::uint32_t>();
  index.list_ends = in.array<std::uint32_t>();
  index.word_ids = in.array<std::uint32_t>();
  // Equal counts of key ends and list ends pair each key with one run of ids. The other checks
  // keep key(), ids_begin() and the pool lookups inside their arrays.
  if (!in.ok() || index.list_ends.size() != index.key_ends.size() ||
      !image_checks::ends_fit(index.key_ends, index.key_bytes.size()) ||
      !image_checks::ends_fit(index.list_ends, index.word_ids.size()) ||
      !image_checks::ids_below(index.word_ids, word_count)) {
    in.refuse();
    return std::nullopt;
  }
  return index;
}

}  // namespace pinyin
