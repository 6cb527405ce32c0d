// The pinyin engine record: toneless keys -> candidate words and characters, the
// abbreviation and mixed indexes, the key sets the queries test, the syllable table with its
// u/v rules, and the per-character tables behind the list orders. Built once; its copies
// share all that learning never changes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "data.h"
#include "flat_array.h"
#include "image_io.h"
#include "pinyin_flat_index.h"
#include "pinyin_key_index.h"
#include "pinyin_keys.h"
#include "pinyin_query.h"
#include "pinyin_rank.h"
#include "pinyin_segment.h"
#include "word_pool.h"

namespace pinyin {

// Key -> words. Keys are kept sorted so that a prefix scan is a lower_bound walk, and
// std::less<> lets a typed std::string_view key look a list up without a copy.
using WordIndex = std::map<std::string, std::vector<std::string>, std::less<>>;

using TextSet = std::unordered_set<std::string>;

// The three word indexes, for the methods that reach them.
enum class IndexName { main, abbrev, mixed };

// The three word indexes with the length indexes of the main and abbreviation keys.
template <class Index>
struct IndexSet {
  Index main;
  Index abbrev;
  Index mixed;
  KeyLengthIndex main_keys;
  KeyLengthIndex abbrev_keys;

  Index& named(IndexName which) {
    switch (which) {
      case IndexName::main:
        return main;
      case IndexName::abbrev:
        return abbrev;
      case IndexName::mixed:
        return mixed;
    }
    std::abort();
  }
  const Index& named(IndexName which) const { return const_cast<IndexSet*>(this)->named(which); }
  // The length index of main or abbrev keys; mixed keys have none and get the main one's.
  KeyLengthIndex& keys_named(IndexName which) {
    return which == IndexName::abbrev ? abbrev_keys : main_keys;
  }
  const KeyLengthIndex& keys_named(IndexName which) const {
    return which == IndexName::abbrev ? abbrev_keys : main_keys;
  }
};

// As maps: the lists a copy of the engine changed, and the form tests and tools read and write.
using WordIndexes = IndexSet<WordIndex>;
// As built, flat, their words named by id in the engine's word pool.
using BuiltIndexes = IndexSet<FlatIndex>;

// The key of reading_counts for a character and the id of one of its toneless readings.
inline std::uint64_t reading_count_key(char32_t c, std::uint32_t reading_id) {
  return (std::uint64_t{c} << 32) | reading_id;
}

// The marks of a word in PinyinTables::word_marks.
inline constexpr std::uint8_t kHasFreq = 0x01;
inline constexpr std::uint8_t kRealWord = 0x02;
inline constexpr std::uint8_t kCorpusWord = 0x04;

// What the build and the corpus install set and learning never changes.
struct PinyinTables {
  word_pool::WordSet phrase_keys;  // the key of every phrase, plus u-spelled aliases
  word_pool::WordSet alt_keys;     // default-reading keys admitted for phrases and extra words
  // Per-word facts by id in `words`: every word with a corpus frequency, every real word (a
  // phrase or a word with per-character alternatives) and every corpus word (one of the
  // session's bigram table, none until it installs one).
  word_pool::WordPool words;
  flat::Array<std::uint32_t> word_freq;  // 0 for a word without a frequency
  flat::Array<std::uint8_t> word_marks;  // kHasFreq, kRealWord, kCorpusWord
  std::size_t corpus_word_count = 0;
  // Every corpus word's frequency + 1, summed once: the whole of which a word's share is taken.
  double corpus_total = 0.0;
  // The id of each enabled pack once, and word id in `words` -> id of the pack it came from.
  word_pool::WordPool pack_ids;
  flat::SortedMap<std::uint32_t> word_packs;
  CharRanks char_ranks;  // every character of a main-index word
  // The toneless readings that default_readings and reading_counts name, each once.
  word_pool::WordPool toneless_readings;
  flat::SortedMap<std::uint32_t> default_readings;  // character -> its toneless default reading
  // How many phrase characters are read each way, by reading_count_key: (长, "chang") counts
  // 长城, 长江, ...
  flat::SortedMap<std::uint32_t, std::uint64_t> reading_counts;
  std::vector<std::string> syllable_list;  // syllable order, then the appended u-forms
  SyllableTable syllables_by_letter;
  // (u-form, v-form) for each syllable with v whose all-u spelling is no syllable: (lue, lve).
  std::vector<std::pair<std::string, std::string>> uv_rules;
  // First two letters -> the syllables beginning with them, longer first: the syllable
  // measures of completions look a tail up here among a handful, not among a letter's dozens.
  std::vector<std::vector<std::string>> syllables_by_pair;
  // One bit per code point, set for each single character with a corpus frequency: the
  // candidate list asks this of every character it holds, hundreds per keystroke, where a
  // lookup in `words` would cost a few cache misses each. Made from `words`, never stored.
  std::vector<std::uint64_t> counted_chars;

