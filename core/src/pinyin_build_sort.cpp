// Byte-order sorting by eight-byte prefixes, and an LSD radix sort of 64-bit numbers.
#include "pinyin_build_sort.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "pinyin_scratch.h"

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

void sort_by_bytes(std::span<std::uint32_t> ids, std::span<const std::string_view> texts) {
  ScratchVector<std::pair<std::uint64_t, std::uint32_t>> keyed;
  keyed.reserve(ids.size());
  for (const std::uint32_t id : ids) keyed.emplace_back(prefix_of(texts[id]), id);
  std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return texts[a.second] < texts[b.second];
  });
  for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = keyed[i].second;
}

void radix_sort(std::span<std::uint64_t> values) {
  constexpr unsigned kDigitBits = 11;
  constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
  std::uint64_t largest = 0;
  for (const std::uint64_t value : values) largest |= value;
  ScratchVector<std::uint64_t> scratch(values.size());
  std::vector<std::size_t> starts(kBuckets);
  // Each pass writes into the other array; `in` holds the numbers after it.
  std::span<std::uint64_t> in = values;
  std::span<std::uint64_t> out = scratch;
  // Only the digits some number uses: pairs of 20-bit numbers take four passes, not six.
  for (unsigned shift = 0; shift < 64 && (largest >> shift) != 0; shift += kDigitBits) {
    std::fill(starts.begin(), starts.end(), 0);
    for (const std::uint64_t value : in) ++starts[(value >> shift) & (kBuckets - 1)];
    std::size_t total = 0;
    for (std::size_t& start : starts) total += std::exchange(start, total);
    for (const std::uint64_t value : in) out[starts[(value >> shift) & (kBuckets - 1)]++] = value;
    std::swap(in, out);
  }
  if (in.data() != values.data()) std::copy(in.begin(), in.end(), values.begin());
}

}  // namespace pinyin
