// The reading corrector behind pronunciation annotation: splits a text into tokens, decides
// each known character's reading (default, user choice, longest dictionary phrase, tone sandhi
// of 一 and 不) and writes the text again with every character read other than by default
// replaced by its private-use glyph tag. Pure functions over caller-owned tokens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "data.h"

namespace correct {

// Where a Han token's reading came from.
enum class ReadingSource : std::uint8_t {
  Default = 0,
  Automatic = 1,  // a phrase match or tone sandhi
  UserChoice = 2,
  Tag = 3,  // a private-use glyph tag in the text
};

struct Token {
  // Copied to the output as it is: a character the dictionary does not know, or a private-use
  // character that is no usable tag.
  struct Text {
    std::string text;
  };
  // One known character.
  struct Han {
    std::string reading;
    // How many earlier Han tokens of the same text carry the same code point.
    std::size_t occurrence = 0;
    char32_t ch = 0;  // NUL for a tag whose base code point is no scalar value
    std::uint32_t code_point = 0;
    bool locked = false;  // a user choice or a tag: resolve keeps it, sandhi skips it
    bool differs = false;
    ReadingSource source = ReadingSource::Default;
  };

  std::variant<Text, Han> value;

  Han* han() { return std::get_if<Han>(&value); }
  const Han* han() const { return std::get_if<Han>(&value); }
};

// Whether `c` lies in the private-use block, where glyph tags live.
bool is_private_use(char32_t c);

// Choice key -> the reading the user chose for that character occurrence.
using ChoiceMap = std::unordered_map<std::string, std::string>;

// "{code point}:{occurrence}" in decimal, e.g. "34892:1" for the second 行 of a text.
std::string choice_key(std::uint32_t code_point, std::size_t occurrence);

// One token per character (ill-formed bytes become U+FFFD). With `read_tags`, a usable
// private-use tag becomes a locked Han token of its base character with the tag's reading.
std::vector<Token> parse(std::string_view text, const data::CorrectorData& record, bool read_tags);

// Applies user choices, puts unlocked tokens back to their default readings and, with
// `automatic`, gives tokens the readings of the longest phrase matches (up to 8 characters).
void resolve(std::vector<Token>& tokens, const data::CorrectorData& record, bool automatic,
             const ChoiceMap& choices);

// Tone sandhi of 一 and 不, left to right, reading each neighbour as it stands at that moment.
void apply_sandhi(std::vector<Token>& tokens, const data::CorrectorData& record);

// Whether the 一 at `position` is a numeral: a digit character follows it, or one of
// 〇万亿十千百零 precedes it.
bool yi_stands_as_a_digit(const std::vector<Token>& tokens, std::size_t position);

// The text again: each Han token read other than by default as its glyph tag when the
// dictionary has one, else as its character.
std::string emit(const std::vector<Token>& tokens, const data::CorrectorData& record);

// The text with every usable glyph tag replaced by the character it draws: what the user meant
// to write, for learning and association ("银行" + the tag of 行 read háng + "长" -> 银行行长).
// Every other byte stays as it is.
std::string plain_text(std::string_view text, const data::CorrectorData& record);

}  // namespace correct