  // The toneless default reading of a character, none for one without an entry.
  std::optional<std::string_view> default_reading_of(char32_t c) const {
    const std::uint32_t* id = default_readings.find(c);
    if (id == nullptr) return std::nullopt;
    return toneless_readings.word(*id);
  }
  // How many phrase characters read `c` as the toneless `reading`; none for no such pair.
  std::optional<std::uint32_t> reading_count(char32_t c, std::string_view reading) const {
    const auto id = toneless_readings.find(reading);
    const std::uint32_t* count = id ? reading_counts.find(reading_count_key(c, *id)) : nullptr;
    if (count == nullptr) return std::nullopt;
    return *count;
  }
  // The marks of a word, 0 for one not in `words`.
  std::uint8_t marks_of(std::string_view word) const;
  // The corpus frequency, none for a word without one.
  std::optional<std::uint32_t> freq_of(std::string_view word) const;
  // Whether the character has a corpus frequency of its own; none has when no character has.
  bool is_counted_char(char32_t c) const {
    return c / 64 < counted_chars.size() && ((counted_chars[c / 64] >> (c % 64)) & 1) != 0;
  }
  bool has_counted_chars() const { return !counted_chars.empty(); }
  bool is_real_word(std::string_view word) const { return (marks_of(word) & kRealWord) != 0; }
  bool is_corpus_word(std::string_view word) const {
    return corpus_word_count != 0 && (marks_of(word) & kCorpusWord) != 0;
  }
  // Adds `marks` to the word's, taking the word into `words` when new; returns its id.
  std::uint32_t mark(std::string_view word, std::uint8_t marks);
  // Gives back the room the word arrays grew into while words were added.
  void release_room();
  // Fills syllables_by_letter and syllables_by_pair from syllable_list.
  void index_syllables();
  // Fills counted_chars from the words and their marks.
  void index_counted_chars();

  void write_image(image_io::Writer& out) const;
  // Refuses per-word arrays not one per word, pack, reading and count entries naming ids
  // outside their pools, and syllables that are not two letters a to z or more.
  static std::optional<PinyinTables> read_image(image_io::Reader& in);
};

struct PinyinEngine {
  // Toneless key -> words and single characters in main-list order, plus the u-spelled alias
  // keys ("lue" for "lve") whose lists are copies; a list may hold a word twice. Initials key
  // ("nh") -> words, no repeats, in short-list order. Mixed key, one syllable whole and the
  // others by initial ("nih", "nhao") -> words. Built once and shared read-only by every copy
  // of the engine: a session clone costs no index.
  std::shared_ptr<const BuiltIndexes> built_indexes = std::make_shared<BuiltIndexes>();
  // What this copy changed: every list it reordered, copied whole on its first change, and in
  // the length indexes only the keys that the built indexes lack.
  WordIndexes changed_indexes;
  // The key sets, ranks, readings and syllable tables: set by the build and the corpus install,
  // never by learning, so every copy of the engine reads one.
  std::shared_ptr<const PinyinTables> tables = std::make_shared<PinyinTables>();
  TextSet user_promoted;  // learned words; empty after the build
  // Set anew, to a value no engine state had before, by every method that changes what the
  // engine lists or scores (the update methods, put_first, own_tables and the built indexes'
  // own copy), so that work computed from the engine stays valid while it is the same. Fields
  // written directly, bypassing those methods, leave it as it was.
  std::uint64_t revision = 0;

  // Builds every index from the record; keeps no reference into it. Never fails.
  static PinyinEngine build(const data::CorrectorData& record);
  // The same with these corpus words installed, ranked in from the start: what the build and
  // then set_corpus_word_pool give, without sorting every list a second time.
  static PinyinEngine build(const data::CorrectorData& record,
                            const word_pool::WordPool& corpus_words);

  // text_rank_from over char_ranks.
  std::int64_t text_rank(std::string_view text) const;
  // Whether `entry` is a single character whose reading `key` is neither its default nor
  // used by at least five phrase characters (行 under "hang" with few phrases read so).
  bool rare_reading(std::string_view entry, std::string_view key) const;
  // The sort keys of a word without the class (the short-list order uses no more).
  ListRank list_rank(std::string_view word) const;
  // list_rank of the word with this id in the tables' words.
  ListRank list_rank_of(std::uint32_t id) const;
  // The place of each word id that `used` marks in the short-list order (list_rank, byte length,
  // bytes), kNoOrder for the others. That order tells any two different words apart, so sorting
  // ids by these numbers sorts their words by it.
  std::vector<std::uint32_t> word_order(const std::vector<bool>& used) const;
  // Sorts word ids of the list under `key` in main-list order: common readings first, then by
  // `order` (from word_order). A u-spelled twin's list is read under its v-spelled key: under
  // "lue" every character would count as a rare reading and 绿萼 would come before 略.
  void sort_ids_main(std::string_view key, std::uint32_t* ids, std::size_t count,
                     const std::vector<std::uint32_t>& order) const;
  // Main-list order of the list under `key` (a twin's under its v-spelled key): common readings
  // first, then corpus frequency, text rank, byte length, bytes.
  void sort_main_list(std::string_view key, std::vector<std::string>& list) const;

