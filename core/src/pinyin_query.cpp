// The lookups that turn a typed toneless key into candidate words: exact words in two groups,
// completions of longer keys, abbreviation and mixed keys, and the words of known prefixes.
// Lists are already in rank order; these only choose, group and cut.
#include <algorithm>
#include <limits>

#include "pinyin.h"
#include "pinyin_seen.h"
#include "text.h"

namespace pinyin {
namespace {

constexpr std::size_t kMaxCount = std::numeric_limits<std::size_t>::max();

std::size_t saturating_double(std::size_t n) {
  return n > kMaxCount / 2 ? kMaxCount : 2 * n;
}

// A result list without repeats.
struct DistinctWords {
  std::vector<std::string> words;
  SeenWords seen;

  void add(std::string_view word) {
    if (seen.insert(word)) words.emplace_back(word);
  }
  // Takes the list's words in order until `limit` words are held.
  void add_until(const WordList& list, std::size_t limit) {
    for (std::string_view word : list) {
      if (words.size() >= limit) return;
      add(word);
    }
  }
};

std::vector<std::string> first_words(const WordList& list, std::size_t limit) {
  std::vector<std::string> words;
  for (std::size_t i = 0; i < std::min(limit, list.size()); ++i) words.emplace_back(list[i]);
  return words;
}

bool has_words(const std::optional<WordList>& list) {
  return list && !list->empty();
}

}  // namespace

std::optional<PrefixResult> PinyinEngine::prefix_search(std::string_view key, std::size_t limit,
                                                        bool whole_allowed,
                                                        std::size_t max_length) const {
  if (key.empty()) return std::nullopt;
  // A prefix longer than every main key has no words: a composition of thousands of letters
  // tries a few dozen prefixes, not thousands.
  const std::size_t longest = std::min(
      {whole_allowed ? key.size() : key.size() - 1, max_length, longest_key(IndexName::main)});
  std::string prefix;
  for (std::size_t length = longest; length >= 1; --length) {
    prefix.assign(key.substr(0, length));
    const bool known = tables->phrase_keys.contains(prefix) || tables->alt_keys.contains(prefix) ||
                       is_syllable(prefix);
    if (!known) continue;
    const auto list = list_of(IndexName::main, prefix);
    if (!has_words(list)) continue;
    DistinctWords taken;
    taken.add_until(*list, limit);
    return PrefixResult{std::move(taken.words), length};
  }
  return std::nullopt;
}

std::vector<std::string> PinyinEngine::query_exact(std::string_view key, std::size_t limit) const {
  const auto list = key.empty() ? std::nullopt : list_of(IndexName::main, key);
  if (!list) return {};
  // Only the first 2 x limit distinct words take part: for limit 4, a character ninth in a list
  // of eight phrase-less words stays out even though its group would lift it.
  const std::size_t cap = saturating_double(limit);
  std::vector<std::string_view> first;
  std::vector<std::string_view> second;
  SeenWords seen;
  for (std::string_view word : *list) {
    if (first.size() + second.size() >= cap) break;
    if (!seen.insert(word)) continue;
    (utf8::count(word) == 1 || is_real_word(word) ? first : second).push_back(word);
  }
  first.insert(first.end(), second.begin(), second.end());
  std::vector<std::string> exact;
  for (std::size_t i = 0; i < first.size() && i < limit; ++i) exact.emplace_back(first[i]);
  return exact;
}

GroupedWords PinyinEngine::query_grouped(std::string_view key, std::size_t limit) const {
  GroupedWords out;
  if (key.empty()) return out;
  out.exact = query_exact(key, limit);
  out.unfinished_from = unfinished_syllable_start(key);
  // A key that ends inside a syllable is measured from where that syllable begins: "w" to
  // "wo" finishes the syllable and adds none, where the tail "o" alone would split into none.
  const auto count_of = [&](std::string_view longer) {
    if (!out.unfinished_from) return extra_syllables(longer, key.size());
    const std::size_t from_start = extra_syllables(longer, *out.unfinished_from);
    return from_start == kNoSplit || from_start == 0 ? kNoSplit : from_start - 1;
  };
  // Completions are only deduplicated among themselves and kept in walk order, so the first
  // `limit` of 2 x limit gathered are the first `limit` gathered: the walk stops there.
  SeenWords seen;
  for_each_longer_key(IndexName::main, key, [&](std::string_view longer, const auto& list) {
    if (out.completions.size() >= limit) return false;
    std::optional<std::size_t> count;  // measured once a word of this key is taken
    for (std::string_view word : list) {
      if (out.completions.size() >= limit) return false;
      if (!seen.insert(word)) continue;
      if (!count) count = count_of(longer);
      out.completions.push_back({std::string(word), *count});
    }
    return true;
  });
  return out;
}

std::vector<std::string> PinyinEngine::syllable_start_chars(std::string_view key,
                                                            std::size_t limit) const {
  std::vector<std::string> chars;
  if (key.empty() || limit == 0) return chars;
  const auto bucket = tables->syllables_by_letter.find(key.front());
  if (bucket == tables->syllables_by_letter.end()) return chars;
  // One cursor per list, on its next character with a frequency: the key's own list ("e"
  // lists 饿) and that of each longer syllable it begins.
  struct Cursor {
    std::string_view key;
    WordList list;
    std::size_t at = 0;
    std::uint32_t freq = 0;
  };
  std::vector<Cursor> cursors;
  const auto open = [&](std::string_view list_key) {
    if (auto list = list_of(IndexName::main, list_key)) cursors.push_back({list_key, *list});
  };
  open(key);
  for (const std::string& syllable : bucket->second) {
    if (syllable.size() > key.size() && syllable.starts_with(key)) open(syllable);
  }
  // A list runs through its words with a frequency, most used first, then the rest: the
  // first character without one ends it. Words learned and put first are passed over.
  const auto advance = [&](Cursor& c) {
    for (; c.at < c.list.size(); ++c.at) {
      const std::string_view word = c.list[c.at];
      if (word.empty() || utf8::count(word) != 1) continue;
      const auto id = c.list.id(c.at);
      const std::uint8_t marks = id ? tables->word_marks[*id] : tables->marks_of(word);
      if ((marks & kHasFreq) == 0) {
        if (!user_promoted.empty() && user_promoted.contains(std::string(word))) continue;
        break;
      }
      c.freq = id ? tables->word_freq[*id] : *tables->freq_of(word);
      return true;
    }
    c.at = c.list.size();
    return false;
  };
  const auto later = [&](const Cursor* a, const Cursor* b) {
    if (a->freq != b->freq) return a->freq < b->freq;
    const std::string_view wa = a->list[a->at];
    const std::string_view wb = b->list[b->at];
    const std::int64_t ra = text_rank(wa);
    const std::int64_t rb = text_rank(wb);
    return ra != rb ? ra > rb : wa > wb;
  };
  std::vector<Cursor*> heads;
  for (Cursor& c : cursors) {
    if (advance(c)) heads.push_back(&c);
  }
  std::make_heap(heads.begin(), heads.end(), later);
  // Characters read otherwise under their key (长 under zhang), most used first, for when the
  // characters read so by default run out.
  std::vector<std::string_view> others;
  SeenWords taken;
  while (!heads.empty() && chars.size() < limit) {
    std::pop_heap(heads.begin(), heads.end(), later);
    Cursor* c = heads.back();
    const std::string_view word = c->list[c->at];
    std::size_t pos = 0;
    if (tables->default_reading_of(utf8::decode(word, pos)) != c->key) {
      others.push_back(word);
    } else if (taken.insert(word)) {
      chars.emplace_back(word);
    }
    ++c->at;
    if (advance(*c)) {
      std::push_heap(heads.begin(), heads.end(), later);
    } else {
      heads.pop_back();
    }
  }
  for (const std::string_view word : others) {
    if (chars.size() >= limit) break;
    if (taken.insert(word)) chars.emplace_back(word);
  }
  return chars;
}

std::vector<std::string> PinyinEngine::query_abbrev(std::string_view key, std::size_t limit) const {
  if (key.size() < 2) return {};
  DistinctWords taken;
  if (const auto list = list_of(IndexName::abbrev, key)) taken.add_until(*list, limit);
  if (taken.words.size() >= limit) return std::move(taken.words);
  for_each_longer_key(IndexName::abbrev, key, [&](std::string_view, const auto& list) {
    taken.add_until(list, limit);
    return taken.words.size() < limit;
  });
  return std::move(taken.words);
}

std::vector<std::string> PinyinEngine::query_mixed(std::string_view key, std::size_t limit) const {
  const auto list = key.size() < 3 ? std::nullopt : list_of(IndexName::mixed, key);
  return list ? first_words(*list, limit) : std::vector<std::string>();
}

std::vector<std::string> PinyinEngine::query_short(std::string_view key, std::size_t limit) const {
  std::vector<std::string> words = query_abbrev(key, limit);
  if (words.size() >= limit) return words;
  for (std::string& word : query_mixed(key, limit)) {
    if (words.size() >= limit) break;
    if (std::find(words.begin(), words.end(), word) == words.end()) {
      words.push_back(std::move(word));
    }
  }
  return words;
}

std::optional<PrefixResult> PinyinEngine::short_prefix(std::string_view key,
                                                       std::size_t limit) const {
  if (!text::is_ascii(key)) return std::nullopt;
  return short_ascii_prefix(key, limit);
}

std::optional<PrefixResult> PinyinEngine::short_ascii_prefix(std::string_view key,
                                                             std::size_t limit) const {
  // Abbreviation keys run to about a dozen letters; a longer prefix cannot be one.
  constexpr std::size_t kLongestShortKey = 12;
  if (key.size() < 2) return std::nullopt;
  for (std::size_t length = std::min(key.size(), kLongestShortKey); length >= 2; --length) {
    const std::string_view prefix = key.substr(0, length);
    for (IndexName which : {IndexName::abbrev, IndexName::mixed}) {
      const auto list = list_of(which, prefix);
      if (has_words(list)) return PrefixResult{first_words(*list, limit), length};
    }
  }
  return std::nullopt;
}

std::vector<PrefixResult> PinyinEngine::prefix_tiers(std::string_view key,
                                                     std::size_t limit) const {
  std::vector<PrefixResult> tiers;
  if (key.size() < 2 || !text::is_ascii(key)) return tiers;
  for (std::size_t bound = key.size() - 1;;) {
    auto found = prefix_search(key, limit, true, bound);
    if (!found) break;
    const std::size_t length = found->length;
    tiers.push_back(std::move(*found));
    if (tiers.size() == 2 || length == 1) break;
    bound = length - 1;
  }
  const auto tier_of_length = [&](std::size_t length) {
    return std::find_if(tiers.begin(), tiers.end(),
                        [&](const PrefixResult& t) { return t.length == length; });
  };
  // "fangan" listing only 反感 (fan gan): the tier for "fan" goes first, ahead of "fang".
  if (const auto cut = ambiguous_alt_cut(key)) {
    const auto list = list_of(IndexName::main, key.substr(0, *cut));
    if (has_words(list)) {
      auto tier = tier_of_length(*cut);
      if (tier == tiers.end()) {
        tiers.insert(tiers.begin(), PrefixResult{list->to_vector(), *cut});
      } else {
        tier->words = list->to_vector();
        std::rotate(tiers.begin(), tier, tier + 1);
      }
    }
  }
  if (const auto cut = longest_syllable_prefix_cut(key)) {
    const auto list = list_of(IndexName::main, key.substr(0, *cut));
    if (has_words(list)) {
      auto tier = tier_of_length(*cut);
      if (tier == tiers.end()) {
        tiers.push_back(PrefixResult{list->to_vector(), *cut});
      } else {
        tier->words = list->to_vector();
      }
    }
  }
  return tiers;
}

bool PinyinEngine::is_real_word(std::string_view word) const {
  return tables->is_real_word(word) ||
         (!user_promoted.empty() && user_promoted.contains(std::string(word)));
}

bool PinyinEngine::is_unused_char(std::string_view word) const {
  if (!tables->has_counted_chars() || utf8::count(word) != 1) return false;
  std::size_t pos = 0;
  return !tables->is_counted_char(utf8::decode(word, pos));
}

bool PinyinEngine::is_phrase_key(const std::string& key) const {
  return tables->phrase_keys.contains(key);
}

std::uint32_t PinyinEngine::corpus_freq_of(std::string_view word) const {
  return tables->freq_of(word).value_or(0);
}

std::optional<std::string> PinyinEngine::pack_of(const std::string& word) const {
  if (tables->word_packs.empty()) return std::nullopt;
  const auto id = tables->words.find(word);
  const std::uint32_t* pack = id ? tables->word_packs.find(*id) : nullptr;
  if (pack == nullptr) return std::nullopt;
  return std::string(tables->pack_ids.word(*pack));
}

}  // namespace pinyin
