// Ranks behind every pinyin list order: one signed 64-bit rank per character (common
// characters first, then by corpus weight, then by phrase use), the rank of a text as the
// saturating sum of its characters' ranks, and the sort keys that order index lists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data.h"
#include "sorted_map.h"
#include "utf8.h"

namespace pinyin {

using CharRanks = flat::SortedMap<std::int64_t>;

// Built-in common characters; a character's rank is its byte offset here (0 for 的).
inline constexpr std::string_view kCommonChars =
    "的一是不了在人有我他这个们中来上大为和国地到以说时要就出会可也你对生能而子那得于着下自之年过发"
    "后作里用道行所然家种事成方多经么去法学如都同现当没动面起看定天分还进好小部其些主样理心她本前开"
    "但"
    "因只从想日者意无力待明已又很更最太再才却且并或与及向由被让使将把等则二三四五六七八九十百千万亿"
    "零"
    "两谁哪怎什几每各别吧吗呢啊呀哦爱恨喜欢哭笑话见记忘白楚帮活高低快慢新旧坏少早晚真假错美丑胖瘦男"
    "女"
    "老左右旁边外东西南北书笔纸字画歌舞花草树木山水火土石空风雨雪云星月阳光春夏秋冬晨午夜";

// Rank of a character that a rank map does not hold: a quarter of the signed 64-bit range, so
// that a text with an unknown character sorts after every text made of known ones.
inline constexpr std::int64_t kUnknownCharRank = (std::int64_t{1} << 61) - 1;

// Per-character inputs of the char rank, computed once from the dictionary record: arrays by
// code point up to the largest character met, which the build fills from a million characters
// faster than hash maps.
struct RankInputs {
  // Character -> occurrences in phrase words, 0 for none; saturates at 2^32 - 1.
  std::vector<std::uint32_t> phrase_counts;
  // Character -> sum of the corpus frequencies of the words holding it, once per occurrence;
  // saturates at 2^32 - 1. A word of frequency 0 still gives its characters a weight.
  std::vector<std::uint32_t> corpus_weights;
  std::vector<bool> has_weight;
  std::uint32_t largest_count = 0;
  std::uint64_t largest_weight = 0;

  std::optional<std::uint32_t> weight_of(char32_t c) const {
    if (c >= has_weight.size() || !has_weight[c]) return std::nullopt;
    return corpus_weights[c];
  }
  std::optional<std::uint32_t> count_of(char32_t c) const {
    if (c >= phrase_counts.size() || phrase_counts[c] == 0) return std::nullopt;
    return phrase_counts[c];
  }
};

RankInputs rank_inputs(const data::CorrectorData& record);

// Lower ranks come first: 0..696 for the common characters, 4096 and above for the rest.
std::int64_t char_rank(char32_t c, const RankInputs& inputs);
// Sum of char_rank over the text's characters; 0 for the empty text.
std::int64_t text_rank(std::string_view text, const RankInputs& inputs);
// Sum of the mapped ranks; a character missing from `ranks` adds kUnknownCharRank.
std::int64_t text_rank_from(const CharRanks& ranks, std::string_view text);

// The place word_order gives a word it does not rank.
inline constexpr std::uint32_t kNoOrder = UINT32_MAX;

// Addition that sticks at the int64 limits instead of overflowing (five unknown characters
// already pass 2^63).
std::int64_t saturating_add(std::int64_t a, std::int64_t b);

// Calls f(c) for each character of `text` (ill-formed bytes decode as U+FFFD).
template <class F>
void for_each_char(std::string_view text, F&& f) {
  for (std::size_t pos = 0; pos < text.size();) f(utf8::decode(text, pos));
}

// Sort keys of one entry of an index list, most significant first; byte length and then the
// bytes break every remaining tie, so the order never depends on hash-map iteration.
struct ListRank {
  bool rare = false;  // a single character read here in an uncommon way goes last
  bool has_freq = false;
  std::uint32_t freq = 0;  // higher first
  std::int64_t text_rank = 0;
  // A word of the session's bigram table; compared after freq, before text_rank (last here so
  // that brace lists of the four keys above still read as before).
  bool corpus_word = false;
};

// Whether entry a (ranked ra) comes before entry b: by the rank keys, then byte length, then
// bytes (compared unsigned).
bool ranked_before(const ListRank& ra, std::string_view a, const ListRank& rb, std::string_view b);

// Sorts `list` stably by `ranks` (ranks[i] belongs to list[i]), then byte length, then bytes.
void sort_by_list_rank(std::vector<std::string>& list, const std::vector<ListRank>& ranks);

// Sorts word ids in short-list order, by `order` from PinyinEngine::word_order.
void sort_ids_short(std::uint32_t* ids, std::size_t count, const std::vector<std::uint32_t>& order);

// Syllable order: longer first, then bytes ascending ("zhuang" before "zhang", "an" before "ba").
bool syllable_before(const std::string& a, const std::string& b);

}  // namespace pinyin