  // The tables for writing, first copied when another engine shares them.
  PinyinTables& own_tables();

  // Index access. Queries and updates reach the indexes only through these, so that their
  // representation can change under them.
  // The list under `key`, or none; valid until the next update.
  std::optional<WordList> list_of(IndexName which, std::string_view key) const;
  // Calls f(key, list) for each key of main_index or abbrev_index (mixed keys have no
  // completions) longer than `prefix` and beginning with it, shorter first and then bytewise,
  // until f returns false.
  template <class F>
  void for_each_longer_key(IndexName which, std::string_view prefix, F&& f) const {
    const KeyLengthIndex& built_keys = built_indexes->keys_named(which);
    const KeyLengthIndex& added_keys = changed_indexes.keys_named(which);
    // "zhongguo" has a few hundred longer keys: one walk of the map range beats a tree search
    // per key. "z" has tens of thousands, of which the answer needs the first few.
    constexpr std::size_t kWalkedRange = 2048;
    if (built_keys.count_longer(prefix) + added_keys.count_longer(prefix) <= kWalkedRange) {
      for (const auto& [key, list] : longer_keys(which, prefix)) {
        if (!f(key, list)) return;
      }
      return;
    }
    built_keys.for_each_longer_merged(added_keys, prefix, [&](std::string_view key) {
      const std::optional<WordList> list = list_of(which, key);
      return !list || f(key, *list);
    });
  }
  // Whether some key of the index is `prefix` or begins with it.
  bool has_key_starting(IndexName which, std::string_view prefix) const;
  // Moves `word` to the front of the list under `key`, creating the key when it is new; the word
  // then stands there once.
  void put_first(IndexName which, std::string_view key, const std::string& word);
  // No key of main_index or abbrev_index, as this copy sees it, is longer than this.
  std::size_t longest_key(IndexName which) const;
  // How many keys the index holds, as this copy sees it.
  std::size_t key_count(IndexName which) const;
  // A copy of the whole index as this copy sees it, for tests and tools.
  WordIndex index_copy(IndexName which) const;
  // Replaces the built indexes with these lists (their length indexes are made here), for tests
  // and tools.
  void set_built_indexes(const WordIndexes& indexes);

  // Syllables and key variants of typed keys (pinyin_keys.cpp). Keys are byte strings.
  bool is_syllable(std::string_view text) const;
  // Every u-form named by uv_rules written as its v-form, rule by rule: "lue" -> "lve".
  std::string canonical_key(std::string_view key) const;
  // Keys sounding alike under southern initials and nasal finals ("zhan" -> "zan", "zhang"),
  // only main-index keys, never the key itself, at most `limit`.
  std::vector<std::string> fuzzy_keys(std::string_view key, std::size_t limit) const;
  // Main-index keys one edit away in the tail that does not split ("zhongugo" -> "zhongguo"),
  // at most six; none when the key splits whole.
  std::vector<std::string> typo_keys(std::string_view key) const;
  std::optional<SyllableSplit> split_syllable(std::string_view key) const;
  // split_syllable of a key the caller has found to be ASCII: the planners check a composition
  // once, not again at every position they cut it.
  std::optional<SyllableSplit> split_ascii_syllable(std::string_view ascii_key) const;
  // The longest syllable, u-forms included: a split reads no further into its key than this or
  // two bytes, whichever is more.
  std::size_t longest_syllable() const;
  // Syllables in the key after byte `from`, taking the longest each time; 0 for an empty tail
  // (or `from` past the end), kNoSplit when the tail does not split.
  std::size_t extra_syllables(std::string_view key, std::size_t from) const;
  // Whether a syllable longer than `text` begins with it: "zho" begins zhong, "zhong" none.
  bool begins_syllable(std::string_view text) const;
  // Where the syllable that the key ends inside begins: 0 for "zho", 2 for "daj" (da, then a j
  // begun); none for a key that splits whole, one of more than 24 bytes or not all a to z.
  std::optional<std::size_t> unfinished_syllable_start(std::string_view key) const;
  // Length of the longest syllable that is a proper prefix of the key.
  std::optional<std::size_t> longest_syllable_prefix_cut(std::string_view key) const;
  // A shorter first cut than the greedy one when the key's words all begin with a shorter
  // reading ("fangan" listing only 反感: 3 instead of 4).
  std::optional<std::size_t> ambiguous_alt_cut(std::string_view key) const;

