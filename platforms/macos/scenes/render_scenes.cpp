// Renders named scenes to PNG files so that a person can look at what the windows draw:
//   vorlen_scenes OUT_DIR [SCENE...]     (no scene named: all of them)
// Each scene sets up a virtual platform with one screen, opens its windows and writes the
// screen composite at scale 2 as OUT_DIR/scene-SCENE.png.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "VorlenSettingsWindow.h"
#include "front_state.h"
#include "platform.h"

namespace {

using plat::Color;
using plat::Graphics;
using plat::Point;
using plat::Rect;
using plat::View;
using plat::Window;

// A scene's windows: they stay open while they are held.
using Windows = std::vector<std::shared_ptr<Window>>;

constexpr const char* kAnnotationFontName = "Selmaru-Pinyin-Kai-Simplified";

// A view that only draws: `paint` runs in the view's own coordinates.
std::shared_ptr<View> painter(Rect frame, bool flipped,
                              std::function<void(const View&, Graphics&)> paint) {
  auto v = View::make(frame);
  v->flipped = flipped;
  v->draw = [paint = std::move(paint)](View& self, Graphics& g) { paint(self, g); };
  return v;
}

std::optional<plat::Font> annotation_font(double size) {
  const std::filesystem::path file =
      std::filesystem::path(VORLEN_COREDATA_DIR) / (std::string(kAnnotationFontName) + ".ttf");
  if (std::filesystem::exists(file)) plat::register_font_file(file);
  return plat::font_named(kAnnotationFontName, size);
}

// A dark rounded button with a centred title, optionally turned about its centre and badged.
std::shared_ptr<View> dark_button(Rect frame, std::string title, plat::Font font,
                                  double rotation = 0, bool badge = false) {
  return painter(frame, true, [=](const View& v, Graphics& g) {
    const Rect b = v.bounds();
    const Rect shape{{1, 1}, {b.size.width - 2, b.size.height - 2}};
    g.set_color(Color::white(0.3));
    g.fill_rounded_rect(shape, 7);
    g.set_color(Color::white(1, 0.55));
    g.stroke_rounded_rect(shape, 7, 1);
    const plat::TextStyle style{.font = font,
                                .color = Color::white(1),
                                .align = plat::TextAlign::Center,
                                .line_break = plat::LineBreak::TruncateTail};
    const plat::Size size = plat::text_size(title, style);
    g.save();
    if (rotation != 0) {
      g.translate(b.size.width / 2, b.size.height / 2);
      g.rotate_degrees(rotation);
      g.translate(-b.size.width / 2, -b.size.height / 2);
    }
    const double top = (b.size.height - size.height) / 2;
    plat::draw_text(g, title, style, Rect{{2, top}, {b.size.width - 4, size.height}});
    if (badge) {
      g.set_color(Color{0.84, 0.19, 0.19, 1});
      const double x = std::min((b.size.width + size.width) / 2 + 1, b.size.width - 8);
      g.fill_oval(Rect{{x, std::max(top - 2, 1.0)}, {7, 7}});
    }
    g.restore();
  });
}

// Text in the Latin, CJK and annotation fonts on a dark translucent panel, a row of rounded
// buttons (one turned by 30°, one with a badge), and a white card with a highlighted row.
Windows test_scene(plat::Platform& p) {
  p.screens = {{Rect{{0, 0}, {640, 340}}, Rect{{0, 0}, {640, 340}}, 1, 2}};
  auto panel = Window::make(Rect{{20, 20}, {380, 150}}, plat::window_style::kNonactivatingPanel);
  panel->opaque = false;
  panel->level = plat::kFloatingWindowLevel;
  auto strip = painter(Rect{{0, 0}, {380, 150}}, false, [](const View& v, Graphics& g) {
    const Rect b = v.bounds();
    const Rect shape{{0.5, 0.5}, {b.size.width - 1, b.size.height - 1}};
    g.set_color(Color::white(0.13, 0.8));
    g.fill_rounded_rect(shape, 8);
    g.set_color(Color::white(1, 0.15));
    g.stroke_rounded_rect(shape, 8, 1);
  });
  panel->content_view()->add_subview(strip);
  const auto annotation = annotation_font(20);
  struct Line {
    std::string text;
    plat::Font font;
  } lines[] = {
      {"Latin UI font: Vorlen draws real pixels", plat::system_font(16)},
      {"CJK UI font: 中文输入法，汉字与标点。", plat::system_font(16)},
      {annotation ? "拼音注音字体：重庆 银行" : "(annotation font not installed yet)",
       annotation.value_or(plat::system_font(16, plat::FontWeight::Semibold))},
  };
  double y = 140;
  for (const auto& line : lines) {
    const double h = plat::text_size(line.text, line.font).height;
    y -= h + 4;
    auto label = View::make(Rect{{10, y}, {360, h}}, plat::ViewKind::TextField);
    label->text = line.text;
    label->font = line.font;
    label->text_color = Color::white(1);
    label->line_break = plat::LineBreak::TruncateTail;
    panel->content_view()->add_subview(label);
  }
  // A label turned by 20° about its centre, as the width button turns its moon.
  panel->content_view()->add_subview(
      painter(Rect{{236, 34}, {150, 60}}, true, [](const View& v, Graphics& g) {
        g.translate(v.frame.size.width / 2, v.frame.size.height / 2);
        g.rotate_degrees(-20);
        g.translate(-v.frame.size.width / 2, -v.frame.size.height / 2);
        plat::draw_text(g, "旋转 rotated",
                        {.font = plat::bold_system_font(14),
                         .color = Color{1, 0.8, 0.3, 1},
                         .align = plat::TextAlign::Center,
                         .line_break = plat::LineBreak::Clip},
                        Rect{{0, 20}, {150, 20}});
      }));
  const plat::Font semibold = plat::system_font(12, plat::FontWeight::Semibold);
  const char* titles[] = {"中", "拼音", "☾", "，。", "纠音开", "设置"};
  for (int i = 0; i < 6; ++i) {
    const bool width = i == 2;
    auto font = i == 2 || i == 3 ? plat::system_font(19) : semibold;
    panel->content_view()->add_subview(
        dark_button(Rect{{8.5 + 61 * i, 4}, {58, 30}}, titles[i], font, width ? 30 : 0, i == 5));
  }
  panel->order_front();

  auto card = Window::make(Rect{{420, 150}, {210, 170}}, plat::window_style::kNonactivatingPanel);
  card->opaque = false;
  card->content_view()->add_subview(
      painter(Rect{{0, 0}, {210, 170}}, true, [](const View& v, Graphics& g) {
        const Rect b = v.bounds();
        g.set_color(Color::white(1));
        g.fill_rounded_rect(Rect{{0.5, 0.5}, {b.size.width - 1, b.size.height - 1}}, 10);
        g.set_color(Color{0.2, 0.44, 0.85, 1});
        g.fill_rounded_rect(Rect{{4, 45}, {b.size.width - 8, 40}}, 6);
        const char* rows[] = {"输入法", "输入", "书"};
        for (int i = 0; i < 3; ++i) {
          const Color c = i == 1 ? Color::white(1) : Color::white(0.13);
          plat::draw_text(g, std::to_string(i + 1), {.font = plat::system_font(12), .color = c},
                          Point{10, 5 + 40.0 * i + 13});
          plat::draw_text(g, rows[i], {.font = plat::system_font(20), .color = c},
                          Point{34, 5 + 40.0 * i + 8});
        }
        plat::draw_text(g, "mono: wubi86 → 0123", {.font = plat::monospaced_system_font(11)},
                        Point{10, 135});
        g.set_color(Color{0.13, 0.52, 0.3, 1});
        g.fill_oval(Rect{{170, 128}, {24, 24}});
      }));
  card->order_front();
  return {panel, card};
}

// A titled settings-like window: tabs, a bold label, checkboxes, an
// editable field, a bordered scroll view with monospaced text and push buttons.
Windows settings_scene(plat::Platform& p) {
  p.screens = {{Rect{{0, 0}, {600, 660}}, Rect{{0, 0}, {600, 660}}, 1, 2}};
  auto w = Window::make(Rect{{20, 10}, {560, 618}}, plat::window_style::kTitled);
  w->title = "输入法 设置";
  auto tabs = View::make(Rect{{12, 12}, {536, 568}}, plat::ViewKind::TabView);
  tabs->font = plat::system_font(13);
  const char* tab_names[][2] = {{"about", "关于"}, {"options", "选项"}, {"lexicon", "用户词库"}};
  for (const auto& [id, label] : tab_names)
    tabs->add_tab({id, label, View::make(Rect{{0, 0}, {536, 532}})});
  tabs->select_tab("lexicon");
  auto& page = *tabs->tabs[2].view;
  auto add = [&](plat::ViewKind kind, Rect frame, std::string text, plat::Font font) {
    auto v = View::make(frame, kind);
    v->text = std::move(text);
    v->font = font;
    page.add_subview(v);
    return v;
  };
  add(plat::ViewKind::TextField, Rect{{20, 502}, {496, 20}},
      "用户词库（每行：词<TAB>读音<TAB>次数）", plat::bold_system_font(12));
  auto scroll = View::make(Rect{{32, 186}, {472, 310}}, plat::ViewKind::ScrollView);
  scroll->has_vertical_scroller = true;
  page.add_subview(scroll);
  auto text = View::make(Rect{{0, 0}, {0, 300}}, plat::ViewKind::TextView);
  text->font = plat::monospaced_system_font(11);
  text->editable = true;
  text->text = "重庆\tchong2 qing4\t12\n银行\tyin2 hang2\t7\n长大\tzhang3 da4\t3";
  scroll->set_document_view(text);
  auto check = add(plat::ViewKind::Checkbox, Rect{{32, 150}, {496, 22}},
                   "词语联想（上屏后联想后续词语）", plat::system_font(12));
  check->on = true;
  add(plat::ViewKind::Checkbox, Rect{{32, 126}, {496, 22}}, "南方模糊音（如 n=l、en=eng）",
      plat::system_font(12));
  auto field =
      add(plat::ViewKind::TextField, Rect{{32, 96}, {120, 22}}, "30", plat::system_font(12));
  field->editable = field->bordered = field->draws_background = true;
  add(plat::ViewKind::TextField, Rect{{20, 66}, {504, 20}}, "已保存 3 行", plat::system_font(11));
  const char* buttons[] = {"导入…", "导出…", "清空词库", "保存"};
  for (int i = 0; i < 4; ++i)
    add(plat::ViewKind::Button, Rect{{45 + 114.0 * i, 24}, {104, 28}}, buttons[i],
        plat::system_font(13));
  w->content_view()->add_subview(tabs);
  w->order_front();
  return {w};
}

// The settings window's Options tab with 16 word packs, more than fit between the packs' note
// and the status line: the grid scrolls, shown at its top or scrolled to its end. The bundle
// holds only the pack manifest, so the window has no engine and shows the built-in defaults.
Windows options_packs_scene(plat::Platform& p, bool scrolled) {
  p.screens = {{Rect{{0, 0}, {600, 680}}, Rect{{0, 0}, {600, 680}}, 1, 2}};
  const auto dir =
      std::filesystem::temp_directory_path() / ("vorlen-scenes-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "packs");
  const char* packs[][2] = {
      {"it", "计算机与科技"},   {"law", "法律"},
      {"car", "汽车"},          {"food", "饮食"},
      {"animal", "动物"},       {"diming", "地名"},
      {"caijing", "财经"},      {"medical", "医学"},
      {"chengyu", "成语"},      {"lishimingren", "历史名人"},
      {"sports", "体育"},       {"shici", "诗词"},
      {"chemistry", "化学"},    {"astronomy", "天文"},
      {"architecture", "建筑"}, {"music", "音乐"},
  };
  std::string manifest = "[";
  for (const auto& [id, title] : packs)
    manifest +=
        plat::format(R"(%@{"id":"%@","title":"%@"})", manifest.size() > 1 ? "," : "", id, title);
  std::ofstream(dir / "packs" / "manifest.json") << manifest << "]";
  p.bundle.resource_dir = dir;
  p.folders.library = dir / "Library";

  reset_front_state();
  VorlenSettingsWindow::showSettings();
  auto window = VorlenSettingsWindow::shared();
  window->_tabs->select_tab("options");
  window->_packSwitches[1]->on = window->_packSwitches[8]->on = true;
  window->_packSwitches[14]->on = true;
  window->_optionsStatus->text = "已保存";
  if (scrolled) window->_packGrid->scroll_document_to(1e9);
  std::filesystem::remove_all(dir);
  return {window->_win};
}

const std::map<std::string, std::function<Windows(plat::Platform&)>>& scenes() {
  static const std::map<std::string, std::function<Windows(plat::Platform&)>> all = {
      {"options-16-packs", [](plat::Platform& p) { return options_packs_scene(p, false); }},
      {"options-16-packs-scrolled", [](plat::Platform& p) { return options_packs_scene(p, true); }},
      {"settings", settings_scene},
      {"test", test_scene},
  };
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR [SCENE...]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::vector<std::string> names(argv + 2, argv + argc);
  if (names.empty())
    for (const auto& [name, build] : scenes()) names.push_back(name);
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  int status = 0;
  for (const auto& name : names) {
    auto it = scenes().find(name);
    if (it == scenes().end()) {
      std::fprintf(stderr, "no scene named \"%s\"\n", name.c_str());
      status = 1;
      continue;
    }
    auto& p = plat::install(std::make_unique<plat::Platform>(plat::MainLoop::Kind::Virtual));
    const Windows open = it->second(p);
    const auto path = out / ("scene-" + name + ".png");
    if (!plat::write_png(plat::render_screen(0, 2), path)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      status = 1;
      continue;
    }
    std::printf("%s\n", path.c_str());
  }
  return status;
}
