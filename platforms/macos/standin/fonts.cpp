// Fonts through fontconfig and FreeType, text through pango on cairo. The pango context runs
// at 72 dots per inch with unhinted metrics, so that a text measures the same at every scale.
#include "fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <cstdlib>
#include <map>
#include <utility>

namespace plat {

namespace {

constexpr const char* kLatinUiFamily = "DejaVu Sans";
constexpr const char* kCjkUiFamily = "WenQuanYi Micro Hei";
constexpr const char* kLatinMonoFamily = "DejaVu Sans Mono";
constexpr const char* kCjkMonoFamily = "WenQuanYi Micro Hei Mono";

struct FaceInfo {
  std::string postscript_name;
  double ascender_em = 0.8;  // per unit of point size
  double descender_em = -0.2;
};

struct TextSystem {
  FT_Library freetype = nullptr;
  PangoFontMap* font_map = nullptr;
  PangoContext* context = nullptr;
  std::map<std::pair<std::string, int>, FaceInfo> faces;

  TextSystem() {
    if (FT_Init_FreeType(&freetype) != 0) std::abort();
    font_map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (!font_map) std::abort();
    context = pango_font_map_create_context(font_map);
    pango_cairo_context_set_resolution(context, 72);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
  }

  // Metrics straight from the font file, as the face's designer set them.
  const FaceInfo& face(const std::string& file, int index) {
    auto key = std::make_pair(file, index);
    auto it = faces.find(key);
    if (it != faces.end()) return it->second;
    FaceInfo info;
    FT_Face f = nullptr;
    if (FT_New_Face(freetype, file.c_str(), index, &f) == 0) {
      if (const char* ps = FT_Get_Postscript_Name(f)) info.postscript_name = ps;
      if (f->units_per_EM > 0) {
        info.ascender_em = double(f->ascender) / f->units_per_EM;
        info.descender_em = double(f->descender) / f->units_per_EM;
      }
      FT_Done_Face(f);
    }
    return faces.emplace(key, info).first->second;
  }
};

TextSystem& text_system() {
  static TextSystem* system = new TextSystem;  // lives as long as the process
  return *system;
}

std::string string_of(FcPattern* p, const char* object) {
  FcChar8* s = nullptr;
  return FcPatternGetString(p, object, 0, &s) == FcResultMatch ? reinterpret_cast<char*>(s) : "";
}

int int_of(FcPattern* p, const char* object, int otherwise) {
  int v = 0;
  return FcPatternGetInteger(p, object, 0, &v) == FcResultMatch ? v : otherwise;
}

Font font_from_face(std::string family, int weight, bool italic, double size,
                    const std::string& file, int index) {
  const FaceInfo& info = text_system().face(file, index);
  Font font;
  font.postscript_name = info.postscript_name;
  font.family = std::move(family);
  font.weight = weight;
  font.italic = italic;
  font.point_size = size;
  font.ascender = info.ascender_em * size;
  font.descender = info.descender_em * size;
  return font;
}

// The face fontconfig picks for the first of `families` at `weight`: its metrics are the
// font's, while later families only lend glyphs the first one lacks. The match is remembered,
// as every control asks for its font at every draw.
Font ui_font(const char* primary, const char* fallback, FontWeight weight, double size) {
  static std::map<std::pair<std::string, int>, std::pair<std::string, int>> matches;
  auto key = std::make_pair(std::string(primary), static_cast<int>(weight));
  auto it = matches.find(key);
  if (it == matches.end()) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(primary));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(static_cast<int>(weight)));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::pair<std::string, int> face{"", 0};
    if (match) {
      face = {string_of(match, FC_FILE), int_of(match, FC_INDEX, 0)};
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    it = matches.emplace(key, face).first;
  }
  return font_from_face(std::string(primary) + "," + fallback, static_cast<int>(weight), false,
                        size, it->second.first, it->second.second);
}

PangoFontDescription* description_of(const Font& font) {
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, font.family.c_str());
  pango_font_description_set_weight(d, static_cast<PangoWeight>(font.weight));
  pango_font_description_set_style(d, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_font_description_set_size(d, static_cast<int>(font.point_size * PANGO_SCALE + 0.5));
  return d;
}

struct Layout {
  PangoLayout* layout = nullptr;
  explicit Layout(PangoLayout* l) : layout(l) {}
  ~Layout() { g_object_unref(layout); }
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;
  Size size() const {
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return {double(logical.width) / PANGO_SCALE, double(logical.height) / PANGO_SCALE};
  }
  double first_baseline() const { return double(pango_layout_get_baseline(layout)) / PANGO_SCALE; }
  double last_baseline() const {
    PangoLayoutIter* it = pango_layout_get_iter(layout);
    while (pango_layout_iter_next_line(it)) {
    }
    const double b = double(pango_layout_iter_get_baseline(it)) / PANGO_SCALE;
    pango_layout_iter_free(it);
    return b;
  }
};

