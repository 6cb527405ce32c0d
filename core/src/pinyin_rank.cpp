// Char and text ranks, the rare-reading class, and the list orders of the pinyin engine.
// Sorting decorates each entry with its keys once, so a list of n words costs n rank sums,
// not n log n of them.
#include <algorithm>
#include <future>
#include <limits>
#include <numeric>

#include "background.h"
#include "pinyin.h"
#include "pinyin_scratch.h"

namespace pinyin {
namespace {

// Reading counts and corpus weights stick at the top instead of wrapping: a character of
// many frequent words would otherwise wrap past 2^32 and rank as if it were rare.
std::uint32_t saturating_add32(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t sum = a + b;
  return sum < a ? std::numeric_limits<std::uint32_t>::max() : sum;
}

// Character -> byte offset in kCommonChars.
const std::unordered_map<char32_t, std::int64_t>& common_offsets() {
  static const auto offsets = [] {
    std::unordered_map<char32_t, std::int64_t> map;
    for (std::size_t pos = 0; pos < kCommonChars.size();) {
      const auto offset = static_cast<std::int64_t>(pos);
      map.emplace(utf8::decode(kCommonChars, pos), offset);
    }
    return map;
  }();
  return offsets;
}

}  // namespace

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<std::int64_t>::max()
               : std::numeric_limits<std::int64_t>::min();
}

RankInputs rank_inputs(const data::CorrectorData& record) {
  constexpr char32_t kCodePoints = 0x110000;  // what decoding gives: scalar values and U+FFFD
  // The arrays grow to the largest character met instead of spanning every code point: most
  // of 9 MB of zeros would never be read.
  RankInputs in;
  for (const auto& [word, readings] : record.phrase_readings) {
    for_each_char(word, [&](char32_t c) {
      if (c >= kCodePoints) return;
      if (c >= in.phrase_counts.size()) in.phrase_counts.resize(std::size_t{c} + 1);
      auto& count = in.phrase_counts[c];
      count = saturating_add32(count, 1u);
      in.largest_count = std::max(in.largest_count, count);
    });
  }
  const data::WordFreq& corpus = record.corpus_freq;
  for (std::uint32_t id = 0; id < corpus.size(); ++id) {
    const std::uint32_t freq = corpus.freqs[id];
    for_each_char(corpus.words.word(id), [&](char32_t c) {
      if (c >= kCodePoints) return;
      if (c >= in.corpus_weights.size()) {
        in.corpus_weights.resize(std::size_t{c} + 1);
        in.has_weight.resize(std::size_t{c} + 1);
      }
      auto& weight = in.corpus_weights[c];
      weight = saturating_add32(weight, freq);
      in.has_weight[c] = true;
      in.largest_weight = std::max<std::uint64_t>(in.largest_weight, weight);
    });
  }
  return in;
}

std::int64_t char_rank(char32_t c, const RankInputs& in) {
  const auto& common = common_offsets();
  if (const auto it = common.find(c); it != common.end()) return it->second;
  const std::uint64_t base = 4096 + in.largest_weight;
  if (const auto weight = in.weight_of(c)) return static_cast<std::int64_t>(base - *weight);
  if (const auto count = in.count_of(c)) {
    return static_cast<std::int64_t>(base + (in.largest_count - *count));
  }
  return static_cast<std::int64_t>(base + in.largest_count);
}

std::int64_t text_rank(std::string_view text, const RankInputs& in) {
  std::int64_t sum = 0;
  for_each_char(text, [&](char32_t c) { sum = saturating_add(sum, char_rank(c, in)); });
  return sum;
}

std::int64_t text_rank_from(const CharRanks& ranks, std::string_view text) {
  std::int64_t sum = 0;
  for_each_char(text, [&](char32_t c) {
    const std::int64_t* rank = ranks.find(c);
    sum = saturating_add(sum, rank == nullptr ? kUnknownCharRank : *rank);
  });
  return sum;
}

bool ranked_before(const ListRank& ra, std::string_view a, const ListRank& rb, std::string_view b) {
  if (ra.rare != rb.rare) return !ra.rare;
  if (ra.has_freq != rb.has_freq) return ra.has_freq;
  if (ra.freq != rb.freq) return ra.freq > rb.freq;
  if (ra.corpus_word != rb.corpus_word) return ra.corpus_word;
  if (ra.text_rank != rb.text_rank) return ra.text_rank < rb.text_rank;
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;  // char_traits<char> compares bytes as unsigned
}

void sort_by_list_rank(std::vector<std::string>& list, const std::vector<ListRank>& ranks) {
  std::vector<std::size_t> order(list.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) {
    return ranked_before(ranks[i], list[i], ranks[j], list[j]);
  });
  std::vector<std::string> sorted;
  sorted.reserve(list.size());
  for (std::size_t i : order) sorted.push_back(std::move(list[i]));
  list = std::move(sorted);
}

bool syllable_before(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() > b.size();
  return a < b;
}

std::int64_t PinyinEngine::text_rank(std::string_view text) const {
  return text_rank_from(tables->char_ranks, text);
}

bool PinyinEngine::rare_reading(std::string_view entry, std::string_view key) const {
  if (entry.empty()) return false;
  std::size_t pos = 0;
  const char32_t c = utf8::decode(entry, pos);
  if (pos != entry.size()) return false;
  if (tables->default_reading_of(c) == key) return false;
  return tables->reading_count(c, key).value_or(0) < 5;
}

