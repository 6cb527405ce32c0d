// Building the pinyin engine from the dictionary record: characters and phrases under their
// toneless keys, per-character alternatives of extra words, syllables and u/v rules,
// abbreviation and mixed keys, and the u-spelled aliases that let "lue" find what "lve" finds.
#include "pinyin.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <future>
#include <limits>
#include <optional>
#include <tuple>

#include "background.h"
#include "pinyin_build_sort.h"
#include "pinyin_char_lookup.h"
#include "pinyin_scratch.h"
#include "text.h"

namespace pinyin {
namespace {

// Key -> word ids while building: keys named by id in a pool, each with its list of ids into
// the tables' words. Written out as a FlatIndex in key order once every list is final.
struct BuildIndex {
  word_pool::WordPool keys;
  std::vector<std::vector<std::uint32_t>> lists;  // by key id

  // The list of `key`, created empty when the key is new; valid until the next new key.
  std::vector<std::uint32_t>& operator[](std::string_view key) {
    const std::uint32_t id = keys.add(key);
    if (id == lists.size()) lists.emplace_back();
    return lists[id];
  }
  const std::vector<std::uint32_t>* find(std::string_view key) const {
    const auto id = keys.find(key);
    return id ? &lists[*id] : nullptr;
  }
  std::size_t size() const { return lists.size(); }
  std::string_view key(std::uint32_t id) const { return keys.word(id); }
};

// An extra word is indexed under at most this many spellings after any character.
constexpr std::size_t kMaxCombinations = 64;
// Abbreviation and mixed keys come from main keys of at least this many characters.
constexpr std::size_t kMinShortKeySource = 4;
// The main keys are split into this many runs for finding their short keys on threads.
constexpr std::uint32_t kShortKeyRuns = 4;
// The phrases are split into this many runs for making their keys on threads.
constexpr std::size_t kPhraseKeyRuns = 3;
// A phrase's default-reading key becomes a second key only from this many bytes on.
constexpr std::size_t kMinAltKeyBytes = 4;

template <class T, class U>
bool contains(const std::vector<T>& list, const U& word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

void append_once(std::vector<std::uint32_t>& list, std::uint32_t id) {
  if (!contains(list, id)) list.push_back(id);
}

// The toneless default reading of each character, looked up by code point. Reads the tables'
// readings pool: lives while nothing replaces it.
struct DefaultReadings {
  explicit DefaultReadings(const PinyinTables& tables)
      : ids(tables.default_readings), readings(tables.toneless_readings) {}
  CharLookup<std::uint32_t> ids;
  const word_pool::WordPool& readings;
};

// Appends the toneless default readings of the text's characters joined; false, leaving `out`
// as it was, when a character has no entry in the character index.
template <class Text>
bool append_default_reading_key(std::string_view text, const DefaultReadings& defaults, Text& out) {
  const std::size_t before = out.size();
  bool known = true;
  for_each_char(text, [&](char32_t c) {
    const std::uint32_t* id = known ? defaults.ids.find(c) : nullptr;
    if (id == nullptr) {
      known = false;
    } else {
      const std::string_view reading = defaults.readings.word(*id);
      out.insert(out.end(), reading.begin(), reading.end());
    }
  });
  if (!known) out.resize(before);
  return known;
}

std::optional<std::string> default_reading_key(std::string_view text,
                                               const DefaultReadings& defaults) {
  std::string key;
  if (!append_default_reading_key(text, defaults, key)) return std::nullopt;
  return key;
}

bool is_extra_word_usable(const std::string& word,
                          const std::vector<std::vector<std::string>>& alternatives) {
  return alternatives.size() == utf8::count(word);
}

// Whether the product of the list sizes is 1..kMaxCombinations with no empty list.
bool within_combination_limit(const std::vector<std::vector<std::string>>& alternatives) {
  std::size_t product = 1;
  for (const auto& alts : alternatives) {
    if (alts.empty()) return false;
    product *= alts.size();
    if (product > kMaxCombinations) return false;
  }
  return true;
}

// The typing keys of an extra word: every combination of its alternatives, toneless (the data
// writes "zha4o", which nobody types), left out where a prefix is the key of another phrase.
// None when the word is skipped (an empty list, or more than kMaxCombinations after a
// character); an empty list when every combination was left out.
std::optional<std::vector<std::string>> extra_word_keys(
    const std::vector<std::vector<std::string>>& alternatives,
    const word_pool::WordSet& phrase_keys, const std::string* own_phrase_key) {
  std::vector<std::string> current{std::string()};
  for (const auto& alts : alternatives) {
    if (alts.empty()) return std::nullopt;
    std::vector<std::string> next;
    for (const std::string& prefix : current) {
      for (const std::string& alt : alts) {
        // The next list only matters up to 64; past 128 it can no longer come back under.
        if (next.size() == 2 * kMaxCombinations) return std::nullopt;
        std::string combined = prefix + toneless(alt);
        const bool foreign = own_phrase_key == nullptr || combined != *own_phrase_key;
        if (foreign && phrase_keys.contains(combined)) continue;
        next.push_back(std::move(combined));
      }
    }
    if (next.size() > kMaxCombinations) return std::nullopt;
    current = std::move(next);
  }
  return current;
}

// Characters under every reading they have, the default reading in plain rank order first.
void add_characters(const data::CorrectorData& record, const RankInputs& inputs,
                    PinyinTables& tables, BuildIndex& index) {
  struct Ranked {
    std::int64_t rank;
    data::CharEntry entry;
  };
  std::vector<Ranked> ranked;
  ranked.reserve(record.char_count());
  record.for_each_char([&](const data::CharEntry& entry) {
    ranked.push_back({char_rank(entry.ch(), inputs), entry});
  });
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const Ranked& a, const Ranked& b) { return a.rank < b.rank; });

