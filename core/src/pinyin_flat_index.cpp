// Lookups in the flat word index and its appending.
#include "pinyin_flat_index.h"

#include <cstdlib>
#include <limits>

namespace pinyin {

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
  if (at == size() || key(at) != wanted) return std::nullopt;
  return at;
}

void FlatIndex::append(std::string_view key, const std::vector<std::uint32_t>& ids) {
  constexpr std::size_t kMax = std::numeric_limits<std::uint32_t>::max();
  if (key_bytes.size() + key.size() > kMax || word_ids.size() + ids.size() > kMax) std::abort();
  std::vector<char>& bytes = key_bytes.edit();
  bytes.insert(bytes.end(), key.begin(), key.end());
  key_ends.edit().push_back(static_cast<std::uint32_t>(bytes.size()));
  std::vector<std::uint32_t>& all_ids = word_ids.edit();
  all_ids.insert(all_ids.end(), ids.begin(), ids.end());
  list_ends.edit().push_back(static_cast<std::uint32_t>(all_ids.size()));
}

}  // namespace pinyin
