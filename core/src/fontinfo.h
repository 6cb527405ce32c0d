// The names of a TrueType/OpenType font held in memory: family, version and PostScript name
// from its naming table. The input is an arbitrary file, so every read is bounds-checked and
// any malformed, truncated or incomplete file simply gives no result.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fontinfo {

struct FontInfo {
  std::string family_name;      // name ID 1, trimmed
  std::string version_string;   // name ID 5, trimmed
  std::string postscript_name;  // name ID 6, trimmed
};

// The three names as UTF-8, or nothing when the file does not hold all three in a readable form
// (Unicode or Windows UTF-16BE records, or Macintosh records read byte by byte as U+0000-U+00FF).
std::optional<FontInfo> read_font_info(std::string_view bytes);

}  // namespace fontinfo