  std::vector<std::uint32_t> ids;
  ids.reserve(ranked.size());
  for (const Ranked& r : ranked) {
    ids.push_back(tables.mark(utf8::encode(r.entry.ch()), 0));
    index[toneless(r.entry.default_reading())].push_back(ids.back());
  }
  // 妈 read ma3 by default and ma1 otherwise stands once under "ma".
  for (std::size_t i = 0; i < ranked.size(); ++i) {
    const word_pool::WordList readings = ranked[i].entry.readings();
    for (std::size_t r = 1; r < readings.size(); ++r)
      append_once(index[toneless(readings[r])], ids[i]);
  }
}

// The toneless readings, those already named followed by every further one the phrases use,
// and how many phrase characters are read each way.
struct ReadingCounts {
  word_pool::WordPool readings;
  flat::SortedMap<std::uint32_t, std::uint64_t> counts;
};

// Each phrase character paired with its reading is one key; sorting the keys brings each
// pair's count together. Reads only the record and its own pool, so it runs beside the build.
ReadingCounts count_readings(const data::CorrectorData& record, word_pool::WordPool readings) {
  ScratchVector<std::uint64_t> keys;
  for (const auto& phrase : record.phrase_readings) {
    const std::vector<std::string>& phrase_readings = phrase.second;
    std::size_t i = 0;
    for_each_char(phrase.first, [&](char32_t c) {
      if (i >= phrase_readings.size()) return;
      keys.push_back(reading_count_key(c, readings.add(toneless(phrase_readings[i++]))));
    });
  }
  radix_sort(keys);
  std::vector<std::pair<std::uint64_t, std::uint32_t>> counts;
  for (std::size_t first = 0; first < keys.size();) {
    std::size_t last = first;
    while (last < keys.size() && keys[last] == keys[first]) ++last;
    const std::size_t count = std::min<std::size_t>(last - first, UINT32_MAX);
    counts.emplace_back(keys[first], static_cast<std::uint32_t>(count));
    first = last;
  }
  return {std::move(readings),
          flat::SortedMap<std::uint32_t, std::uint64_t>::build(std::move(counts))};
}

using PhraseEntry = std::pair<const std::string, std::vector<std::string>>;

// The phrases in the map's order with their keys back to back: the toneless key, then the
// default-reading key where that makes a second key ("" where not).
struct PhraseKeys {
  ScratchVector<const PhraseEntry*> phrases;
  ScratchVector<char> bytes;
  ScratchVector<std::uint32_t> ends;  // two a phrase

  std::string_view key(std::size_t i) const { return text(2 * i); }
  std::string_view alt(std::size_t i) const { return text(2 * i + 1); }

