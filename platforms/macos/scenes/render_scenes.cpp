// Renders named scenes to PNG files so that a person can look at what the front end draws:
//   vorlen_scenes OUT_DIR [SCENE...]     (no scene named: all of them)
// Each scene runs the real front end on a virtual platform with one screen and the bundled
// dictionary: a client application's session is activated, keys are typed into it as the
// system delivers them, and the screen composite is written at scale 2 as
// OUT_DIR/scene-SCENE.png. The user data lives in a folder of its own, removed afterwards.
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "VorlenCandWindow.h"
#include "VorlenController.h"
#include "VorlenPanelWindow.h"
#include "VorlenSettingsWindow.h"
#include "VorlenUserData.h"
#include "front_state.h"
#include "platform.h"

namespace {

namespace fs = std::filesystem;

constexpr double kTextSize = 22;
constexpr plat::Rect kDocument{{40, 330}, {520, 110}};
constexpr double kTextLeft = 18, kTextTop = 34;

// The client's document as a text editor would draw it: its text in the annotation font (so a
// glyph tag shows its reading), the marked text underlined, the selection or the caret.
std::shared_ptr<plat::Window> documentWindow(const std::shared_ptr<plat::Client>& client) {
  auto window = plat::Window::make(kDocument, plat::window_style::kTitled);
  window->title = "文稿";
  window->background_color = plat::Color::white(1);
  auto view = plat::View::make(plat::Rect{{0, 0}, kDocument.size});
  view->flipped = true;
  view->draw = [weak = std::weak_ptr(client)](plat::View&, plat::Graphics& g) {
    auto c = weak.lock();
    if (!c) return;
    const plat::Font font = plat::font_named(kVorlenFontPostScriptName, kTextSize)
                                .value_or(plat::system_font(kTextSize));
    const plat::TextStyle style{.font = font, .color = plat::Color::white(0.1)};
    double x = kTextLeft;
    const auto advance = [&](std::uint64_t from, std::uint64_t to) {
      return plat::text_size(plat::to_utf8(c->text.substr(from, to - from)), style).width;
    };
    plat::draw_text(g, c->text_utf8(), style, plat::Point{x, kTextTop});
    const double baseline = kTextTop + plat::text_size("中", style).height + 2;
    if (c->marked.found()) {
      const double from = x + advance(0, c->marked.location);
      g.set_color(plat::Color::white(0.2));
      g.fill_rect(
          plat::Rect{{from, baseline}, {advance(c->marked.location, c->marked.end()), 1.5}});
    }
    const std::uint64_t from = std::min<std::uint64_t>(c->selection.location, c->text.size());
    const std::uint64_t to = std::min<std::uint64_t>(c->selection.end(), c->text.size());
    const double left = x + advance(0, from);
    if (to > from) {
      g.set_color(plat::Color{0.2, 0.44, 0.85, 0.25});
      g.fill_rect(plat::Rect{{left, kTextTop - 14}, {advance(from, to), baseline - kTextTop + 14}});
    } else {
      g.set_color(plat::Color{0.2, 0.44, 0.85, 1});
      g.fill_rect(plat::Rect{{left, kTextTop - 2}, {2, baseline - kTextTop + 2}});
    }
  };
  window->content_view()->add_subview(view);
  window->order_front();
  return window;
}

// One client application with this input method's session active in it, and the window that
// shows its document.
struct Session {
  std::unique_ptr<plat::Server> server;
  std::shared_ptr<plat::Client> client;
  std::shared_ptr<plat::Window> document;

