// The pinyin engine record: toneless keys -> candidate words and characters, the
// abbreviation and mixed indexes, the key sets the queries test, the syllable table with its
// u/v rules, and the per-character tables behind the list orders. Built once per session.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "data.h"
#include "pinyin_rank.h"
#include "pinyin_segment.h"

namespace pinyin {

// Key -> words. Keys are kept sorted so that a prefix scan is a lower_bound walk, and
// std::less<> lets a typed std::string_view key look a list up without a copy.
using WordIndex = std::map<std::string, std::vector<std::string>, std::less<>>;

using TextSet = std::unordered_set<std::string>;

// A character paired with one of its toneless readings.
struct CharReading {
  char32_t ch = 0;
  std::string reading;
  bool operator==(const CharReading&) const = default;
};
struct CharReadingHash {
  std::size_t operator()(const CharReading& r) const {
    return std::hash<std::string>{}(r.reading) * 31 + r.ch;
  }
};

struct PinyinEngine {
  // Toneless key -> words and single characters in main-list order, plus the u-spelled alias
  // keys ("lue" for "lve") whose lists are copies. A list may hold a word twice.
  WordIndex main_index;
  // Initials key ("nh") -> words, no repeats, in short-list order.
  WordIndex abbrev_index;
  // Mixed key, one syllable whole and the others by initial ("nih", "nhao") -> words.
  WordIndex mixed_index;
  TextSet phrase_keys;     // the key of every phrase, plus u-spelled aliases
  TextSet alt_keys;        // default-reading keys admitted for phrases and extra words
  TextSet real_words;      // every phrase and every word with per-character alternatives
  TextSet real_word_keys;  // main keys whose list holds a real word
  TextSet corpus_words;    // empty until the session installs the words of its bigram table
  std::unordered_map<std::string, std::uint32_t> corpus_freq;
  std::unordered_map<std::string, std::string> word_pack;
  TextSet user_promoted;  // learned words; empty after the build
  CharRanks char_ranks;   // every character of a main-index word
  std::unordered_map<char32_t, std::string> default_readings;  // toneless
  // How many phrase characters are read each way: (长, "chang") counts 长城, 长江, ...
  std::unordered_map<CharReading, std::uint32_t, CharReadingHash> reading_counts;
  std::vector<std::string> syllable_list;  // syllable order, then the appended u-forms
  SyllableTable syllables_by_letter;
  // (u-form, v-form) for each syllable with v whose all-u spelling is no syllable: (lue, lve).
  std::vector<std::pair<std::string, std::string>> uv_rules;

  // Builds every index from the record; keeps no reference into it. Never fails.
  static PinyinEngine build(const data::CorrectorData& record);

  // text_rank_from over char_ranks.
  std::int64_t text_rank(std::string_view text) const;
  // Whether `entry` is a single character whose reading `key` is neither its default nor
  // used by at least five phrase characters (行 under "hang" with few phrases read so).
  bool rare_reading(std::string_view entry, std::string_view key) const;
  // The sort keys of a word without the class (the short-list order uses no more).
  ListRank list_rank(std::string_view word) const;
  // Main-list order of the list under `key`: common readings first, then corpus frequency,
  // text rank, byte length, bytes.
  void sort_main_list(std::string_view key, std::vector<std::string>& list) const;
};

// The reading without its ASCII digits: "zho1ng" -> "zhong"; every other byte stays.
std::string toneless(std::string_view reading);
// The toneless readings of a word concatenated: {"ni3", "ha3o"} -> "nihao".
std::string toneless_key(const std::vector<std::string>& readings);
// The first letter of each syllable: [ni hao] -> "nh".
std::string initials_of(const Segmentation& segmentation);
// For 2 or 3 syllables, each syllable whole with the others by initial: [xi an] -> xia, xan.
// Forms shorter than 2 or not shorter than the key are left out; empty for other counts.
std::vector<std::string> mixed_forms(std::string_view key, const Segmentation& segmentation);
// First letter -> the syllables in list order, each bucket stably sorted longer first.
SyllableTable build_syllable_index(const std::vector<std::string>& syllables);

}  // namespace pinyin
