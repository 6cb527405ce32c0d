// Breadth-first syllable splitting over byte positions: a split that reaches a position first
// keeps its place ahead of later arrivals, which is what makes [fan gan] the first split of
// "fangan" even though fang is tried before fan.
#include "pinyin_segment.h"

#include <algorithm>

namespace pinyin {
namespace {

// Partial splits extended from any one position. Without a cap, "xianxianxian" (xian or xi an
// at each third) would double its splits with every syllable.
constexpr std::size_t kExtendedPerPosition = 2;

}  // namespace

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::vector<Segmentation> segment_syllables(std::string_view key, const SyllableTable& table) {
  if (key.empty()) return {Segmentation{}};
  if (!is_ascii(key)) return {};

  const std::size_t n = key.size();
  // partial[j]: the splits of key[0, j), in arrival order.
  std::vector<std::vector<Segmentation>> partial(n + 1);
  partial[0].emplace_back();
  for (std::size_t j = 0; j < n; ++j) {
    if (partial[j].empty()) continue;
    const auto bucket = table.find(key[j]);
    if (bucket == table.end()) continue;
    const std::size_t sources = std::min(partial[j].size(), kExtendedPerPosition);
    for (const std::string& syllable : bucket->second) {
      if (syllable.empty() || key.substr(j, syllable.size()) != syllable) continue;
      auto& arrivals = partial[j + syllable.size()];
      // A position reached before takes only one more split: the best one of j.
      const std::size_t take = arrivals.empty() ? sources : 1;
      for (std::size_t i = 0; i < take; ++i) {
        Segmentation extended = partial[j][i];
        extended.push_back(syllable);
        arrivals.push_back(std::move(extended));
      }
    }
  }
  return std::move(partial[n]);
}

}  // namespace pinyin
