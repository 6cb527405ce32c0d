// Pinyin with tone marks: what the user types in the tone-marked mode ("pin1yin1" -> "pīnyīn")
// and single readings of the dictionary notation ("zho1ng" -> "zhōng"). Pure text functions;
// only the lower-case vowels a e i o u and v (for ü) are ever marked or converted.
#pragma once

#include <string>
#include <string_view>

namespace pinyin {

// Each run of ASCII letters followed by a digit 1-4 takes one mark (the first a, e or o, else
// the last i, u or v) and the digit is consumed; a 5 is consumed without a mark; 0 and 6-9
// stay. Every other byte is copied as it is. "nihao3" -> "nihǎo", "ma0" -> "ma0".
std::string pinyin_letters_to_marked(std::string_view text);

// One reading with its tone digit right after the marked vowel. Only a reading with exactly
// one digit 1-4 right after a vowel is marked; otherwise only v becomes ü ("de5" stays "de5").
std::string pretty(std::string_view reading);

}  // namespace pinyin