  // The syllables beginning with the first two bytes of `text` (a to z), longer first; empty
  // for other texts.
  const std::vector<std::string>& syllables_starting(std::string_view text) const;

  // Queries for candidates (pinyin_query.cpp); limits count words.
  // Words of the longest known prefix with words, at most `max_length` bytes, the whole key
  // only when `whole_allowed`.
  std::optional<PrefixResult> prefix_search(std::string_view key, std::size_t limit,
                                            bool whole_allowed,
                                            std::size_t max_length = kNoLengthBound) const;
  // The exact words (single characters and dictionary or learned words first) and the
  // completions of longer keys.
  GroupedWords query_grouped(std::string_view key, std::size_t limit) const;
  // The exact words of query_grouped alone, for typo and fuzzy keys whose completions go unused.
  std::vector<std::string> query_exact(std::string_view key, std::size_t limit) const;
  // The most used characters of the syllables that `key`, a syllable begun, can still become
  // ("w": 我, 为, 问, ...) and of the key itself: those read so by default by frequency, then
  // the others by frequency; only characters with a frequency.
  std::vector<std::string> syllable_start_chars(std::string_view key, std::size_t limit) const;
  std::vector<std::string> query_abbrev(std::string_view key, std::size_t limit) const;
  std::vector<std::string> query_mixed(std::string_view key, std::size_t limit) const;
  // Abbreviation words, then mixed-key words.
  std::vector<std::string> query_short(std::string_view key, std::size_t limit) const;
  // Words of the longest abbreviation or mixed prefix of 2 to 12 bytes.
  std::optional<PrefixResult> short_prefix(std::string_view key, std::size_t limit) const;
  // short_prefix of a key the caller has found to be ASCII.
  std::optional<PrefixResult> short_ascii_prefix(std::string_view ascii_key,
                                                 std::size_t limit) const;
  // Up to four tiers of words for proper prefixes of the key.
  std::vector<PrefixResult> prefix_tiers(std::string_view key, std::size_t limit) const;
  bool is_real_word(std::string_view word) const;
  // Whether `word` is a single character that running text does not show (𠮾, read ng): one
  // without a corpus frequency, where characters have them.
  bool is_unused_char(std::string_view word) const;
  bool is_phrase_key(const std::string& key) const;
  std::uint32_t corpus_freq_of(std::string_view word) const;
  std::optional<std::string> pack_of(const std::string& word) const;

  // Updates by learning and by the session's bigram table (pinyin_update.cpp).
  // Puts a learned word first under its key, the key's u-spellings, mixed forms and initials;
  // ignored unless there is one reading per character.
  void add_word(const std::string& word, const std::vector<std::string>& readings);
  // Takes back every add_word of this copy: the lists are the built ones again. The words stay
  // in user_promoted, which only tells that a word is used; no list offers them any more.
  void forget_added_words();
  // Installs the corpus words and re-sorts every list; an empty set changes nothing.
  void set_corpus_words(const TextSet& words);
  // The same from distinct words already pooled (the bigram table's).
  void set_corpus_word_pool(const word_pool::WordPool& words);
  void set_user_promoted(const std::vector<std::string>& words);

 private:
  // Takes a fresh revision.
  void mark_changed();
  // The keys longer than `prefix` beginning with it and their lists, shorter first and then
  // bytewise, from one walk of the map range.
  std::vector<std::pair<std::string_view, WordList>> longer_keys(IndexName which,
                                                                 std::string_view prefix) const;
  // The built indexes, first copied when another engine shares them.
  BuiltIndexes& own_built_indexes();
  // Sorts every list of the built indexes again in its order (after the corpus words changed).
  void sort_built_lists();
};

// The reading without its ASCII digits: "zho1ng" -> "zhong"; every other byte stays.
std::string toneless(std::string_view reading);
// The toneless readings of a word concatenated: {"ni3", "ha3o"} -> "nihao".
std::string toneless_key(const std::vector<std::string>& readings);
// Whether the text can be a syllable: at least two letters, a to z only.
bool is_syllable_text(std::string_view text);
// The first letter of each syllable: [ni hao] -> "nh".
std::string initials_of(const Segmentation& segmentation);
// For 2 or 3 syllables, each syllable whole with the others by initial: [xi an] -> xia, xan.
// Forms shorter than 2 or not shorter than the key are left out; empty for other counts.
std::vector<std::string> mixed_forms(std::string_view key, const Segmentation& segmentation);
// First letter -> the syllables in list order, each bucket stably sorted longer first.
SyllableTable build_syllable_index(const std::vector<std::string>& syllables);

}  // namespace pinyin
