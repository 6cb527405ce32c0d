// Breadth-first syllable splitting over byte positions: a split that reaches a position first
// keeps its place ahead of later arrivals, which is what makes [fan gan] the first split of
// "fangan" even though fang is tried before fan.
#include "pinyin_segment.h"

#include <algorithm>
#include <array>

#include "text.h"

namespace pinyin {
namespace {

// Partial splits extended from any one position. Without a cap, "xianxianxian" (xian or xi an
// at each third) would double its splits with every syllable.
constexpr std::size_t kExtendedPerPosition = 2;

// How a split reached a position: split number `rank` of position `from`, then `syllable`.
// Splits are kept as these back links, not as copies: copying every split at every position
// made a learned word of 10,000 characters cost gigabytes.
struct Arrival {
  std::size_t from = 0;
  std::size_t rank = 0;
  std::string_view syllable;
};

// The splits that reached one position, in arrival order. Only the first ones are ever
// extended, so only they are kept, with the count of all.
struct Arrivals {
  std::array<Arrival, kExtendedPerPosition> first;
  std::size_t count = 0;
};

// The split that `last` ends, read back from the end along the back links.
Segmentation trace_back(const std::vector<Arrivals>& reached, Arrival last) {
  Segmentation split;
  for (;;) {
    split.push_back(last.syllable);
    if (last.from == 0) break;
    last = reached[last.from].first[last.rank];
  }
  std::reverse(split.begin(), split.end());
  return split;
}

}  // namespace

std::vector<Segmentation> segment_syllables(std::string_view key, const SyllableTable& table) {
  if (key.empty()) return {Segmentation{}};
  if (!text::is_ascii(key)) return {};

  const std::size_t n = key.size();
  std::vector<Arrivals> reached(n + 1);
  reached[0].count = 1;         // the empty split
  std::vector<Arrival> at_end;  // every split of the whole key, in arrival order
  for (std::size_t j = 0; j < n; ++j) {
    if (reached[j].count == 0) continue;
    const auto bucket = table.find(key[j]);
    if (bucket == table.end()) continue;
    const std::size_t sources = std::min(reached[j].count, kExtendedPerPosition);
    for (const std::string& syllable : bucket->second) {
      // Most syllables of the bucket differ in their second letter: tested before the rest.
      if (syllable.empty() || syllable.size() > n - j ||
          (syllable.size() > 1 && syllable[1] != key[j + 1]) ||
          key.compare(j, syllable.size(), syllable) != 0) {
        continue;
      }
      const std::size_t e = j + syllable.size();
      Arrivals& arrivals = reached[e];
      // A position reached before takes only one more split: the best one of j.
      const std::size_t take = arrivals.count == 0 ? sources : 1;
      for (std::size_t rank = 0; rank < take; ++rank) {
        const Arrival arrival{j, rank, syllable};
        if (arrivals.count < kExtendedPerPosition) arrivals.first[arrivals.count] = arrival;
        ++arrivals.count;
        if (e == n) at_end.push_back(arrival);
      }
    }
  }
  std::vector<Segmentation> splits;
  splits.reserve(at_end.size());
  for (const Arrival& last : at_end) splits.push_back(trace_back(reached, last));
  return splits;
}

}  // namespace pinyin