 private:
  std::string_view text(std::size_t at) const {
    const std::uint32_t begin = at == 0 ? 0 : ends[at - 1];
    return std::string_view(bytes.data() + begin, ends[at] - begin);
  }
};

// Appends the keys of phrases [begin, end) to `bytes`, their ends counted from its start.
void append_phrase_keys(const ScratchVector<const PhraseEntry*>& phrases, std::size_t begin,
                        std::size_t end, const DefaultReadings& defaults,
                        ScratchVector<char>& bytes, ScratchVector<std::uint32_t>& ends) {
  for (std::size_t i = begin; i < end; ++i) {
    const std::size_t key_begin = bytes.size();
    for (const std::string& reading : phrases[i]->second) {
      for (const char c : reading) {
        if (c < '0' || c > '9') bytes.push_back(c);  // as toneless() keeps it
      }
    }
    ends.push_back(static_cast<std::uint32_t>(bytes.size()));
    const std::size_t alt_begin = bytes.size();
    if (append_default_reading_key(phrases[i]->first, defaults, bytes)) {
      const std::string_view written(bytes.data() + key_begin, bytes.size() - key_begin);
      const std::string_view key = written.substr(0, alt_begin - key_begin);
      const std::string_view alt = written.substr(alt_begin - key_begin);
      if (alt == key || alt.size() < kMinAltKeyBytes) bytes.resize(alt_begin);
    }
    ends.push_back(static_cast<std::uint32_t>(bytes.size()));
  }
}

// Reads only the record and the default readings: it runs before the index is begun, runs of
// phrases on threads of their own.
PhraseKeys phrase_keys_of(const data::CorrectorData& record, const PinyinTables& tables) {
  PhraseKeys keys;
  keys.phrases.reserve(record.phrase_readings.size());
  for (const PhraseEntry& phrase : record.phrase_readings) keys.phrases.push_back(&phrase);
  keys.ends.reserve(2 * keys.phrases.size());
  const DefaultReadings defaults(tables);
  const std::size_t count = keys.phrases.size();
  const std::size_t per_run = count / kPhraseKeyRuns + 1;
  using Run = std::pair<ScratchVector<char>, ScratchVector<std::uint32_t>>;
  std::vector<std::future<Run>> later_runs;
  for (std::size_t begin = per_run; begin < count; begin += per_run) {
    later_runs.push_back(background::start([&, begin] {
      Run run;
      append_phrase_keys(keys.phrases, begin, std::min(begin + per_run, count), defaults, run.first,
                         run.second);
      return run;
    }));
  }
  append_phrase_keys(keys.phrases, 0, std::min(per_run, count), defaults, keys.bytes, keys.ends);
  for (auto& later : later_runs) {
    const Run run = later.get();
    const auto offset = static_cast<std::uint32_t>(keys.bytes.size());
    keys.bytes.insert(keys.bytes.end(), run.first.begin(), run.first.end());
    for (const std::uint32_t end : run.second) keys.ends.push_back(offset + end);
  }
  return keys;
}

// The key of every phrase and the second keys, each set filled in phrase order; the two sets
// are apart, and apart from the words and the index, so they fill beside the index build.
void add_key_sets(const PhraseKeys& keys, PinyinTables& tables) {
  auto phrase_keys = background::start([&] {
    for (std::size_t i = 0; i < keys.phrases.size(); ++i) tables.phrase_keys.insert(keys.key(i));
  });
  for (std::size_t i = 0; i < keys.phrases.size(); ++i) {
    if (!keys.alt(i).empty()) tables.alt_keys.insert(keys.alt(i));
  }
  phrase_keys.get();
}

// Each phrase under its toneless key and, when that differs and is long enough, its
// default-reading key. The words and the index keys are two pools, each filled in phrase order
// as before: the words fill on a thread of their own.
void add_phrases(const PhraseKeys& keys, PinyinTables& tables, BuildIndex& index) {
  const std::size_t count = keys.phrases.size();
  auto word_ids = background::start([&] {
    std::vector<std::uint32_t> ids;
    ids.reserve(count);
    // Every phrase is a real word; the mark takes no part in any order.
    for (const PhraseEntry* phrase : keys.phrases) {
      ids.push_back(tables.mark(phrase->first, kRealWord));
    }
    return ids;
  });
  std::vector<std::uint32_t> key_ids;
  key_ids.reserve(2 * count);
  for (std::size_t i = 0; i < count; ++i) {
    key_ids.push_back(index.keys.add(keys.key(i)));
    if (!keys.alt(i).empty()) key_ids.push_back(index.keys.add(keys.alt(i)));
  }
  const std::vector<std::uint32_t> words = word_ids.get();
  index.lists.resize(index.keys.size());
  for (std::size_t i = 0, at = 0; i < count; ++i) {
    index.lists[key_ids[at++]].push_back(words[i]);
    if (!keys.alt(i).empty()) index.lists[key_ids[at++]].push_back(words[i]);
  }
}

void add_extra_words(const data::CorrectorData& record, PinyinTables& tables, BuildIndex& index) {
  const DefaultReadings defaults(tables);
  for (const auto& [word, alternatives] : record.word_alternatives) {
    if (!is_extra_word_usable(word, alternatives) || !within_combination_limit(alternatives)) {
      continue;
    }
    if (auto alt = default_reading_key(word, defaults)) tables.alt_keys.insert(std::move(*alt));
  }
  // Tested against the phrase keys alone: the alternative keys just added take no part.
  for (const auto& [word, alternatives] : record.word_alternatives) {
    if (!is_extra_word_usable(word, alternatives)) continue;
    std::optional<std::string> own_key;
    if (const auto it = record.phrase_readings.find(word); it != record.phrase_readings.end()) {
      own_key = toneless_key(it->second);
    }
    const auto keys =
        extra_word_keys(alternatives, tables.phrase_keys, own_key ? &*own_key : nullptr);
    if (!keys) continue;
    if (!keys->empty()) {
      const std::uint32_t id = tables.mark(word, 0);
      for (const std::string& key : *keys) index[key].push_back(id);
    } else if (const auto alt = default_reading_key(word, defaults)) {
      append_once(index[*alt], tables.mark(word, 0));
    }
  }
}

void collect_syllables(const data::CorrectorData& record, PinyinTables& tables) {
  std::unordered_set<std::string> seen;
  record.for_each_char([&](const data::CharEntry& entry) {
    for (const std::string_view reading : entry.readings()) {
      std::string text = toneless(reading);
      if (is_syllable_text(text) && seen.insert(text).second) {
        tables.syllable_list.push_back(std::move(text));
      }
    }
  });
  std::sort(tables.syllable_list.begin(), tables.syllable_list.end(), syllable_before);
  // "lve" is a syllable but "lue" is not: typing lue should still find it. "lv" makes no rule
  // because "lu" is a syllable of its own.
  for (const std::string& s : tables.syllable_list) {
    if (s.find('v') == std::string::npos) continue;
    std::string u = s;
    std::replace(u.begin(), u.end(), 'v', 'u');
    if (!seen.contains(u)) tables.uv_rules.emplace_back(std::move(u), s);
  }
  for (const auto& [u, v] : tables.uv_rules) tables.syllable_list.push_back(u);
  tables.index_syllables();
}

// The length of `reading` without its digits when `key` continues with that at `at`; 0 when it
// does not (or the reading is all digits).
std::size_t spelled_at(std::string_view key, std::size_t at, std::string_view reading) {
  std::size_t length = 0;
  for (const char c : reading) {
    if (c >= '0' && c <= '9') continue;
    if (at + length >= key.size() || key[at + length] != c) return 0;
    ++length;
  }
  return length;
}

// The splits of a key that one word's own readings spell, with the buffers kept from word to
// word while a run of keys is split.
struct OwnSplits {
  std::string word;
  std::vector<std::string_view> defaults;  // the default reading of each of its characters
  Segmentation pieces;
  std::vector<Segmentation> splits;  // the first `count` are the word's
  std::size_t count = 0;