ListRank PinyinEngine::list_rank(std::string_view word) const {
  if (const auto id = tables->words.find(word)) return list_rank_of(*id);
  ListRank rank;
  rank.text_rank = text_rank(word);
  return rank;
}

ListRank PinyinEngine::list_rank_of(std::uint32_t id) const {
  ListRank rank;
  const std::uint8_t marks = tables->word_marks[id];
  rank.has_freq = (marks & kHasFreq) != 0;
  rank.freq = tables->word_freq[id];
  rank.corpus_word = tables->corpus_word_count != 0 && (marks & kCorpusWord) != 0;
  rank.text_rank = text_rank(tables->words.word(id));
  return rank;
}

namespace {

// A word's list rank as numbers compared in turn, most significant first, ranked_before's
// order: two words tied on all of them differ in their bytes.
struct PackedRank {
  // Rare, then without a frequency, then the frequency downwards, then not a corpus word.
  std::uint64_t high = 0;
  std::uint64_t low = 0;  // the text rank, moved to compare unsigned
  std::uint32_t size = 0;
  std::uint32_t id = 0;
};

PackedRank packed_rank(const ListRank& rank, std::uint32_t id, std::size_t size) {
  PackedRank packed;
  packed.high = (std::uint64_t{rank.rare} << 63) | (std::uint64_t{!rank.has_freq} << 62) |
                (std::uint64_t{UINT32_MAX - rank.freq} << 30) |
                (std::uint64_t{!rank.corpus_word} << 29);
  packed.low = static_cast<std::uint64_t>(rank.text_rank) ^ (std::uint64_t{1} << 63);
  packed.size = static_cast<std::uint32_t>(std::min<std::size_t>(size, UINT32_MAX));
  packed.id = id;
  return packed;
}

}  // namespace

std::vector<std::uint32_t> PinyinEngine::word_order(const std::vector<bool>& used) const {
  const word_pool::WordPool& words = tables->words;
  const auto before = [&](const PackedRank& a, const PackedRank& b) {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    if (a.size != b.size) return a.size < b.size;
    return words.word(a.id) < words.word(b.id);
  };
  // Runs of ids are ranked and sorted on threads of their own, then merged: any two different
  // words have an order, so the merged runs are the one sorted list.
  constexpr std::uint32_t kRuns = 3;
  const auto count = static_cast<std::uint32_t>(used.size());
  const std::uint32_t per_run = count / kRuns + 1;
  const auto ranked_run = [&](std::uint32_t begin) {
    const std::uint32_t end = std::min(begin + per_run, count);
    ScratchVector<PackedRank> ranked;
    ranked.reserve(end - begin);
    for (std::uint32_t id = begin; id < end; ++id) {
      if (used[id]) ranked.push_back(packed_rank(list_rank_of(id), id, words.word(id).size()));
    }
    std::sort(ranked.begin(), ranked.end(), before);
    return ranked;
  };
  std::vector<std::future<ScratchVector<PackedRank>>> later_runs;
  for (std::uint32_t begin = per_run; begin < count; begin += per_run) {
    later_runs.push_back(background::start(ranked_run, begin));
  }
  std::vector<ScratchVector<PackedRank>> runs;
  runs.push_back(ranked_run(0));
  for (auto& run : later_runs) runs.push_back(run.get());
  std::vector<std::size_t> next(runs.size());
  std::vector<std::uint32_t> order(used.size(), kNoOrder);
  for (std::uint32_t at = 0;; ++at) {
    const PackedRank* first = nullptr;
    std::size_t first_run = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
      if (next[r] < runs[r].size() && (first == nullptr || before(runs[r][next[r]], *first))) {
        first = &runs[r][next[r]];
        first_run = r;
      }
    }
    if (first == nullptr) break;
    order[first->id] = at;
    ++next[first_run];
  }
  return order;
}

void PinyinEngine::sort_ids_main(std::string_view key, std::uint32_t* ids, std::size_t count,
                                 const std::vector<std::uint32_t>& order) const {
  if (count < 2) return;
  const std::string reading_key = canonical_key(key);
  std::vector<std::uint64_t> sorted(count);
  for (std::size_t i = 0; i < count; ++i) {
    const bool rare = rare_reading(tables->words.word(ids[i]), reading_key);
    sorted[i] = (std::uint64_t{rare} << 63) | (std::uint64_t{order[ids[i]]} << 32) | ids[i];
  }
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t i = 0; i < count; ++i) ids[i] = static_cast<std::uint32_t>(sorted[i]);
}

void sort_ids_short(std::uint32_t* ids, std::size_t count,
                    const std::vector<std::uint32_t>& order) {
  std::sort(ids, ids + count,
            [&](std::uint32_t a, std::uint32_t b) { return order[a] < order[b]; });
}

void PinyinEngine::sort_main_list(std::string_view key, std::vector<std::string>& list) const {
  if (list.size() < 2) return;  // most keys hold one word: nothing to rank
  const std::string reading_key = canonical_key(key);
  std::vector<ListRank> ranks;
  ranks.reserve(list.size());
  for (const std::string& word : list) {
    ranks.push_back(list_rank(word));
    ranks.back().rare = rare_reading(word, reading_key);
  }
  sort_by_list_rank(list, ranks);
}

}  // namespace pinyin
