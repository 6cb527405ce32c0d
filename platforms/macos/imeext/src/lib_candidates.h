// The candidate list as the host reads it: one line per candidate, display text and source tag
// separated by a TAB, lines joined by LF.
#pragma once

#include <string>

#include "ime.h"

namespace lib {

// "你好\tpy@饮食\nni\traw": each text as committing it writes it (Ime::row_preview, glyph tags
// when annotation is on), the note of a wubi86 wildcard hit in parentheses after the text,
// a pinyin or abbreviation word from a pack tagged "py@" and the pack's badge. TAB, LF and CR
// inside a text, note or badge become spaces; "" for an empty list.
std::string candidate_lines(const ime::Ime& session);

}  // namespace lib