  // Adds each split of `key` into one piece per character, each piece a reading that
  // `choices(i)` offers for character i, that is not there yet.
  template <class Choices>
  void add_spellings(std::string_view key, std::size_t chars, const Choices& choices,
                     std::size_t at = 0) {
    if (pieces.size() == chars) {
      const auto end = splits.begin() + static_cast<std::ptrdiff_t>(count);
      if (at != key.size() || std::find(splits.begin(), end, pieces) != end) return;
      if (count == splits.size()) splits.emplace_back();
      splits[count++] = pieces;
      return;
    }
    for (std::string_view reading : choices(pieces.size())) {
      const std::size_t length = spelled_at(key, at, reading);
      if (length == 0) continue;
      pieces.push_back(key.substr(at, length));
      add_spellings(key, chars, choices, at + length);
      pieces.pop_back();
    }
  }
};

// Fills `own` with the splits of `key` that the readings of `word` spell: its phrase readings,
// its default readings (under its default-reading key) and the combinations of its alternatives
// (an extra word). 点击 under "dianji" is dian + ji, never di + an + ji, which would file it under
// the initials "daj" of 大家.
void own_splits(std::string_view key, std::string_view word, const data::CorrectorData& record,
                const DefaultReadings& defaults, OwnSplits& own) {
  own.count = 0;
  const std::size_t chars = utf8::count(word);
  if (chars < 2) return;  // a character has one syllable under any key
  own.word.assign(word);
  if (const auto it = record.phrase_readings.find(own.word);
      it != record.phrase_readings.end() && it->second.size() == chars) {
    const std::vector<std::string>& readings = it->second;
    own.add_spellings(key, chars,
                      [&](std::size_t i) { return std::array<std::string_view, 1>{readings[i]}; });
  }
  own.defaults.clear();
  for_each_char(word, [&](char32_t c) {
    const std::uint32_t* id = defaults.ids.find(c);
    if (id != nullptr) own.defaults.push_back(defaults.readings.word(*id));
  });
  if (own.defaults.size() == chars) {
    own.add_spellings(key, chars, [&](std::size_t i) {
      return std::array<std::string_view, 1>{own.defaults[i]};
    });
  }
  if (const auto it = record.word_alternatives.find(own.word);
      it != record.word_alternatives.end() && it->second.size() == chars) {
    const auto& alternatives = it->second;
    own.add_spellings(key, chars, [&](std::size_t i) -> const std::vector<std::string>& {
      return alternatives[i];
    });
  }
}

// Abbreviation or mixed keys of a run of main keys: each key once in a pool of the run's own,
// and a (key id, word id) pair for each word it lists.
struct ShortPairs {
  word_pool::WordPool keys;
  ScratchVector<std::uint64_t> pairs;  // key id << 32 | word id

  void add(std::uint32_t key, std::uint32_t word) {
    pairs.push_back((std::uint64_t{key} << 32) | word);
  }
};

struct ShortKeys {
  ShortPairs abbrev;
  ShortPairs mixed;
};

// Room for the short keys of `count` main keys, taken on the thread that frees it (a pool grown
// on a worker thread would stay in that thread's heap). The shipped data gives about 2 initials
// and 4 mixed pairs per main key, 0.8 initials keys and 1.6 mixed keys of 5 bytes; room that is
// never written costs no memory.
ShortKeys short_keys_room(std::uint32_t count) {
  ShortKeys room;
  room.abbrev.pairs.reserve(3 * count);
  room.mixed.pairs.reserve(6 * count);
  room.abbrev.keys.reserve(count);
  room.abbrev.keys.bytes.edit().reserve(8 * count);
  room.mixed.keys.reserve(2 * count);
  room.mixed.keys.bytes.edit().reserve(16 * count);
  return room;
}

// Adds to `out` the initials keys ("nh") and mixed keys ("nih", "nhao") of the words of the
// main keys [begin, end) of four letters or more, from each split of the key into two syllables
// or more that the word's own readings spell; only words `known` admits make mixed keys. Runs
// of keys are split apart on threads while the word order is taken: they read the index and the
// tables, which nothing changes meanwhile.
template <class Known>
void add_short_keys(const BuildIndex& index, std::uint32_t begin, std::uint32_t end,
                    const data::CorrectorData& record, const PinyinTables& tables,
                    const DefaultReadings& defaults, const Known& known, ShortKeys& out) {
  OwnSplits own;
  for (std::uint32_t k = begin; k < end; ++k) {
    const std::string_view key = index.key(k);
    if (utf8::count(key) < kMinShortKeySource) continue;
    for (const std::uint32_t word : index.lists[k]) {
      own_splits(key, tables.words.word(word), record, defaults, own);
      for (std::size_t i = 0; i < own.count; ++i) {
        const Segmentation& split = own.splits[i];
        const std::string initials = initials_of(split);
        if (initials.size() < 2 || initials.size() >= key.size()) continue;
        out.abbrev.add(out.abbrev.keys.add(initials), word);
        if (!known(word)) continue;
        for (const std::string& form : mixed_forms(key, split)) {
          out.mixed.add(out.mixed.keys.add(form), word);
        }
      }
    }
  }
}

// Word places are below 2^32; packing them into fewer bits leaves the radix sort fewer passes.
unsigned bits_for(std::size_t count) {
  unsigned bits = 1;
  while ((std::size_t{1} << bits) < count) ++bits;
  return bits;
}

// Writes the pairs that `of` picks from each run as lists in short-list order without repeats.
// A key that two runs both hold takes one place in byte order. One sort of the pairs by key
// place and word place groups the lists, puts each in order and brings repeats together. The
// result is what appending each word unless the list holds it would give: the order separates
// any two different texts, so which copy of a repeat stays does not matter.
template <class Of>
FlatIndex short_index(const std::vector<ShortKeys>& runs, Of of,
                      const std::vector<std::uint32_t>& order,
                      const std::vector<std::uint32_t>& word_at) {
  ScratchVector<std::string_view> keys;  // numbered across the runs one after another
  std::size_t key_count = 0;
  std::size_t pair_count = 0;
  for (const ShortKeys& run : runs) key_count += of(run).keys.size();
  keys.reserve(key_count);
  for (const ShortKeys& run : runs) {
    for (std::uint32_t id = 0; id < of(run).keys.size(); ++id)
      keys.push_back(of(run).keys.word(id));
    pair_count += of(run).pairs.size();
  }
  ScratchVector<std::uint32_t> numbers(keys.size());
  for (std::uint32_t n = 0; n < numbers.size(); ++n) numbers[n] = n;
  sort_by_bytes(numbers, keys);
  ScratchVector<std::uint32_t> place(numbers.size());
  ScratchVector<std::string_view> key_at;  // by place
  for (const std::uint32_t n : numbers) {
    if (key_at.empty() || key_at.back() != keys[n]) key_at.push_back(keys[n]);
    place[n] = static_cast<std::uint32_t>(key_at.size() - 1);
  }

  const unsigned word_bits = bits_for(word_at.size());
  const std::uint64_t word_mask = (std::uint64_t{1} << word_bits) - 1;
  ScratchVector<std::uint64_t> sorted;
  sorted.reserve(pair_count);
  std::size_t first_key = 0;
  for (const ShortKeys& run : runs) {
    for (const std::uint64_t pair : of(run).pairs) {
      sorted.push_back((std::uint64_t{place[first_key + (pair >> 32)]} << word_bits) |
                       order[static_cast<std::uint32_t>(pair)]);
    }
    first_key += of(run).keys.size();
  }
  radix_sort(sorted);
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  std::size_t listed_keys = 0;
  std::size_t key_bytes = 0;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    if (i == 0 || (sorted[i] >> word_bits) != (sorted[i - 1] >> word_bits)) {
      ++listed_keys;
      key_bytes += key_at[sorted[i] >> word_bits].size();
    }
  }
  FlatIndex index;
  index.reserve(listed_keys, key_bytes, sorted.size());
  std::vector<std::uint32_t> ids;
  for (std::size_t first = 0; first < sorted.size();) {
    const std::uint64_t at = sorted[first] >> word_bits;
    ids.clear();
    std::size_t last = first;
    for (; last < sorted.size() && (sorted[last] >> word_bits) == at; ++last) {
      ids.push_back(word_at[sorted[last] & word_mask]);
    }
    index.append(key_at[at], ids);
    first = last;
  }
  return index;
}

