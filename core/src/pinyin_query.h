// Results of the pinyin queries (the functions are PinyinEngine members): completions of longer
// keys with the syllables they add, prefix results and tiers, and the exact words of a key
// beside its completions. Every list is a copy; the engine's own lists are never handed out.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace pinyin {

// The max_length of prefix_search that bounds nothing.
inline constexpr std::size_t kNoLengthBound = std::numeric_limits<std::size_t>::max();

// A word of a longer key and how many syllables the rest of that key adds ("zhongguo" typed as
// "zhong": 1); kNoSplit when the rest does not split. Typed inside a syllable, the syllable it
// finishes adds none ("women" typed as "w": 1).
struct Completion {
  std::string word;
  std::size_t extra_syllables = 0;
  bool operator==(const Completion&) const = default;
};

// Words for the first `length` bytes of a key.
struct PrefixResult {
  std::vector<std::string> words;
  std::size_t length = 0;
  bool operator==(const PrefixResult&) const = default;
};

struct GroupedWords {
  std::vector<std::string> exact;
  // Counted from the start of the syllable the key ends inside, when it ends inside one.
  std::vector<Completion> completions;
  // Where that syllable begins: 0 for "zho", 2 for "daj"; none for a key that splits whole.
  std::optional<std::size_t> unfinished_from;
};

}  // namespace pinyin
