/*
 * Tests code points against fixed ranges, finds hidden characters in UTF-8 text by decoding it
 * point by point, and replaces substrings left to right into a new string.
 */
#include "text.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "utf8.h"

namespace text {

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool is_cjk(char32_t ch) {
  return (ch >= 0x3400 && ch <= 0x4DBF) || (ch >= 0x4E00 && ch <= 0x9FFF) ||
         (ch >= 0xF900 && ch <= 0xFAFF) || (ch >= 0x20000 && ch <= 0x2FA1F) ||
         (ch >= 0x30000 && ch <= 0x323AF);
}

bool is_invisible_control(char32_t ch) {
  // The range 0x7F-0x9F covers DEL and the C1 controls together.
  const bool control = ch < 0x20 || (ch >= 0x7F && ch <= 0x9F);
  const bool bidi = ch == 0x061C || ch == 0x200E || ch == 0x200F ||
                    (ch >= 0x202A && ch <= 0x202E) || (ch >= 0x2066 && ch <= 0x2069);
  const bool zero_width = (ch >= 0x200B && ch <= 0x200D) || ch == 0x2060 || ch == 0xFEFF;
  return control || bidi || zero_width;
}

namespace {

// First and last code point of each run of format characters, from UnicodeData.txt 15.0; the
// separators U+2028 and U+2029 join the run of U+202A-U+202E.
constexpr std::pair<char32_t, char32_t> kFormatCharacters[] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
    {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
    {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

}  // namespace

// The table is scanned linearly, so its runs need no order; any run holding ch answers true.
bool is_format_character(char32_t ch) {
  return std::any_of(std::begin(kFormatCharacters), std::end(kFormatCharacters),
                     [ch](const auto& run) { return ch >= run.first && ch <= run.second; });
}

bool holds_hidden_character(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    // decode advances pos past each sequence; an ill-formed one yields U+FFFD, which neither test
    // accepts, so bad bytes alone never report true.
    const char32_t ch = utf8::decode(text, pos);
    if (is_invisible_control(ch) || is_format_character(ch)) return true;
  }
  return false;
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  std::string out;
  for (std::size_t pos = 0;;) {
    const std::size_t hit = text.find(from, pos);
    // When hit is npos, hit - pos is huge and substr clamps it to the rest of the text.
    out.append(text.substr(pos, hit - pos));
    if (hit == std::string_view::npos) return out;
    out.append(to);
    // Searching resumes after the replaced text, so "aaa" with from "aa" and to "b" gives "ba".
    pos = hit + from.size();
  }
}

}  // namespace text