// Each key holding a v-form gains its u-spelled twin: "lve" -> "lue", "nvelve" -> "nuelue".
// A rule sees the keys as they stand when it starts, twins of earlier rules included. Gives the
// ids of the twins, whose lists are the v-form's words followed by those the twin held.
std::vector<std::uint32_t> add_u_aliases(PinyinTables& tables, BuildIndex& index) {
  std::vector<std::uint32_t> twins;
  if (tables.uv_rules.empty()) return twins;
  // Only keys with a v can hold a v-form: find them once instead of scanning every key per rule.
  std::vector<std::uint32_t> with_v;
  for (std::uint32_t k = 0; k < index.size(); ++k) {
    if (index.key(k).find('v') != std::string_view::npos) with_v.push_back(k);
  }
  for (const auto& [u, v] : tables.uv_rules) {
    std::vector<std::uint32_t> new_keys;
    for (const std::uint32_t k : with_v) {
      const std::string key(index.key(k));
      if (key.find(v) == std::string::npos) continue;
      const std::string twin = text::replace_all(key, v, u);
      std::vector<std::uint32_t> merged = index.lists[k];
      const std::vector<std::uint32_t>* existing = index.find(twin);
      if (existing != nullptr) {
        std::unordered_set<std::uint32_t> seen(merged.begin(), merged.end());
        for (const std::uint32_t word : *existing) {
          if (seen.insert(word).second) merged.push_back(word);
        }
      }
      if (tables.phrase_keys.contains(key)) tables.phrase_keys.insert(twin);
      if (tables.alt_keys.contains(key)) tables.alt_keys.insert(twin);
      const bool is_new = existing == nullptr;
      index[twin] = std::move(merged);
      twins.push_back(*index.keys.find(twin));
      if (is_new && twin.find('v') != std::string::npos) new_keys.push_back(twins.back());
    }
    with_v.insert(with_v.end(), new_keys.begin(), new_keys.end());
  }
  return twins;
}

void add_default_readings(const data::CorrectorData& record, PinyinTables& tables) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
  pairs.reserve(record.char_count());
  record.for_each_char([&](const data::CharEntry& entry) {
    if (utf8::is_scalar(entry.code_point())) {
      pairs.emplace_back(entry.code_point(),
                         tables.toneless_readings.add(toneless(entry.default_reading())));
    }
  });
  tables.default_readings = flat::SortedMap<std::uint32_t>::build(std::move(pairs));
}

// Every character of the index's words: one bit per code point marks them, and walking the bits
// gives them in order.
void add_char_ranks(const std::vector<bool>& used, const RankInputs& inputs, PinyinTables& tables) {
  std::vector<bool> seen(0x110000);
  for (std::uint32_t id = 0; id < used.size(); ++id) {
    if (!used[id]) continue;
    for_each_char(tables.words.word(id), [&](char32_t c) {
      if (c >= seen.size()) seen.resize(c + 1);
      seen[c] = true;
    });
  }
  std::vector<std::uint32_t> chars;
  std::vector<std::int64_t> ranks;
  for (std::uint32_t c = 0; c < seen.size(); ++c) {
    if (!seen[c]) continue;
    chars.push_back(c);
    ranks.push_back(char_rank(c, inputs));
  }
  tables.char_ranks = CharRanks{std::move(chars), std::move(ranks)};
}

// The pack of each pack word, by the word's id among the tables' words.
void add_word_packs(const data::CorrectorData& record, PinyinTables& tables) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
  for (const auto& [word, pack] : record.word_pack) {
    pairs.emplace_back(tables.mark(word, 0), tables.pack_ids.add(pack));
  }
  tables.word_packs = flat::SortedMap<std::uint32_t>::build(std::move(pairs));
}

// Marks every word id that some list holds.
std::vector<bool> used_words(const BuildIndex& index, std::size_t word_count) {
  std::vector<bool> used(word_count);
  for (const auto& list : index.lists) {
    for (const std::uint32_t id : list) used[id] = true;
  }
  return used;
}

void release_room(word_pool::WordPool& pool) {
  pool.bytes.shrink_to_fit();
  pool.ends.shrink_to_fit();
}

// Every key of the index, by id; valid until a key is added.
ScratchVector<std::string_view> keys_by_id(const BuildIndex& index) {
  ScratchVector<std::string_view> keys(index.size());
  for (std::uint32_t k = 0; k < index.size(); ++k) keys[k] = index.key(k);
  return keys;
}

// The ids of the keys from `first` on, in byte order of the keys.
ScratchVector<std::uint32_t> ids_in_key_order(const ScratchVector<std::string_view>& keys,
                                              std::uint32_t first) {
  ScratchVector<std::uint32_t> ids;
  ids.reserve(keys.size() - first);
  for (std::uint32_t k = first; k < keys.size(); ++k) ids.push_back(k);
  sort_by_bytes(ids, keys);
  return ids;
}

