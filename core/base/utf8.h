// UTF-8 text helpers shared by every module: decoding and encoding one scalar value,
// character counts and boundaries, replacement of invalid bytes, and Unicode White_Space.
// Positions are byte offsets; nothing here allocates unless it returns a string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace utf8 {

inline constexpr char32_t kReplacement = U'\uFFFD';

// A Unicode scalar value: at most U+10FFFF and not a surrogate.
constexpr bool is_scalar(std::uint32_t cp) {
  return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

// Decodes the character at `pos` and moves `pos` past it. An ill-formed sequence decodes as
// U+FFFD and `pos` moves past its maximal subpart (at least one byte), as Unicode recommends.
// `pos` must be below text.size().
char32_t decode(std::string_view text, std::size_t& pos);

// Appends the UTF-8 form of `cp`; a value that is not a scalar value appends U+FFFD.
void append(std::string& out, char32_t cp);
std::string encode(char32_t cp);

bool is_valid(std::string_view text);

// The text with every ill-formed sequence replaced by U+FFFD.
std::string sanitize(std::string_view text);

// Number of characters (scalar values, each ill-formed subpart counting as one).
std::size_t count(std::string_view text);

// Whether `pos` is a character boundary (0, text.size(), or the start of a sequence).
bool is_boundary(std::string_view text, std::size_t pos);

// The boundary after / before the character at / ending at `pos` (clamped to the text).
std::size_t next_boundary(std::string_view text, std::size_t pos);
std::size_t prev_boundary(std::string_view text, std::size_t pos);

// Unicode White_Space property.
bool is_white_space(char32_t cp);

// The text without leading and trailing White_Space characters.
std::string_view trim(std::string_view text);

}  // namespace utf8
