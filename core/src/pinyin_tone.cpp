// Tone-mark rendering. Works byte by byte: every rule is about ASCII, and the bytes of a
// multi-byte UTF-8 character are never ASCII, so other text passes through untouched.
#include "pinyin_tone.h"

namespace pinyin {
namespace {

// Rows a e i o u v(ü), columns tones 1-4.
constexpr std::string_view kMarked[6][4] = {
    {"\u0101", "\u00E1", "\u01CE", "\u00E0"}, {"\u0113", "\u00E9", "\u011B", "\u00E8"},
    {"\u012B", "\u00ED", "\u01D0", "\u00EC"}, {"\u014D", "\u00F3", "\u01D2", "\u00F2"},
    {"\u016B", "\u00FA", "\u01D4", "\u00F9"}, {"\u01D6", "\u01D8", "\u01DA", "\u01DC"},
};
constexpr std::string_view kUmlautU = "\u00FC";

int vowel_row(char c) {
  switch (c) {
    case 'a':
      return 0;
    case 'e':
      return 1;
    case 'i':
      return 2;
    case 'o':
      return 3;
    case 'u':
      return 4;
    case 'v':
      return 5;
    default:
      return -1;
  }
}

bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

// Appends `text` with every v written ü, and the byte at `mark_at` (when given) replaced by its
// form with tone `tone`.
void append_converted(std::string& out, std::string_view text, std::size_t mark_at, int tone) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == mark_at) {
      out += kMarked[vowel_row(text[i])][tone - 1];
    } else if (text[i] == 'v') {
      out += kUmlautU;
    } else {
      out += text[i];
    }
  }
}

constexpr std::size_t kNoMark = std::string_view::npos;

// The letter of a syllable run that carries the mark: the first a, e or o, else the last i, u
// or v ("liu" marks u, "gui" marks i, "lve" marks e).
std::size_t mark_position(std::string_view run) {
  const std::size_t first = run.find_first_of("aeo");
  if (first != std::string_view::npos) return first;
  return run.find_last_of("iuv");
}

}  // namespace

std::string pinyin_letters_to_marked(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  std::size_t i = 0;
  while (i < text.size()) {
    if (!is_ascii_letter(text[i])) {
      out += text[i++];
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && is_ascii_letter(text[end])) ++end;
    const std::string_view run = text.substr(i, end - i);
    const char next = end < text.size() ? text[end] : '\0';
    if (next >= '1' && next <= '4') {
      const std::size_t at = mark_position(run);
      if (at == kNoMark) {
        out += run;  // "ng2": nothing to mark, the digit still goes
      } else {
        append_converted(out, run, at, next - '0');
      }
      i = end + 1;
    } else {
      append_converted(out, run, kNoMark, 0);
      // A neutral-tone 5 is dropped; 0 and 6-9 are copied as ordinary characters next.
      i = next == '5' ? end + 1 : end;
    }
  }
  return out;
}

std::string pretty(std::string_view reading) {
  std::size_t digits = 0;
  std::size_t p = 0;
  for (std::size_t i = 0; i < reading.size(); ++i) {
    if (is_ascii_digit(reading[i])) {
      ++digits;
      p = i;
    }
  }
  std::string out;
  out.reserve(reading.size() + 2);
  const bool marked = digits == 1 && p >= 1 && reading[p] >= '1' && reading[p] <= '4' &&
                      vowel_row(reading[p - 1]) >= 0;
  if (!marked) {
    append_converted(out, reading, kNoMark, 0);
    return out;
  }
  append_converted(out, reading.substr(0, p), p - 1, reading[p] - '0');
  append_converted(out, reading.substr(p + 1), kNoMark, 0);
  return out;
}

}  // namespace pinyin