// The main lists written out in key order, with the length index of their keys made beside
// them; `sorted` holds the ids of the first keys in byte order, sorted while the lists were.
void write_main_index(const BuildIndex& index, const ScratchVector<std::uint32_t>& sorted,
                      BuiltIndexes& built) {
  const ScratchVector<std::string_view> keys = keys_by_id(index);
  const auto first_added = static_cast<std::uint32_t>(sorted.size());
  const ScratchVector<std::uint32_t> added = ids_in_key_order(keys, first_added);
  ScratchVector<std::uint32_t> ids(keys.size());
  std::merge(sorted.begin(), sorted.end(), added.begin(), added.end(), ids.begin(),
             [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
  auto key_lengths = background::start([&] {
    KeyLengthIndex lengths;
    for (const std::uint32_t k : ids) lengths.insert(keys[k]);
    return lengths;
  });
  std::size_t word_count = 0;
  for (const auto& list : index.lists) word_count += list.size();
  built.main.reserve(index.size(), index.keys.bytes.size(), word_count);
  for (const std::uint32_t k : ids) built.main.append(keys[k], index.lists[k]);
  built.main_keys = key_lengths.get();
}

}  // namespace

std::string toneless(std::string_view reading) {
  std::string out;
  out.reserve(reading.size());
  for (char c : reading) {
    if (c < '0' || c > '9') out.push_back(c);
  }
  return out;
}

std::string toneless_key(const std::vector<std::string>& readings) {
  std::string key;
  for (const std::string& reading : readings) key += toneless(reading);
  return key;
}

bool is_syllable_text(std::string_view text) {
  return text.size() >= 2 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

std::string initials_of(const Segmentation& segmentation) {
  std::string initials;
  for (std::string_view syllable : segmentation) {
    if (!syllable.empty()) initials.push_back(syllable.front());  // syllables are ASCII letters
  }
  return initials;
}

std::vector<std::string> mixed_forms(std::string_view key, const Segmentation& segmentation) {
  std::vector<std::string> forms;
  if (segmentation.size() < 2 || segmentation.size() > 3) return forms;
  const std::size_t key_chars = utf8::count(key);
  for (std::size_t whole = 0; whole < segmentation.size(); ++whole) {
    std::string form;
    for (std::size_t i = 0; i < segmentation.size(); ++i) {
      form += i == whole ? segmentation[i] : segmentation[i].substr(0, 1);
    }
    if (form.size() >= 2 && utf8::count(form) < key_chars && !contains(forms, form)) {
      forms.push_back(std::move(form));
    }
  }
  return forms;
}

SyllableTable build_syllable_index(const std::vector<std::string>& syllables) {
  SyllableTable table;
  for (const std::string& s : syllables) {
    if (!s.empty()) table[s.front()].push_back(s);
  }
  for (auto& [letter, bucket] : table) {
    std::stable_sort(bucket.begin(), bucket.end(), [](const std::string& a, const std::string& b) {
      return a.size() > b.size();
    });
  }
  return table;
}

PinyinEngine PinyinEngine::build(const data::CorrectorData& record) {
  return build(record, word_pool::WordPool());
}

PinyinEngine PinyinEngine::build(const data::CorrectorData& record,
                                 const word_pool::WordPool& corpus_words) {
  PinyinEngine engine;
  PinyinTables& tables = engine.own_tables();
  // The corpus words keep the ids the frequency table gave them: its pool is taken over as the
  // start of the tables', so no corpus word is hashed again.
  const data::WordFreq& corpus = record.corpus_freq;
  tables.words = corpus.words;
  tables.word_freq = flat::Array<std::uint32_t>(corpus.freqs);
  tables.word_marks = std::vector<std::uint8_t>(corpus.size(), kHasFreq);
  for (const std::uint32_t freq : corpus.freqs) tables.corpus_total += freq + 1.0;
  tables.index_counted_chars();  // the words taken in after these have no frequency
  tables.words.reserve(corpus.size() + record.phrase_readings.size());
  add_default_readings(record, tables);
  // Threads of their own for what reads only the record: the char rank inputs, and the reading
  // counts with a copy of the readings pool to extend, until the list orders need them.
  auto ranked = background::start(rank_inputs, std::cref(record));
  auto counted = background::start(count_readings, std::cref(record), tables.toneless_readings);
  // Meanwhile the phrase keys, whose two sets then fill beside the index.
  const PhraseKeys phrase_keys = phrase_keys_of(record, tables);
  auto key_sets = background::start(add_key_sets, std::cref(phrase_keys), std::ref(tables));

  const RankInputs inputs = ranked.get();
  BuildIndex index;
  index.keys.reserve(record.phrase_readings.size() + record.char_count());
  add_characters(record, inputs, tables, index);
  add_phrases(phrase_keys, tables, index);
  key_sets.get();
  add_extra_words(record, tables, index);
  ReadingCounts counts = counted.get();
  tables.toneless_readings = std::move(counts.readings);
  tables.reading_counts = std::move(counts.counts);

  // The corpus words rank before the one ordering of the lists. Those no list holds take no
  // part in it: they join the words at the end, where installing them later puts them.
  for (std::uint32_t id = 0; id < corpus_words.size(); ++id) {
    if (const auto word = tables.words.find(corpus_words.word(id)))
      tables.word_marks.edit()[*word] |= kCorpusWord;
  }
  tables.corpus_word_count = corpus_words.size();

  // The short keys are found on threads while this one takes the word order; the lists are
  // sorted once they are done. With a corpus, only words it knows make mixed keys.
  collect_syllables(record, tables);
  const bool has_corpus = !record.corpus_freq.empty();
  const auto known = [&](std::uint32_t id) {
    return !has_corpus || (tables.word_marks[id] & kHasFreq) != 0;
  };
  const DefaultReadings defaults(tables);
  std::vector<ShortKeys> runs;
  std::vector<std::future<void>> short_runs;
  const std::uint32_t keys_per_run = index.size() / kShortKeyRuns + 1;
  for (std::uint32_t begin = 0; begin < index.size(); begin += keys_per_run) {
    runs.push_back(short_keys_room(keys_per_run));
  }
  for (std::uint32_t run = 0; run < runs.size(); ++run) {
    const std::uint32_t begin = run * keys_per_run;
    const std::uint32_t end = std::min<std::uint32_t>(begin + keys_per_run, index.size());
    short_runs.push_back(background::start([&, begin, end, run] {
      add_short_keys(index, begin, end, record, tables, defaults, known, runs[run]);
    }));
  }
  // The keys in byte order for the main index, all but the aliases' to come.
  auto main_key_order = background::start([&] { return ids_in_key_order(keys_by_id(index), 0); });

  // Every word the index will ever hold is in it now (the aliases only copy lists), so the
  // char ranks can be taken here and the orders read them instead of the build inputs.
  const std::vector<bool> used = used_words(index, tables.words.size());
  add_char_ranks(used, inputs, tables);
  const std::vector<std::uint32_t> order = engine.word_order(used);
  for (auto& run : short_runs) run.get();

  // The short indexes are sorted and written on threads while this one sorts the lists, adds
  // the aliases and writes the main index; they read only the runs and the order.
  std::vector<std::uint32_t> word_at(order.size());
  for (std::uint32_t id = 0; id < order.size(); ++id) {
    if (order[id] != kNoOrder) word_at[order[id]] = id;
  }
  auto abbrev = background::start([&] {
    std::pair<FlatIndex, KeyLengthIndex> made{
        short_index(
            runs, [](const ShortKeys& run) -> const ShortPairs& { return run.abbrev; }, order,
            word_at),
        {}};
    for (std::size_t i = 0; i < made.first.size(); ++i) made.second.insert(made.first.key(i));
    return made;
  });
  auto mixed = background::start([&] {
    return short_index(
        runs, [](const ShortKeys& run) -> const ShortPairs& { return run.mixed; }, order, word_at);
  });
  for (std::uint32_t k = 0; k < index.size(); ++k) {
    auto& list = index.lists[k];
    engine.sort_ids_main(index.key(k), list.data(), list.size(), order);
  }

  const ScratchVector<std::uint32_t> sorted_keys = main_key_order.get();
  const std::vector<std::uint32_t> twins = add_u_aliases(tables, index);
  // Installing corpus words sorts every list, the twins' merged lists too.
  if (corpus_words.size() != 0) {
    for (const std::uint32_t k : twins) {
      auto& list = index.lists[k];
      engine.sort_ids_main(index.key(k), list.data(), list.size(), order);
    }
  }

  // The lists are final: the last words join the tables while the main index is written.
  auto marked = background::start([&] {
    for (const auto& [word, alts] : record.word_alternatives) tables.mark(word, kRealWord);
    add_word_packs(record, tables);
    for (std::uint32_t id = 0; id < corpus_words.size(); ++id)
      tables.mark(corpus_words.word(id), kCorpusWord);
    tables.release_room();
  });
  BuiltIndexes built;
  write_main_index(index, sorted_keys, built);
  marked.get();
  std::tie(built.abbrev, built.abbrev_keys) = abbrev.get();
  built.mixed = mixed.get();
  engine.built_indexes = std::make_shared<BuiltIndexes>(std::move(built));
  return engine;
}

void PinyinEngine::mark_changed() {
  static std::atomic<std::uint64_t> last_revision{0};
  revision = ++last_revision;
}

BuiltIndexes& PinyinEngine::own_built_indexes() {
  mark_changed();
  if (built_indexes.use_count() != 1)
    built_indexes = std::make_shared<BuiltIndexes>(*built_indexes);
  // Every BuiltIndexes is made by make_shared<BuiltIndexes> (never const), and no other engine
  // holds this one, so writing to it changes no other engine.
  return const_cast<BuiltIndexes&>(*built_indexes);
}

PinyinTables& PinyinEngine::own_tables() {
  mark_changed();
  if (tables.use_count() != 1) tables = std::make_shared<PinyinTables>(*tables);
  // As with the indexes: made non-const, and now held by this engine alone.
  return const_cast<PinyinTables&>(*tables);
}

void PinyinTables::release_room() {
  ::pinyin::release_room(words);
  word_freq.shrink_to_fit();
  word_marks.shrink_to_fit();
  ::pinyin::release_room(phrase_keys.pool);
  ::pinyin::release_room(alt_keys.pool);
}

void PinyinTables::index_syllables() {
  syllables_by_letter = build_syllable_index(syllable_list);
  syllables_by_pair.assign(26 * 26, {});
  for (const auto& [letter, bucket] : syllables_by_letter) {
    for (const std::string& syllable : bucket) {
      syllables_by_pair[(syllable[0] - 'a') * 26 + (syllable[1] - 'a')].push_back(syllable);
    }
  }
}

void PinyinTables::index_counted_chars() {
  counted_chars.clear();
  for (std::uint32_t id = 0; id < words.size(); ++id) {
    if ((word_marks[id] & kHasFreq) == 0) continue;
    const std::string_view word = words.word(id);
    if (utf8::count(word) != 1) continue;
    std::size_t pos = 0;
    const char32_t c = utf8::decode(word, pos);
    if (c / 64 >= counted_chars.size()) counted_chars.resize(c / 64 + 1);
    counted_chars[c / 64] |= std::uint64_t{1} << (c % 64);
  }
}

std::uint8_t PinyinTables::marks_of(std::string_view word) const {
  const auto id = words.find(word);
  return id ? word_marks[*id] : 0;
}

std::optional<std::uint32_t> PinyinTables::freq_of(std::string_view word) const {
  const auto id = words.find(word);
  if (!id || (word_marks[*id] & kHasFreq) == 0) return std::nullopt;
  return word_freq[*id];
}

std::uint32_t PinyinTables::mark(std::string_view word, std::uint8_t marks) {
  const std::uint32_t id = words.add(word);
  if (id == word_marks.size()) {
    word_marks.edit().push_back(0);
    word_freq.edit().push_back(0);
  }
  word_marks.edit()[id] |= marks;
  return id;
}

void PinyinEngine::set_built_indexes(const WordIndexes& indexes) {
  PinyinTables& own = own_tables();
  BuiltIndexes built;
  std::vector<std::uint32_t> ids;
  for (IndexName which : {IndexName::main, IndexName::abbrev, IndexName::mixed}) {
    for (const auto& [key, words] : indexes.named(which)) {
      ids.clear();
      for (const std::string& word : words) ids.push_back(own.mark(word, 0));
      built.named(which).append(key, ids);
    }
  }
  // The maps walk their keys in byte order, as the length index wants them.
  for (const auto& [key, words] : indexes.main) built.main_keys.insert(key);
  for (const auto& [key, words] : indexes.abbrev) built.abbrev_keys.insert(key);
  built_indexes = std::make_shared<BuiltIndexes>(std::move(built));
}

void PinyinEngine::sort_built_lists() {
  BuiltIndexes& built = own_built_indexes();
  std::vector<bool> used(tables->words.size());
  for (IndexName which : {IndexName::main, IndexName::abbrev, IndexName::mixed}) {
    for (const std::uint32_t id : built.named(which).word_ids) used[id] = true;
  }
  const std::vector<std::uint32_t> order = word_order(used);
  for (std::size_t i = 0; i < built.main.size(); ++i) {
    sort_ids_main(built.main.key(i), built.main.ids_begin(i), built.main.list_size(i), order);
  }
  for (FlatIndex* index : {&built.abbrev, &built.mixed}) {
    for (std::size_t i = 0; i < index->size(); ++i) {
      sort_ids_short(index->ids_begin(i), index->list_size(i), order);
    }
  }
}

namespace {

const std::vector<std::string>* find_changed(const WordIndex& index, std::string_view key) {
  const auto it = index.find(key);
  return it == index.end() ? nullptr : &it->second;
}

}  // namespace

std::optional<WordList> PinyinEngine::list_of(IndexName which, std::string_view key) const {
  const WordIndex& changed = changed_indexes.named(which);
  if (!changed.empty()) {
    if (const auto* list = find_changed(changed, key)) return WordList(*list);
  }
  const FlatIndex& built = built_indexes->named(which);
  if (const auto at = built.find(key)) return built.list(*at, tables->words);
  return std::nullopt;
}

std::vector<std::pair<std::string_view, WordList>> PinyinEngine::longer_keys(
    IndexName which, std::string_view prefix) const {
  const WordIndex& changed = changed_indexes.named(which);
  const FlatIndex& built = built_indexes->named(which);
  std::vector<std::pair<std::string_view, WordList>> keys;
  for (auto it = changed.upper_bound(prefix); it != changed.end() && it->first.starts_with(prefix);
       ++it) {
    keys.emplace_back(it->first, WordList(it->second));
  }
  const std::size_t changed_count = keys.size();
  std::size_t at = built.lower_bound(prefix);
  if (at < built.size() && built.key(at) == prefix) ++at;
  for (; at < built.size() && built.key(at).starts_with(prefix); ++at) {
    const std::string_view key = built.key(at);
    if (changed_count == 0 || !changed.contains(key))
      keys.emplace_back(key, built.list(at, tables->words));
  }
  // Each index gives byte order; shorter first, then bytewise, over both.
  std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
    return a.first.size() != b.first.size() ? a.first.size() < b.first.size() : a.first < b.first;
  });
  return keys;
}