// `width` < 0: lines break only at the text's line breaks.
Layout layout_of(std::string_view text, const TextStyle& style, double width) {
  PangoLayout* l = pango_layout_new(text_system().context);
  PangoFontDescription* d = description_of(style.font);
  pango_layout_set_font_description(l, d);
  pango_font_description_free(d);
  const std::string valid = to_utf8(to_utf16(text));  // pango refuses invalid UTF-8
  pango_layout_set_text(l, valid.data(), static_cast<int>(valid.size()));
  pango_layout_set_spacing(l, static_cast<int>(style.line_spacing * PANGO_SCALE));
  pango_layout_set_alignment(l, style.align == TextAlign::Center  ? PANGO_ALIGN_CENTER
                                : style.align == TextAlign::Right ? PANGO_ALIGN_RIGHT
                                                                  : PANGO_ALIGN_LEFT);
  if (width >= 0 && style.line_break != LineBreak::Clip) {
    pango_layout_set_width(l, static_cast<int>(width * PANGO_SCALE));
    if (style.line_break == LineBreak::WordWrap) {
      pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
    } else {
      pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_END);
      pango_layout_set_height(l, -1);  // one line per paragraph
    }
  }
  return Layout(l);
}

// Shows `layout` with the top of its first line box at the origin of a flipped space whose
// baseline must sit `ascender` below that top.
void show(Graphics& g, const Layout& l, const TextStyle& style, double dx) {
  cairo_t* cr = g.cairo();
  PangoContext* context = text_system().context;
  pango_cairo_update_context(cr, context);
  pango_layout_context_changed(l.layout);
  cairo_translate(cr, dx, style.font.ascender - l.first_baseline());
  const Color& c = style.color;
  cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
  pango_cairo_show_layout(cr, l.layout);
  pango_context_set_matrix(context, nullptr);  // measurement stays independent of drawing
}

}  // namespace

Font system_font(double size, FontWeight weight) {
  return ui_font(kLatinUiFamily, kCjkUiFamily, weight, size);
}

Font bold_system_font(double size) {
  return system_font(size, FontWeight::Bold);
}

Font monospaced_system_font(double size, FontWeight weight) {
  return ui_font(kLatinMonoFamily, kCjkMonoFamily, weight, size);
}

std::optional<Font> font_named(std::string_view name, double size) {
  if (name.empty()) return std::nullopt;
  text_system();
  const std::string wanted(name);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(wanted.c_str()));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_POSTSCRIPT_NAME, FC_WEIGHT, FC_SLANT,
                                          FC_FILE, FC_INDEX, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, objects);
  std::optional<Font> found;
  for (int i = 0; set && i < set->nfont && !found; ++i) {
    FcPattern* p = set->fonts[i];
    // fontconfig compares names loosely (case, spaces): only the exact name counts.
    if (string_of(p, FC_POSTSCRIPT_NAME) != wanted) continue;
    const double fc_weight = int_of(p, FC_WEIGHT, FC_WEIGHT_REGULAR);
    found = font_from_face(string_of(p, FC_FAMILY), FcWeightToOpenType(int(fc_weight)),
                           int_of(p, FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN, size,
                           string_of(p, FC_FILE), int_of(p, FC_INDEX, 0));
  }
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return found;
}

bool register_font_file(const std::filesystem::path& path) {
  TextSystem& ts = text_system();
  FT_Face face = nullptr;
  if (FT_New_Face(ts.freetype, path.c_str(), 0, &face) != 0) return false;
  FT_Done_Face(face);
  FcConfig* config = FcConfigGetCurrent();
  if (!FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str()))) return false;
  pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(ts.font_map));
  return true;
}

Size text_size(std::string_view text, const Font& font) {
  return text_size(text, TextStyle{.font = font});
}

Size text_size(std::string_view text, const TextStyle& style) {
  return layout_of(text, style, -1).size();
}

double text_block_height(std::string_view text, const TextStyle& style, double width) {
  TextStyle wrapped = style;
  wrapped.line_break = LineBreak::WordWrap;
  return layout_of(text, wrapped, width).size().height;
}

void draw_text(Graphics& g, std::string_view text, const TextStyle& style, Point at) {
  Layout l = layout_of(text, style, -1);
  g.save();
  if (g.flipped()) {
    g.translate(at.x, at.y);
  } else {
    // The last line box ends at `at`: its baseline is |descender| above it.
    const Font& f = style.font;
    g.translate(at.x, at.y + f.ascender - f.descender + l.last_baseline() - l.first_baseline());
    g.flip(0);
  }
  show(g, l, style, 0);
  g.restore();
}

void draw_text(Graphics& g, std::string_view text, const TextStyle& style, Rect r) {
  Layout l = layout_of(text, style, r.size.width);
  g.save();
  g.clip(r);
  if (g.flipped()) {
    g.translate(r.min_x(), r.min_y());
  } else {
    g.translate(r.min_x(), r.max_y());
    g.flip(0);
  }
  double dx = 0;  // a clipped line is not laid out at the width: align it here
  if (style.line_break == LineBreak::Clip && style.align != TextAlign::Left) {
    const double spare = r.size.width - l.size().width;
    dx = style.align == TextAlign::Center ? spare / 2 : spare;
  }
  show(g, l, style, dx);
  g.restore();
}

}  // namespace plat

// fontconfig links its cached patterns by offsets rather than pointers, so the leak checker of
// a sanitizer build takes them for lost blocks; they are the process's font caches.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
