// Limits of the candidate list rebuilt on every keystroke (candidate.cpp builds it as the
// session's `Ime::update_candidates` and `Ime::apply_freq_order`). They bound the work of one
// rebuild on a long or very common key such as "shi". Also what a rebuild keeps for the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pinyin {
struct PinyinEngine;
}

namespace ime {

// The capped steps (abbreviations, prefix tiers, far completions) add nothing once the list
// holds this many candidates.
inline constexpr std::size_t kCandidateCap = 512;
// Words asked of the main pinyin queries, of each typo or fuzzy key, and of wubi86.
inline constexpr std::size_t kMainQueryLimit = 512;
inline constexpr std::size_t kVariantKeyLimit = 4;
inline constexpr std::size_t kWubiLimit = 24;
// At most this many fuzzy keys, and this many fuzzy candidates from all of them.
inline constexpr std::size_t kFuzzyLimit = 8;
// Abbreviations come late, after exact words and near completions, only while the list is
// shorter than this: "ni" lists many characters, and nh's words would only bury them.
inline constexpr std::size_t kLateAbbrevBelow = 6;
// The most used characters of a syllable begun ("zh"): this many in all, of which the first
// rows come ahead of the key's own words.
inline constexpr std::size_t kStartedChars = 64;
inline constexpr std::size_t kStartedCharsAhead = 8;
// Those of the keys of at most this many letters are kept (see StartedChars).
inline constexpr std::size_t kStartedCharsKeptBytes = 2;
// The rows of a page of the candidate window, as both hosts show it.
inline constexpr std::size_t kPageRows = 9;
// The sentence candidate is planned only for queries of at least this many bytes.
inline constexpr std::size_t kSentenceMinBytes = 6;

// The most used characters of a syllable begun, kept for the keys of one or two letters ("w",
// "zh"): each reads some thirty lists, most of them cold, on the first keystroke of nearly
// every word. They are listed anew once the engine's revision changes.
struct StartedChars {
  std::uint64_t engine_revision = 0;
  std::map<std::string, std::vector<std::string>, std::less<>> by_key;
  std::vector<std::string> unkept;  // those of the last longer key

  // PinyinEngine::syllable_start_chars(key, kStartedChars); valid until the next call.
  const std::vector<std::string>& of(std::string_view key, const pinyin::PinyinEngine& engine);
};

}  // namespace ime