std::size_t PinyinEngine::longest_key(IndexName which) const {
  return std::max(built_indexes->keys_named(which).longest(),
                  changed_indexes.keys_named(which).longest());
}

bool PinyinEngine::has_key_starting(IndexName which, std::string_view prefix) const {
  const FlatIndex& built = built_indexes->named(which);
  const std::size_t at = built.lower_bound(prefix);
  if (at < built.size() && built.key(at).starts_with(prefix)) return true;
  const WordIndex& changed = changed_indexes.named(which);
  const auto it = changed.lower_bound(prefix);
  return it != changed.end() && it->first.starts_with(prefix);
}

void PinyinEngine::put_first(IndexName which, std::string_view key, const std::string& word) {
  mark_changed();
  WordIndex& changed = changed_indexes.named(which);
  auto it = changed.find(key);
  if (it == changed.end()) {
    const FlatIndex& built_index = built_indexes->named(which);
    const auto built = built_index.find(key);
    it = changed
             .emplace(std::string(key), built ? built_index.list(*built, tables->words).to_vector()
                                              : std::vector<std::string>())
             .first;
    if (!built && which != IndexName::mixed) changed_indexes.keys_named(which).insert(key);
  }
  std::vector<std::string>& list = it->second;
  list.erase(std::remove(list.begin(), list.end(), word), list.end());
  list.insert(list.begin(), word);
}

std::size_t PinyinEngine::key_count(IndexName which) const {
  const FlatIndex& built = built_indexes->named(which);
  return built.size() + std::count_if(changed_indexes.named(which).begin(),
                                      changed_indexes.named(which).end(),
                                      [&](const auto& entry) { return !built.find(entry.first); });
}

WordIndex PinyinEngine::index_copy(IndexName which) const {
  const FlatIndex& built = built_indexes->named(which);
  WordIndex copy;
  for (std::size_t i = 0; i < built.size(); ++i) {
    copy.emplace_hint(copy.end(), std::string(built.key(i)),
                      built.list(i, tables->words).to_vector());
  }
  for (const auto& [key, list] : changed_indexes.named(which)) copy.insert_or_assign(key, list);
  return copy;
}

}  // namespace pinyin
