// The candidate list, rebuilt whole from the composition on every keystroke: the most used
// characters of a syllable begun, the sentence candidate, exact words, abbreviations, typo and
// fuzzy words, near completions, late abbreviations, prefix tiers, far completions, wubi86 words,
// the fallbacks and the typed text itself, in that order (a key ending in a syllable begun takes
// its near completions before the typo words); then the user's order over the leading learnable
// run.
#include "candidate.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "ime.h"
#include "pinyin_seen.h"
#include "text.h"

namespace ime {
namespace {

// The new list with its seen set: the first step that produces a text keeps it. The set views
// the texts of the listed candidates, so it is built anew whenever the list moves them.
struct ListBuilder {
  std::vector<Candidate> list;
  pinyin::SeenWords seen;
  bool seen_stale = false;  // the list moved its texts; `seen` is built anew before it is read

  // Takes over the storage of the previous list: "shi" lists some 800 candidates on every
  // keystroke, and growing a fresh list to that size would move them all several times.
  explicit ListBuilder(std::vector<Candidate> storage) : list(std::move(storage)) {
    list.clear();
    list.reserve(kCandidateCap);
  }

  // Empty texts are never listed: the front end skips an empty row, which would shift the
  // index of every later candidate it commits.
  bool add(std::string_view text, const char* source, std::size_t consumed, bool learnable,
           const std::string& note = {}) {
    if (seen_stale) see_all();
    if (text.empty() || seen.contains(text)) return false;
    const bool moves = list.size() == list.capacity();
    list.push_back(Candidate{std::string(text), source, note, consumed, learnable});
    if (moves) {
      see_all();
    } else {
      seen.insert(list.back().text);
    }
    return true;
  }
  // The seen set anew, over the list as it stands.
  void see_all() {
    seen = pinyin::SeenWords{};
    for (const Candidate& c : list) seen.insert(c.text);
    seen_stale = false;
  }
  // Whether fewer than `count` candidates are held that `skipped` does not pick.
  template <class Pred>
  bool fewer_than(std::size_t count, Pred skipped) const {
    std::size_t held = 0;
    for (const Candidate& c : list) {
      if (!skipped(c) && ++held >= count) return false;
    }
    return true;
  }
  // Keeps the candidates `rare` picks off the first page while others can fill it: when one of
  // them is on it, those ahead of the kPageRows-th other candidate (the last, in a shorter
  // list) go right behind that one, each part in its order. The rest stays where it is.
  template <class Pred>
  void keep_off_first_page(Pred rare) {
    std::size_t others = 0;
    std::size_t end = 0;   // just past the kPageRows-th other candidate, or the list's end
    bool on_page = false;  // a rare one on the first page
    bool moves = false;    // ... with another candidate after it
    for (; end < list.size() && others < kPageRows; ++end) {
      if (!rare(list[end])) {
        ++others;
        moves = moves || on_page;
      } else if (end < kPageRows) {
        on_page = true;
      }
    }
    if (!moves) return;
    const auto page_end = list.begin() + static_cast<std::ptrdiff_t>(end);
    std::stable_partition(list.begin(), page_end, [&](const Candidate& c) { return !rare(c); });
    seen_stale = true;
  }
  // The capped steps check before each word, so they stop at exactly kCandidateCap.
  bool full() const { return list.size() >= kCandidateCap; }
  template <class Words>
  void add_capped(const Words& words, const char* source, std::size_t consumed) {
    for (std::string_view word : words) {
      if (full()) return;
      add(word, source, consumed, false);
    }
  }
};

bool all_lowercase_letters(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

bool is_far(const pinyin::Completion& completion) {
  return completion.extra_syllables >= 2;  // kNoSplit included
}

}  // namespace

void Ime::update_candidates() {
  ListBuilder b(std::move(candidates));
  const std::string& text = composer.text;
  const std::size_t caret = composer.caret;
  const bool inside = caret > 0 && caret < text.size();
  // With the caret inside "nihao|ma" the words are for "nihao", and committing one keeps "ma":
  // every word found for the letters before the caret consumes just those letters.
  const std::string_view query = inside ? std::string_view(text).substr(0, caret) : text;
  const std::size_t consumed = inside ? caret : 0;
  // The user's order for the key, looked up once: it keeps picked characters in place below and
  // lifts the user's words at the end.
  const std::vector<std::string>* picked = user_order();

  if (scheme != kSchemeWubi) {
    // A character that running text does not show (𠮾 under "ng", 黒 under "hei", 説 under
    // "shuo") stands where its step puts it, after the characters of its reading that have a
    // frequency, but off the first page while other candidates can fill it: "cou" would list
    // 凑 辏 腠 and eleven of them ahead of 凑合. One the user picked for this key is not moved,
    // so that the user's order lifts it.
    const auto unused = [&](const Candidate& c) {
      return pinyin.is_unused_char(c.text) &&
             (picked == nullptr ||
              std::find(picked->begin(), picked->end(), c.text) == picked->end());
    };
    const pinyin::GroupedWords grouped = pinyin.query_grouped(query, kMainQueryLimit);
    const std::vector<std::string>& exact = grouped.exact;
    // "da|j": the letters after da begin a syllable; completions would stand for the rest.
    const std::optional<std::size_t> unfinished = inside ? std::nullopt : grouped.unfinished_from;

    // "w", "zh", "zho": a syllable begun and no syllable yet. Its most used characters come
    // first, a page's worth ahead of the key's own words (a lone "n" lists only rare ones),
    // the rest after them, ahead of initials words ("zh" as z-h lists 最后 and five hundred
    // more) and of completions in spelling order ("w" would list 哇 and 娃 before 我).
    const std::vector<std::string> none;
    const std::vector<std::string>& started =
        unfinished == 0 ? started_chars.of(query, pinyin) : none;
    const std::size_t ahead = std::min(started.size(), kStartedCharsAhead);
    for (std::size_t i = 0; i < ahead; ++i) b.add(started[i], "py", 0, true);

    if ((features & kSentence) && !inside && exact.empty() && query.size() >= kSentenceMinBytes) {
      // One word is no sentence: that is what the exact, prefix and abbreviation steps offer.
      const auto plan = plan_lattice(query);
      if (plan && word_piece_count(*plan) >= 2) b.add(plan_text(*plan), "py", 0, true);
    }
    for (const std::string& word : exact) b.add(word, "py", consumed, true);
    for (std::size_t i = ahead; i < started.size(); ++i) b.add(started[i], "py", 0, true);

    std::vector<std::string> abbrev;
    if ((features & kAbbrev) && query.size() >= 2 && all_lowercase_letters(query)) {
      abbrev = pinyin.query_short(query, kMainQueryLimit);
    }
    bool abbrev_added = false;
    if (exact.empty()) {
      b.add_capped(abbrev, "ab", consumed);
      abbrev_added = true;
    }

    // Completions would stand for letters past the caret that the user has not reached.
    std::vector<std::string_view> near;
    std::vector<std::string_view> far;
    if (!inside) {
      pinyin::SeenWords split;
      for (const pinyin::Completion& completion : grouped.completions) {
        if (!split.insert(completion.word)) continue;
        (is_far(completion) ? far : near).push_back(completion.word);
      }
    }
    // "zhon" is zhong begun, not zhan mistyped: its completions come before the typo words,
    // within the cap, as "zh" begins some five hundred of them.
    if (unfinished) b.add_capped(near, "py", 0);

    // A lone letter is the start of a syllable, not a typo: "y" offering 啊 and 鄂 (the keys
    // "a" and "e" one substitution away) ahead of 呀 and 一 would meet every first keystroke.
    if (exact.empty() && (features & kTypo) && query.size() > 1) {
      for (const std::string& key : pinyin.typo_keys(query)) {
        for (const std::string& word : pinyin.query_exact(key, kVariantKeyLimit)) {
          b.add(word, "py", consumed, false);
        }
      }
    }

    if (features & kFuzzy) {
      // Eight guesses at most: "zansan" has variants for both syllables, each with words.
      std::size_t added = 0;
      for (const std::string& key : pinyin.fuzzy_keys(query, kFuzzyLimit)) {
        for (const std::string& word : pinyin.query_exact(key, kVariantKeyLimit)) {
          if (added == kFuzzyLimit) break;
          if (b.add(word, "py", consumed, false)) ++added;
        }
        if (added == kFuzzyLimit) break;
      }
    }

    if (!unfinished) {
      for (std::string_view word : near) b.add(word, "py", 0, false);
    }

    // Characters kept off the first page (below) do not count: "nou" lists 耨 and seven of
    // them, and would otherwise offer no abbreviation at all.
    if (!abbrev_added && b.fewer_than(kLateAbbrevBelow, unused)) {
      b.add_capped(abbrev, "ab", consumed);
    }

    if (query.size() > 3 && text::is_ascii(query)) {
      for (const pinyin::PrefixResult& tier : pinyin.prefix_tiers(query, kMainQueryLimit)) {
        if (tier.length == 0 || tier.length >= query.size()) continue;
        b.add_capped(tier.words, "pre", tier.length);
      }
    }
    b.add_capped(far, "py", 0);
    b.keep_off_first_page(unused);
  }

  if (scheme == kSchemeWubi && text::is_ascii(text) && text.find('z') != std::string::npos) {
    // z is the wildcard letter: "gzz" lists what any two letters after g spell, each with its
    // code, and nothing else, not even the typed text.
    for (const wubi86::WildcardHit& hit : wubi.query_wildcard(text, kWubiLimit)) {
      b.add(hit.word, "wb", 0, false, hit.code);
    }
    candidates = std::move(b.list);
    return;
  }
  if (scheme != kSchemePinyin) {
    const wubi86::WubiWords found = wubi.query(text, kWubiLimit);
    for (std::size_t i = 0; i < found.words.size(); ++i) {
      b.add(found.words[i], "wb", 0, i < found.exact_count);
    }
  }

  if (b.list.empty() && !text.empty()) {
    if (scheme != kSchemeWubi && text::is_ascii(text)) {
      if (const auto prefix = pinyin.prefix_search(text, kMainQueryLimit, false)) {
        for (const std::string& word : prefix->words) b.add(word, "py", prefix->length, true);
      }
    }
    if (scheme != kSchemePinyin) {
      if (const auto split = wubi.split_query(text, kWubiLimit)) {
        for (const std::string& word : split->words) b.add(word, "wb", split->prefix_length, true);
      }
    }
    if (b.list.empty()) b.add(text, "raw", 0, false);
  }
  candidates = std::move(b.list);
  if (picked != nullptr) apply_freq_order(*picked);
}

const std::vector<std::string>& StartedChars::of(std::string_view key,
                                                 const pinyin::PinyinEngine& engine) {
  if (engine.revision != engine_revision) {
    by_key.clear();
    engine_revision = engine.revision;
  }
  if (key.size() > kStartedCharsKeptBytes) {
    unkept = engine.syllable_start_chars(key, kStartedChars);
    return unkept;
  }
  auto kept = by_key.find(key);
  if (kept == by_key.end()) {
    kept = by_key.emplace(key, engine.syllable_start_chars(key, kStartedChars)).first;
  }
  return kept->second;
}

const std::vector<std::string>* Ime::user_order() const {
  if (!(features & kFreqOrder) || composer.text.empty() || user_data.freq.empty()) return nullptr;
  const std::vector<std::string>* order = user_data.order_for(order_key(composer.text));
  return order == nullptr || order->empty() ? nullptr : order;
}

void Ime::apply_freq_order(const std::vector<std::string>& order) {
  if (candidates.empty()) return;
  std::unordered_map<std::string_view, std::size_t> rank;
  for (std::size_t i = 0; i < order.size(); ++i) rank.emplace(order[i], i);

  // Only the learnable run at the head moves: a learned word that comes back here only as a
  // fuzzy guess must not jump ahead of the exact words.
  const auto run_end = std::find_if(candidates.begin(), candidates.end(),
                                    [](const Candidate& c) { return !c.learnable; });
  const auto listed = [&](const Candidate& c) { return rank.contains(c.text); };
  const auto promoted_end = std::stable_partition(candidates.begin(), run_end, listed);
  std::stable_sort(candidates.begin(), promoted_end, [&](const Candidate& a, const Candidate& b) {
    return rank.at(a.text) < rank.at(b.text);
  });
}

}  // namespace ime
