// Small text helpers that the engine, the C interface, the hosts and the front end share.
#pragma once

#include <string>
#include <string_view>

namespace text {

// Whether every byte is below 0x80; typed keys that are not answer nothing.
bool is_ascii(std::string_view text);

// The characters that can have a wubi86 code and that the dictionary tools count as Chinese:
// the CJK unified ideographs with their extensions (U+3400-U+4DBF, U+4E00-U+9FFF,
// U+20000-U+2FA1F, U+30000-U+323AF) and the compatibility ideographs (U+F900-U+FAFF).
bool is_cjk(char32_t ch);

// Characters that steer how text is shown instead of being shown: the C0 controls, DEL and the
// C1 controls (ESC starts a terminal's screen-clearing sequences), the bidirectional controls
// (U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069: U+202E shows what follows it reversed)
// and the zero-width characters (U+200B-U+200D, U+2060, U+FEFF), which make one text look like
// another. No word of Chinese text holds one.
bool is_invisible_control(char32_t ch);

// The format characters, which steer how text is laid out or read without being shown: the
// general category Cf of Unicode 15.0 (the soft hyphen U+00AD, the Mongolian vowel separator
// U+180E, the invisible operators U+2061-U+2064, the tag characters U+E0001 and U+E0020-U+E007F,
// the bidirectional and zero-width ones above, ...), and the line and paragraph separators
// U+2028 and U+2029, which break a line where none shows. Variation selectors (U+FE00-U+FE0F,
// U+E0100-U+E01EF) are none of them: they choose how an emoji is drawn.
bool is_format_character(char32_t ch);

// Whether the UTF-8 text holds an invisible control or a format character: no word of Chinese
// text or reading of one does.
bool holds_hidden_character(std::string_view text);

// Every non-overlapping occurrence of `from`, left to right, replaced by `to`; an empty
// `from` replaces nothing.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

}  // namespace text
