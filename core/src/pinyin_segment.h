// Splitting a toneless pinyin key ("fangan", v for u-umlaut) into syllables. The index build
// segments every main key, and typing segments the key on every keystroke, so the search keeps
// at most two partial splits per position instead of enumerating every split.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pinyin {

// First letter -> the syllables beginning with it, in the order they are tried (longer first).
using SyllableTable = std::unordered_map<char, std::vector<std::string>>;

// Syllables whose concatenation is the key. The views point into the SyllableTable that
// produced them and stay valid while that table is unchanged.
using Segmentation = std::vector<std::string_view>;

// The splits of `key`, the one that reaches the end of the key first at index 0: with fang, fan,
// gan and an as syllables, "fangan" gives [fan gan] before [fang an]. An empty key gives one
// empty split; a key holding a non-ASCII byte, or one that cannot be split whole, gives none.
std::vector<Segmentation> segment_syllables(std::string_view key, const SyllableTable& table);

}  // namespace pinyin
