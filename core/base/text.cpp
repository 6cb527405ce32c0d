#include "text.h"

#include <algorithm>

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
  const bool control = ch < 0x20 || (ch >= 0x7F && ch <= 0x9F);
  const bool bidi = ch == 0x061C || ch == 0x200E || ch == 0x200F ||
                    (ch >= 0x202A && ch <= 0x202E) || (ch >= 0x2066 && ch <= 0x2069);
  const bool zero_width = (ch >= 0x200B && ch <= 0x200D) || ch == 0x2060 || ch == 0xFEFF;
  return control || bidi || zero_width;
}

bool holds_invisible_control(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (is_invisible_control(utf8::decode(text, pos))) return true;
  }
  return false;
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  std::string out;
  for (std::size_t pos = 0;;) {
    const std::size_t hit = text.find(from, pos);
    out.append(text.substr(pos, hit - pos));
    if (hit == std::string_view::npos) return out;
    out.append(to);
    pos = hit + from.size();
  }
}

}  // namespace text