  void type(std::string_view keys) {
    for (char ch : keys) plat::deliver_key(*server, client, plat::typed_key(ch));
  }
  void press(std::uint16_t key_code) {
    plat::deliver_key(*server, client, plat::special_key(key_code));
  }
  std::shared_ptr<VorlenController> controller() {
    return std::static_pointer_cast<VorlenController>(server->session(client));
  }
};

// The screen, the bundle and the user's folders; `settings` is the user data's settings
// object, written before the session starts.
Session start(plat::Platform& p, const fs::path& library, plat::Size screen,
              std::string_view settings = "{}") {
  p.screens = {{plat::Rect{{0, 0}, screen}, plat::Rect{{0, 0}, screen}, 1, 2}};
  p.main_screen = 0;
  p.folders.library = library;
  p.bundle.resource_dir = VORLEN_COREDATA_DIR;
  if (auto info = plat::read_info_plist(VORLEN_APP_INFO_PLIST)) p.bundle.info = *info;
  p.input_sources.current = plat::InputSource{"com.quorvantel.inputmethod.Vorlen.pinyin"};
  p.url.responder = [](const plat::UrlRequest&) {
    return plat::UrlResponse{0, "", plat::UrlError{plat::url_error::kCannotFindHost, "offline"}};
  };
  if (auto folder = VorlenUserDataPath()) {
    fs::create_directories(*folder);
    std::FILE* f = std::fopen((fs::path(*folder) / "userdata.json").c_str(), "wb");
    if (f) {
      std::fprintf(f, "{\"version\":1,\"settings\":%.*s}", int(settings.size()), settings.data());
      std::fclose(f);
    }
  }
  VorlenController::registerClass();
  Session s;
  s.server = plat::create_server("Vorlen_1_Connection", "com.quorvantel.inputmethod.Vorlen");
  s.client = std::make_shared<plat::Client>();
  // The document's line on screen: the candidate window opens below its caret.
  s.client->line_rect = {{kDocument.min_x() + kTextLeft, kDocument.max_y() - kTextTop - 28},
                         {0, 28}};
  s.client->unit_advance = kTextSize;
  s.document = documentWindow(s.client);
  s.server->activate(s.client);
  return s;
}

constexpr plat::Size kScreen{800, 470};

// "yinhang" typed: the marked letters, the candidate window with 银行 read yín háng first,
// and the strip previewing it.
Session candidates(plat::Platform& p, const fs::path& library) {
  Session s = start(p, library, kScreen);
  s.type("yinhang");
  return s;
}

// 银行 committed, then its 行 selected in the document: the strip shows the character as the
// annotation font draws it and one button per reading, háng highlighted.
Session readings(plat::Platform& p, const fs::path& library) {
  Session s = start(p, library, kScreen);
  s.type("yinhang ");
  s.client->selection = {1, 1};
  p.main.advance(1);  // the selection poll
  return s;
}

// Association on: after 你好 the candidate window lists the words that commonly follow.
Session suggestions(plat::Platform& p, const fs::path& library) {
  Session s = start(p, library, kScreen, R"({"suggest":true})");
  s.type("nihao ");
  p.main.advance(1);
  return s;
}

// Association on, in a space where the candidate window cannot open: up to three
// suggestions go on the strip after the committed text's own action.
Session suggestionsOnStrip(plat::Platform& p, const fs::path& library) {
  Session s = start(p, library, kScreen, R"({"suggest":true})");
  VorlenCandWindow::sharedPanel()->window()->can_be_shown = false;
  s.type("women ");
  p.main.advance(1);
  return s;
}

// The settings window opened from the status panel's button, on one of its tabs, after a few
// words were typed (the lexicon tab lists what was learned).
std::function<Session(plat::Platform&, const fs::path&)> settings(std::size_t tab) {
  return [tab](plat::Platform& p, const fs::path& library) {
    Session s = start(p, library, {760, 700});
    for (int i = 0; i < 3; ++i) s.type("woxihuanchongqing1 1 ");
    p.save_queue.drain();
    p.main.advance(1);
    VorlenPanelWindow::sharedPanel()->onButton()("settings");
    if (auto window = front_state().settings_window) {
      auto& tabs = *window->_tabs;
      if (tab < tabs.tabs.size()) tabs.select_tab(tabs.tabs[tab].identifier);
    }
    return s;
  };
}

// The settings window's Options tab with 16 word packs, more than fit between the packs' note
// and the status line: the grid scrolls, shown at its top or scrolled to its end, three packs
// saved as enabled. The bundle is the bundled dictionary whose manifest lists six packs more,
// none of which has a file.
std::function<Session(plat::Platform&, const fs::path&)> optionsWith16Packs(bool scrolled) {
  return [scrolled](plat::Platform& p, const fs::path& library) {
    Session s = start(p, library, {760, 700});
    const fs::path coredata = VORLEN_COREDATA_DIR, bundle = library / "bundle";
    fs::create_directories(bundle / "packs");
    for (const auto& entry : fs::directory_iterator(coredata))
      if (entry.path().filename() != "packs")
        fs::create_symlink(entry.path(), bundle / entry.path().filename());
    for (const auto& entry : fs::directory_iterator(coredata / "packs"))
      if (entry.path().filename() != "manifest.json")
        fs::create_symlink(entry.path(), bundle / "packs" / entry.path().filename());
    std::ifstream in(coredata / "packs" / "manifest.json");
    std::string manifest{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    manifest.erase(manifest.find_last_of(']'));
    manifest += R"(,{"id":"sports","title":"体育"},{"id":"shici","title":"诗词"},)"
                R"({"id":"chemistry","title":"化学"},{"id":"astronomy","title":"天文"},)"
                R"({"id":"architecture","title":"建筑"},{"id":"music","title":"音乐"}])";
    std::ofstream(bundle / "packs" / "manifest.json") << manifest;
    p.bundle.resource_dir = bundle;

    VorlenPanelWindow::sharedPanel()->onButton()("settings");
    if (auto window = front_state().settings_window) {
      window->_tabs->select_tab("options");
      for (const std::size_t i : {1, 8, 14})
        if (i < window->_packSwitches.size()) window->_packSwitches[i]->on = true;
      window->saveOptions();
      if (scrolled && window->_packGrid) window->_packGrid->scroll_document_to(1e9);
    }
    return s;
  };
}

const std::map<std::string, std::function<Session(plat::Platform&, const fs::path&)>>& scenes() {
  static const std::map<std::string, std::function<Session(plat::Platform&, const fs::path&)>> all =
      {
          {"candidates", candidates},
          {"readings", readings},
          {"suggestions", suggestions},
          {"suggestions-strip", suggestionsOnStrip},
          {"settings-about", settings(0)},
          {"settings-options", settings(1)},
          {"settings-lexicon", settings(2)},
          {"options-16-packs", optionsWith16Packs(false)},
          {"options-16-packs-scrolled", optionsWith16Packs(true)},
      };
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR [SCENE...]\n", argv[0]);
    return 2;
  }
  const fs::path out = argv[1];
  std::vector<std::string> names(argv + 2, argv + argc);
  if (names.empty())
    for (const auto& [name, build] : scenes()) names.push_back(name);
  std::error_code ec;
  fs::create_directories(out, ec);
  int status = 0;
  for (const auto& name : names) {
    auto it = scenes().find(name);
    if (it == scenes().end()) {
      std::fprintf(stderr, "no scene named \"%s\"\n", name.c_str());
      status = 1;
      continue;
    }
    std::string pattern = (fs::temp_directory_path() / "vorlen_scene_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      std::fprintf(stderr, "cannot make a folder for the user data\n");
      return 1;
    }
    const fs::path library = pattern;
    reset_front_state();
    auto& p = plat::install(std::make_unique<plat::Platform>(plat::MainLoop::Kind::Virtual));
    bool written = false;
    const auto path = out / ("scene-" + name + ".png");
    {
      Session session = it->second(p, library);
      written = plat::write_png(plat::render_screen(0, 2), path);
      p.save_queue.drain();
    }
    reset_front_state();
    fs::remove_all(library, ec);
    if (!written) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      status = 1;
      continue;
    }
    std::printf("%s\n", path.c_str());
  }
  return status;
}
