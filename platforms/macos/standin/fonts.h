// Fonts and text: the system, bold and monospaced system fonts, fonts by exact PostScript
// name, fonts registered from a file for this process, and text measured and drawn at a
// point or in a rectangle. One point is one pixel at scale 1. Main thread only.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "foundation.h"
#include "graphics.h"

namespace plat {

enum class FontWeight { Regular = 400, Medium = 500, Semibold = 600, Bold = 700 };

// A face at a size. The metrics are the face's own (from its file), scaled to the size.
struct Font {
  std::string postscript_name;  // of the primary face; empty when the face has none
  std::string family;           // families in order of preference, comma separated
  int weight = 400;
  bool italic = false;
  double point_size = 12;
  double ascender = 0;   // above the baseline, > 0
  double descender = 0;  // below the baseline, <= 0
  bool operator==(const Font&) const = default;
};

// The system fonts come from the installed UI fonts: a Latin face with a CJK face after it
// for the characters it lacks.
Font system_font(double size, FontWeight weight = FontWeight::Regular);
Font bold_system_font(double size);
Font monospaced_system_font(double size, FontWeight weight = FontWeight::Regular);

// The font whose PostScript name is exactly `name` (case included); none when no installed
// or registered face has it, so that callers take their fallback.
std::optional<Font> font_named(std::string_view name, double size);

// Makes the faces of a font file available to this process by their names; false when the
// file cannot be read as a font.
bool register_font_file(const std::filesystem::path& path);

enum class TextAlign { Left, Center, Right };
enum class LineBreak {
  WordWrap,      // wrap at word boundaries (inside a word when it alone is too long)
  TruncateTail,  // one line, cut at the end with "…"
  Clip,          // one line, clipped
};

struct TextStyle {
  Font font;
  Color color = {0, 0, 0, 1};
  TextAlign align = TextAlign::Left;
  LineBreak line_break = LineBreak::WordWrap;
  double line_spacing = 0;  // extra points between lines
};

// Size of the text on lines broken only at its line breaks.
Size text_size(std::string_view text, const Font& font);
Size text_size(std::string_view text, const TextStyle& style);
// Height of the text wrapped at word boundaries at `width` (not rounded).
double text_block_height(std::string_view text, const TextStyle& style, double width);

// Draws the text on its own lines. In a flipped space the top of the first line box is at
// `at` and its baseline at at.y + ascender; in a plain space `at` is the bottom left of the
// line box and the baseline at at.y + |descender|.
void draw_text(Graphics& g, std::string_view text, const TextStyle& style, Point at);
// Draws the text from the top of `r`, laid out at its width by the style's line break and
// alignment, clipped to `r`.
void draw_text(Graphics& g, std::string_view text, const TextStyle& style, Rect r);

}  // namespace plat
