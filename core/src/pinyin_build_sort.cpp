// Byte-order sorting by eight-byte prefixes, and an LSD radix sort of 64-bit numbers.
#include "pinyin_build_sort.h"

#include <algorithm>
#include <utility>

namespace pinyin {
namespace {

// The first eight bytes of the text as a big-endian number, zero-padded: numbers in this order
// are texts in byte order, except that equal numbers need the whole texts compared.
std::uint64_t prefix_of(std::string_view text) {
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    prefix = (prefix << 8) | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
  }
  return prefix;
}

}  // namespace

void sort_by_bytes(std::vector<std::uint32_t>& ids, const std::vector<std::string_view>& texts) {
  std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed;
  keyed.reserve(ids.size());
  for (const std::uint32_t id : ids) keyed.emplace_back(prefix_of(texts[id]), id);
  std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return texts[a.second] < texts[b.second];
  });
  for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = keyed[i].second;
}

void radix_sort(std::vector<std::uint64_t>& values) {
  constexpr unsigned kDigitBits = 11;
  constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
  std::uint64_t largest = 0;
  for (const std::uint64_t value : values) largest |= value;
  std::vector<std::uint64_t> scratch(values.size());
  std::vector<std::size_t> starts(kBuckets);
  // Only the digits some number uses: pairs of 20-bit numbers take four passes, not six.
  for (unsigned shift = 0; shift < 64 && (largest >> shift) != 0; shift += kDigitBits) {
    std::fill(starts.begin(), starts.end(), 0);
    for (const std::uint64_t value : values) ++starts[(value >> shift) & (kBuckets - 1)];
    std::size_t total = 0;
    for (std::size_t& start : starts) total += std::exchange(start, total);
    for (const std::uint64_t value : values) {
      scratch[starts[(value >> shift) & (kBuckets - 1)]++] = value;
    }
    values.swap(scratch);
  }
}

}  // namespace pinyin
