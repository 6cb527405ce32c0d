// The length-grouped key index: binary search over fixed-width keys and in-order insertion.
#include "pinyin_key_index.h"

namespace pinyin {

std::size_t KeyLengthIndex::first_not_below(std::size_t n, std::string_view text) const {
  const std::string& group = groups[n];
  std::size_t low = 0;
  std::size_t high = group.size() / n;
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (std::string_view(group.data() + mid * n, n) < text) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low * n;
}

void KeyLengthIndex::insert(std::string_view key) {
  const std::size_t n = key.size();
  if (n == 0) return;
  if (groups.size() <= n) groups.resize(n + 1);
  const std::size_t at = first_not_below(n, key);
  std::string& group = groups[n];
  if (at < group.size() && std::string_view(group.data() + at, n) == key) return;
  group.insert(at, key);
}

}  // namespace pinyin
