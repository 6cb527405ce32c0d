// Results of the syllable measures on typed keys (the functions are PinyinEngine members): the
// first syllable of a key with a character to show for it, and the count that says a tail
// does not split into syllables.
#pragma once

#include <cstddef>
#include <limits>
#include <string>

namespace pinyin {

// extra_syllables of a tail that does not split: "zhongq" after "zhong" leaves "q".
inline constexpr std::size_t kNoSplit = std::numeric_limits<std::size_t>::max();

// The longest syllable a key begins with and one character read so. The character is a
// one-byte text holding NUL when the syllable lists no single character.
struct SyllableSplit {
  std::string character;
  std::size_t length = 0;
  bool operator==(const SyllableSplit&) const = default;
};

}  // namespace pinyin
