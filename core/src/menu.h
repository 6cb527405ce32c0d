// The reading menus of the status panel's strip: the readings a character can take, each with
// its tone marks and the glyph the annotation font draws for it, and the re-annotation of a text
// after the user picks one reading or asks for automatic readings over a whole selection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "correct.h"
#include "data.h"

namespace menu {

// One entry of a character's reading menu.
struct ReadingChoice {
  std::string reading;  // digit notation, as stored for the character ("xi2ng")
  std::string pretty;   // with tone marks ("xíng")
  // The private-use glyph that draws the character with this reading; the character itself for
  // the default reading or when the dictionary has no usable glyph code for the reading.
  std::string glyph;
  bool is_default = false;
};

// The character's readings in stored order, the default first; empty for a code point the
// dictionary does not know.
std::vector<ReadingChoice> char_readings(std::uint32_t code_point,
                                         const data::CorrectorData& record);

// Puts every known character back to its default reading and unlocks it, so that choices and
// tags already in the text no longer hold. Text tokens and unknown characters stay as they are.
void reset_to_defaults(std::vector<correct::Token>& tokens, const data::CorrectorData& record);

// The text annotated afresh with `reading` for occurrence `nth` (0 for the first) of the
// character `code_point`; every other character takes its automatic reading (phrase, sandhi),
// whatever choices or tags it carried before.
std::string correct_with_choice(std::string_view text, std::uint32_t code_point, std::size_t nth,
                                std::string_view reading, const data::CorrectorData& record);

// The text annotated afresh with automatic readings only.
std::string multi_auto_correct(std::string_view text, const data::CorrectorData& record);

}  // namespace menu
