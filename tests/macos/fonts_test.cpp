// Fonts and text on real pixels: exact PostScript names, fonts registered from a file, the
// baseline of a line drawn at a point or in a rectangle, and wrapped text heights.
#include "fonts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using plat::Font;
using plat::Graphics;
using plat::Image;
using plat::Point;
using plat::Rect;

TEST(FontNamed, TakesOnlyTheExactPostScriptName) {
  struct Case {
    const char* name;
    bool found;
  } cases[] = {
      {"DejaVuSans", true},       {"DejaVuSans-Bold", true},  {"dejavusans", false},
      {"DejaVu Sans", false},     {"DejaVuSans-Nope", false}, {"", false},
      {"Selmaru-Nothing", false},
  };
  for (const auto& c : cases) {
    auto font = plat::font_named(c.name, 20);
    ASSERT_EQ(font.has_value(), c.found) << c.name;
    if (!font) continue;
    EXPECT_EQ(font->postscript_name, c.name);
    EXPECT_EQ(font->point_size, 20);
    EXPECT_GT(font->ascender, 0) << c.name;
    EXPECT_LT(font->descender, 0) << c.name;
  }
}

TEST(SystemFonts, ComeFromTheInstalledUiFonts) {
  EXPECT_EQ(plat::system_font(12).postscript_name, "DejaVuSans");
  EXPECT_EQ(plat::bold_system_font(12).postscript_name, "DejaVuSans-Bold");
  EXPECT_EQ(plat::monospaced_system_font(11).postscript_name, "DejaVuSansMono");
  // The CJK face fills in what the Latin one lacks: a Chinese text has a real width.
  EXPECT_GT(plat::text_size("中文", plat::system_font(20)).width, 30);
}

// A copy of an installed font renamed in its name table: unknown to fontconfig until the
// file is registered.
std::string renamed_font_copy() {
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  auto replace_all = [&](std::string from, std::string to, bool utf16) {
    if (utf16) {
      std::string f, t;
      for (char c : from) f += std::string(1, '\0') + c;
      for (char c : to) t += std::string(1, '\0') + c;
      from = f, to = t;
    }
    for (auto at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at))
      bytes.replace(at, from.size(), to);
  };
  for (bool utf16 : {false, true}) {
    replace_all("DejaVuSans", "VorlenTest", utf16);
    replace_all("DejaVu Sans", "Vorlen Test", utf16);
  }
  const std::string path = ::testing::TempDir() + "vorlen-renamed.ttf";
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST(RegisterFontFile, MakesTheFaceAvailableByName) {
  ASSERT_FALSE(plat::font_named("VorlenTest", 12));
  const std::string not_a_font = ::testing::TempDir() + "vorlen-not-a-font.ttf";
  std::ofstream(not_a_font) << "plain text";
  EXPECT_FALSE(plat::register_font_file(not_a_font));
  EXPECT_FALSE(plat::register_font_file(::testing::TempDir() + "vorlen-missing.ttf"));

  ASSERT_TRUE(plat::register_font_file(renamed_font_copy()));
  auto font = plat::font_named("VorlenTest", 12);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->family, "Vorlen Test");
  EXPECT_GT(plat::text_size("H", *font).width, 0);
}

// Rows of a (height × scale) image: the line just below the last ink row is the baseline of
// a glyph that sits on it, such as "H".
TEST(DrawText, PutsTheBaselineWhereTheMetricsSay) {
  const Font font = plat::system_font(40);
  const double view_h = 120;
  struct Case {
    const char* name;
    bool flipped;
    bool in_rect;
    double scale;
  } cases[] = {
      {"flipped point", true, false, 1},   {"flipped point @2x", true, false, 2},
      {"plain point", false, false, 1},    {"plain point @2x", false, false, 2},
      {"flipped rect @2x", true, true, 2}, {"plain rect", false, true, 1},
  };
  for (const auto& c : cases) {
    Image image(int(200 * c.scale), int(view_h * c.scale));
    {
      Graphics g(image, c.scale);
      if (!c.flipped) g.flip(view_h);
      const plat::TextStyle style{.font = font};
      const Point at{10, 20};
      if (c.in_rect)
        plat::draw_text(g, "H", style, Rect{at, {150, 80}});
      else
        plat::draw_text(g, "H", style, at);
    }
    // Baseline from the top of the image, in points.
    double baseline = 0;
    if (c.flipped) baseline = 20 + font.ascender;
    if (!c.flipped && !c.in_rect) baseline = view_h - (20 - font.descender);
    if (!c.flipped && c.in_rect) baseline = view_h - (20 + 80) + font.ascender;
    auto [first, last] = image.ink_rows(0x10);
    ASSERT_GE(first, 0) << c.name;
    EXPECT_NEAR(last + 1, baseline * c.scale, 1) << c.name;
    // "H" stands about three quarters of the point size above its baseline.
    const double height = (last + 1 - first) / c.scale;
    EXPECT_NEAR(height, 0.73 * font.point_size, 1.5) << c.name;
  }
}

TEST(TextBlockHeight, MatchesTheWrappedTextAsDrawn) {
  const plat::TextStyle style{.font = plat::system_font(20)};
  const double line = plat::text_size("Hg", style).height;
  struct Case {
    const char* text;
    double width;
    int lines;
  } cases[] = {
      {"Hg", 300, 1},
      {"the quick brown fox jumps over the lazy dog", 120, 4},
      {"汉字的文本没有空格也能在任意两个字之间换行", 100, 5},
      {"antidisestablishmentarianism", 60, 6},  // a word alone too long: cut inside it
  };
  for (const auto& c : cases) {
    const double h = plat::text_block_height(c.text, style, c.width);
    EXPECT_GE(h, c.lines * line - 0.5) << c.text;
    EXPECT_LE(h, (c.lines + 1) * line) << c.text;
    Image image(int(c.width), int(h + 2 * line));
    {
      Graphics g(image, 1);
      plat::draw_text(g, c.text, style, Rect{{0, 0}, {c.width, h + 2 * line}});
    }
    auto [first, last] = image.ink_rows();
    ASSERT_GE(first, 0) << c.text;
    EXPECT_LE(last, std::ceil(h)) << c.text;  // nothing drawn below the measured height
    EXPECT_GT(last + 1, h - line) << c.text;  // and the last line is where it says
    EXPECT_LT(image.ink_columns().second, c.width) << c.text;
  }
}

TEST(DrawText, TruncatesTheTailToTheWidth) {
  const plat::TextStyle style{.font = plat::system_font(16),
                              .line_break = plat::LineBreak::TruncateTail};
  const char* text = "a long line that cannot fit in the rectangle it is drawn in";
  Image image(300, 60);
  {
    Graphics g(image, 1);
    plat::draw_text(g, text, style, Rect{{0, 0}, {100, 60}});
  }
  auto [first, last] = image.ink_rows();
  EXPECT_LT(last - first, 1.5 * plat::text_size("Hg", style).height);  // one line only
  EXPECT_LT(image.ink_columns().second, 100);
  EXPECT_GT(image.ink_columns().second, 80);
}

}  // namespace
