// Syllable measures and key variants of typed keys: the canonical v-spelling, fuzzy-sound keys
// (southern initials, nasal finals), typo keys for a tail that does not split, and the cuts
// that candidate building and sentence planning take from the front of a key.
#include <algorithm>
#include <limits>

#include "pinyin.h"
#include "text.h"

namespace pinyin {
namespace {

// Longer keys get no fuzzy or typo keys: their combinations would multiply on every keystroke.
constexpr std::size_t kMaxVariantKeyBytes = 24;
constexpr std::size_t kMaxTypoTail = 6;
constexpr std::size_t kMaxTypoKeys = 6;

struct SoundRule {
  std::string_view from;
  std::string_view to;
};

// Applied at the start of a syllable, in this order.
constexpr SoundRule kInitialRules[] = {{"n", "l"},  {"l", "n"},  {"z", "zh"}, {"zh", "z"},
                                       {"c", "ch"}, {"ch", "c"}, {"s", "sh"}, {"sh", "s"}};
// Applied at the end of a syllable, in this order.
constexpr SoundRule kFinalRules[] = {{"ang", "an"}, {"an", "ang"}, {"eng", "en"},
                                     {"en", "eng"}, {"ing", "in"}, {"in", "ing"}};

void append_unique(std::vector<std::string>& list, std::string text) {
  if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(std::move(text));
}

// The one-rule variants of a syllable, initials first: "zan" -> "zhan", "zang" (never "zhang").
std::vector<std::string> sound_variants(std::string_view syllable) {
  std::vector<std::string> variants;
  const auto keep = [&](std::string variant) {
    if (variant != syllable) append_unique(variants, std::move(variant));
  };
  for (const SoundRule& rule : kInitialRules) {
    if (syllable.starts_with(rule.from)) {
      keep(std::string(rule.to) + std::string(syllable.substr(rule.from.size())));
    }
  }
  for (const SoundRule& rule : kFinalRules) {
    if (syllable.ends_with(rule.from)) {
      keep(std::string(syllable.substr(0, syllable.size() - rule.from.size())) +
           std::string(rule.to));
    }
  }
  return variants;
}

// Whether `text` begins with `syllable`. Byte by byte, not memcmp: completions measure the tail of
// every longer key against dozens of syllables of two to six letters, most differing at once.
bool begins_with(std::string_view text, std::string_view syllable) {
  if (syllable.size() > text.size()) return false;
  for (std::size_t i = 0; i < syllable.size(); ++i) {
    if (text[i] != syllable[i]) return false;
  }
  return true;
}

}  // namespace

bool PinyinEngine::is_syllable(std::string_view text) const {
  if (text.empty()) return false;
  const auto bucket = tables->syllables_by_letter.find(text.front());
  if (bucket == tables->syllables_by_letter.end()) return false;
  return std::find(bucket->second.begin(), bucket->second.end(), text) != bucket->second.end();
}

std::string PinyinEngine::canonical_key(std::string_view key) const {
  std::string out(key);
  for (const auto& [u, v] : tables->uv_rules) {
    if (out.find(u) != std::string::npos) out = text::replace_all(out, u, v);
  }
  return out;
}

std::vector<std::string> PinyinEngine::fuzzy_keys(std::string_view key, std::size_t limit) const {
  if (key.empty() || !text::is_ascii(key) || key.size() > kMaxVariantKeyBytes || limit == 0)
    return {};
  const std::vector<Segmentation> splits = segment_syllables(key, tables->syllables_by_letter);
  if (splits.empty() || splits.front().empty()) return {};
  const std::size_t kept = limit == std::numeric_limits<std::size_t>::max() ? limit : limit + 1;

  // Cutting after every syllable keeps "zhangzhanzhang" at limit + 1 texts instead of 27.
  std::vector<std::string> combinations{std::string()};
  for (std::string_view syllable : splits.front()) {
    std::vector<std::string> variants = sound_variants(syllable);
    std::erase_if(variants, [&](const std::string& v) { return !is_syllable(v); });
    std::vector<std::string> next;
    for (const std::string& combination : combinations) {
      append_unique(next, combination + std::string(syllable));
      for (const std::string& variant : variants) append_unique(next, combination + variant);
    }
    if (next.size() > kept) next.resize(kept);
    combinations = std::move(next);
  }

  std::vector<std::string> keys;
  // The first combination changes no syllable: it is the key itself.
  for (std::size_t i = 1; i < combinations.size() && keys.size() < limit; ++i) {
    if (list_of(IndexName::main, combinations[i])) keys.push_back(combinations[i]);
  }
  return keys;
}

std::vector<std::string> PinyinEngine::typo_keys(std::string_view key) const {
  if (key.empty() || !text::is_ascii(key) || key.size() > kMaxVariantKeyBytes) return {};
  std::size_t prefix_length = key.size();
  while (prefix_length > 0 &&
         segment_syllables(key.substr(0, prefix_length), tables->syllables_by_letter).empty()) {
    --prefix_length;
  }
  const std::string prefix(key.substr(0, prefix_length));
  const std::string tail(key.substr(prefix_length));
  if (tail.empty() || tail.size() > kMaxTypoTail) return {};

  std::vector<std::string> keys;
  // Returns whether the result is full. Deleting the only letter of "q" would give the empty
  // key, which is never offered.
  const auto try_tail = [&](const std::string& edited) {
    std::string candidate = prefix + edited;
    if (!candidate.empty() && list_of(IndexName::main, candidate)) {
      append_unique(keys, std::move(candidate));
    }
    return keys.size() >= kMaxTypoKeys;
  };
  const std::size_t m = tail.size();
  // "qign" for "qing": swaps come first because a slipped pair is the likeliest typo.
  for (std::size_t i = 0; i + 1 < m; ++i) {
    std::string edited = tail;
    std::swap(edited[i], edited[i + 1]);
    if (try_tail(edited)) return keys;
  }
  for (std::size_t i = 0; i < m; ++i) {
    if (try_tail(tail.substr(0, i) + tail.substr(i + 1))) return keys;
  }
  for (std::size_t i = 0; i < m; ++i) {
    for (char x = 'a'; x <= 'z'; ++x) {
      if (x == tail[i]) continue;
      std::string edited = tail;
      edited[i] = x;
      if (try_tail(edited)) return keys;
    }
  }
  for (std::size_t i = 0; i <= m; ++i) {
    for (char x = 'a'; x <= 'z'; ++x) {
      std::string edited = tail;
      edited.insert(edited.begin() + static_cast<std::ptrdiff_t>(i), x);
      if (try_tail(edited)) return keys;
    }
  }
  return keys;
}

const std::vector<std::string>& PinyinEngine::syllables_starting(std::string_view text) const {
  static const std::vector<std::string> none;
  const auto is_letter = [](char c) { return c >= 'a' && c <= 'z'; };
  if (text.size() < 2 || !is_letter(text[0]) || !is_letter(text[1]) ||
      tables->syllables_by_pair.empty()) {
    return none;
  }
  return tables->syllables_by_pair[(text[0] - 'a') * 26 + (text[1] - 'a')];
}

std::optional<SyllableSplit> PinyinEngine::split_syllable(std::string_view key) const {
  return text::is_ascii(key) ? split_ascii_syllable(key) : std::nullopt;
}

std::optional<SyllableSplit> PinyinEngine::split_ascii_syllable(std::string_view key) const {
  // The first syllable of syllable_list that the key begins with. The list order (longer
  // first, u-forms last) finds "lu" in "lue..." before the u-form "lue", so the longest plain
  // syllable wins, and a u-form only when no plain one matches. The plain syllables are looked
  // for among the few sharing the key's first two letters: the sentence planners split at every
  // position of the composition.
  const auto& rules = tables->uv_rules;
  const auto is_u_form = [&](const std::string& s) {
    return std::any_of(rules.begin(), rules.end(),
                       [&](const auto& rule) { return rule.first == s; });
  };
  const std::string* syllable = nullptr;
  for (const std::string& s : syllables_starting(key)) {
    if (begins_with(key, s) && !is_u_form(s)) {
      syllable = &s;
      break;
    }
  }
  for (auto rule = rules.begin(); syllable == nullptr && rule != rules.end(); ++rule) {
    if (begins_with(key, rule->first)) syllable = &rule->first;
  }
  if (syllable == nullptr) return std::nullopt;
  // The first single character listed: "qie" may list the word 企鹅 before 且, and 企 is not
  // read qie.
  SyllableSplit split{std::string(1, '\0'), syllable->size()};
  if (const auto list = list_of(IndexName::main, *syllable)) {
    const auto single = std::find_if(list->begin(), list->end(), [](std::string_view word) {
      return !word.empty() && utf8::count(word) == 1;
    });
    if (single != list->end()) split.character = *single;
  }
  return split;
}

std::size_t PinyinEngine::longest_syllable() const {
  std::size_t longest = 0;
  for (const std::string& s : tables->syllable_list) longest = std::max(longest, s.size());
  return longest;
}

std::size_t PinyinEngine::extra_syllables(std::string_view key, std::size_t from) const {
  if (from >= key.size()) return 0;
  if (tables->syllable_list.empty()) return kNoSplit;
  std::size_t count = 0;
  for (std::string_view tail = key.substr(from); !tail.empty(); ++count) {
    // Buckets run longer first, so the first match is the longest.
    const auto& bucket = syllables_starting(tail);
    const auto syllable = std::find_if(bucket.begin(), bucket.end(),
                                       [&](const std::string& s) { return begins_with(tail, s); });
    if (syllable == bucket.end()) return kNoSplit;
    tail.remove_prefix(syllable->size());
  }
  return count;
}

bool PinyinEngine::begins_syllable(std::string_view text) const {
  if (text.empty()) return false;
  const auto bucket = tables->syllables_by_letter.find(text.front());
  if (bucket == tables->syllables_by_letter.end()) return false;
  return std::any_of(bucket->second.begin(), bucket->second.end(), [&](const std::string& s) {
    return s.size() > text.size() && begins_with(s, text);
  });
}

std::optional<std::size_t> PinyinEngine::unfinished_syllable_start(std::string_view key) const {
  const auto is_letter = [](char c) { return c >= 'a' && c <= 'z'; };
  if (key.empty() || key.size() > kMaxVariantKeyBytes ||
      !std::all_of(key.begin(), key.end(), is_letter)) {
    return std::nullopt;
  }
  const SyllableTable& table = tables->syllables_by_letter;
  if (!segment_syllables(key, table).empty()) return std::nullopt;
  // The shortest tail first: "nih" is ni and an h begun, not a syllable "nih..." begun.
  const std::size_t longest = longest_syllable();
  for (std::size_t tail = 1; tail < longest && tail <= key.size(); ++tail) {
    const std::size_t from = key.size() - tail;
    if (!begins_syllable(key.substr(from))) continue;
    if (from == 0 || !segment_syllables(key.substr(0, from), table).empty()) return from;
  }
  return std::nullopt;
}

std::optional<std::size_t> PinyinEngine::longest_syllable_prefix_cut(std::string_view key) const {
  if (key.size() < 2 || !text::is_ascii(key) || tables->syllable_list.empty()) return std::nullopt;
  for (const std::string& s : syllables_starting(key)) {
    if (s.size() < key.size() && begins_with(key, s)) return s.size();
  }
  return std::nullopt;
}

std::optional<std::size_t> PinyinEngine::ambiguous_alt_cut(std::string_view key) const {
  if (key.size() < 5 || !text::is_ascii(key)) return std::nullopt;
  const auto cut = longest_syllable_prefix_cut(key);
  // An empty main index has no list for the key either.
  const auto list = cut ? list_of(IndexName::main, key) : std::nullopt;
  if (!list) return std::nullopt;

  std::optional<std::size_t> best;
  for (std::string_view word : *list) {
    if (utf8::count(word) < 2) continue;
    std::string rebuilt;
    std::size_t first_reading = 0;
    std::size_t chars = 0;
    bool known = true;
    for_each_char(word, [&](char32_t c) {
      const auto reading = tables->default_reading_of(c);
      if (!reading) {
        known = false;
      } else if (known) {
        if (chars++ == 0) first_reading = reading->size();
        rebuilt += *reading;
      }
    });
    if (!known || rebuilt != key) continue;
    if (first_reading == *cut) return std::nullopt;
    // A first reading of 0 bytes would make a tier of nothing.
    if (first_reading > 0 && first_reading < *cut && (!best || first_reading > *best)) {
      best = first_reading;
    }
  }
  return best;
}

}  // namespace pinyin
