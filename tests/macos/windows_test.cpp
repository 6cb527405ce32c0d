// Windows and views: hit testing and mouse delivery that keeps its target alive, autoresizing,
// the screen a window is on, move notices, rendering to PNG and the window-image capture.
#include "views.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform.h"

namespace {

using plat::Event;
using plat::EventType;
using plat::Point;
using plat::Rect;
using plat::View;
using plat::ViewKind;
using plat::Window;

// Each test installs a new virtual platform, so windows and observers do not carry over between
// tests. Screen 0 is 1440 × 900 at backing scale 2, and screen 1 is 1920 × 1080 at scale 1 to its
// right, starting at x 1440.
plat::Platform& fresh_platform() {
  auto& p = plat::install(std::make_unique<plat::Platform>(plat::MainLoop::Kind::Virtual));
  p.screens = {{Rect{{0, 0}, {1440, 900}}, Rect{{0, 0}, {1440, 875}}, 1, 2},
               {Rect{{1440, 0}, {1920, 1080}}, Rect{{1440, 0}, {1920, 1080}}, 2, 1}};
  return p;
}

Event mouse(EventType type, Point at) {
  Event e;
  e.type = type;
  e.location = at;
  return e;
}

// A panel at (100, 100) of 200 × 100: a flipped box at (10, 10, 100, 50) holding buttons
// tagged 1 (top-left of the box) and 2 (hidden), and a plain view tagged 3 at (150, 60).
std::shared_ptr<Window> panel_with_views() {
  auto w = Window::make(Rect{{100, 100}, {200, 100}}, plat::window_style::kNonactivatingPanel);
  auto box = View::make(Rect{{10, 10}, {100, 50}});
  // Flipped, the box measures y down from its top, so b1 at y 0 fills the box's top 20 points:
  // window y 10 + 50 − 20 = 40 up to 60.
  box->flipped = true;
  box->tag = 9;
  auto b1 = View::make(Rect{{0, 0}, {40, 20}}, ViewKind::Button);
  b1->tag = 1;
  auto b2 = View::make(Rect{{50, 0}, {40, 20}}, ViewKind::Button);
  b2->tag = 2;
  b2->hidden = true;
  auto plain = View::make(Rect{{150, 60}, {40, 30}});
  plain->tag = 3;
  box->add_subview(b1);
  box->add_subview(b2);
  w->content_view()->add_subview(box);
  w->content_view()->add_subview(plain);
  // Ordering the panel front is what lets the hit tests and mouse events below find it.
  w->order_front();
  return w;
}

// Each case traced: (115, 155) is window (15, 55), box (5, 45), flipped y 5, inside b1. (115, 125)
// gives flipped y 35, below b1. (165, 155) lands in b2's x range 50..90, but b2 is hidden.
TEST(HitTest, FindsTheDeepestVisibleView) {
  fresh_platform();
  auto w = panel_with_views();
  struct Case {
    Point at;  // screen coordinates
    int tag;   // -1: no window there; 0: the content view
  } cases[] = {
      {{115, 155}, 1},  // the box's top-left corner, where its flipped button sits
      {{115, 125}, 9},  // the box below the button
      {{165, 155}, 9},  // the hidden button: the box takes it
      {{255, 165}, 3}, {{105, 105}, 0}, {{99, 105}, -1}, {{305, 205}, -1},
  };
  for (const auto& c : cases) {
    const Rect f = w->frame();
    // The window frame is tested first, and the screen point is turned into window coordinates by
    // subtracting the frame origin; x 99 and x 305 fall outside 100..300.
    auto hit = plat::contains_point(f, c.at)
                   ? w->content_view()->hit_test({c.at.x - f.min_x(), c.at.y - f.min_y()}, false)
                   : nullptr;
    ASSERT_EQ(hit != nullptr, c.tag >= 0) << c.at.x << "," << c.at.y;
    if (hit) {
      EXPECT_EQ(hit->tag, c.tag) << c.at.x << "," << c.at.y;
    }
  }
  // The flipped button's frame seen from the window: its top-left is the box's top-left.
  EXPECT_EQ(
      w->content_view()->subviews()[0]->subviews()[0]->convert_to_window(Rect{{0, 0}, {40, 20}}),
      (Rect{{10, 40}, {40, 20}}));
}

// The button's handler drops the last owning references to every old view, so delivery must hold
// the target itself until the handler returns. The expired weak pointer then shows that nothing
// keeps it afterwards.
TEST(MouseDown, KeepsTheTargetAliveWhileItsHandlerReplacesIt) {
  fresh_platform();
  auto w = panel_with_views();
  // A weak pointer, so the test itself does not keep the button alive.
  std::weak_ptr<View> old_button = w->content_view()->subviews()[0]->subviews()[0];
  int presses = 0;
  // Capturing the window weakly keeps the button's handler from owning the window that owns the
  // button.
  old_button.lock()->action = [&, weak_w = std::weak_ptr<Window>(w)](View& v) {
    // Rebuilding the panel frees every old view; `v` must still be usable afterwards.
    weak_w.lock()->set_content_view(View::make(Rect{{0, 0}, {200, 100}}));
    ++presses;
    v.text = "pressed";
  };
  EXPECT_TRUE(plat::send_mouse_event(mouse(EventType::LeftMouseDown, {115, 155})));
  EXPECT_EQ(presses, 1);
  EXPECT_TRUE(old_button.expired());

  // A handler that replaces itself runs to its end on its own copy.
  auto& content = *w->content_view();
  int calls = 0;
  // Clearing mouse_down destroys this closure and its token, so *token stays readable only if
  // dispatch runs a copy. The content view here is the fresh one the button's handler set, with no
  // subviews, so window (50, 50) lands on it. The second click finds no handler, and calls stays
  // 7.
  content.mouse_down = [&, token = std::make_shared<int>(7)](View& v, const Event&) {
    v.mouse_down = nullptr;
    calls += *token;
    return true;
  };
  plat::send_mouse_event(mouse(EventType::LeftMouseDown, {150, 150}));
  plat::send_mouse_event(mouse(EventType::LeftMouseDown, {150, 150}));
  EXPECT_EQ(calls, 7);
}

TEST(MouseDown, PassesUnhandledEventsToTheSuperview) {
  fresh_platform();
  auto w = panel_with_views();
  auto& box = *w->content_view()->subviews()[0];
  std::vector<std::string> seen;
  box.right_mouse_down = [&](View& v, const Event&) {
    seen.push_back("box " + std::to_string(v.tag));
    return true;
  };
  box.subviews()[0]->right_mouse_down = [&](View&, const Event&) {
    seen.push_back("button passes");
    return false;
  };
  // Disabled, the button still gets right_mouse_down (its handler is seen) but the left click does
  // not fire its action.
  box.subviews()[0]->enabled = false;
  int presses = 0;
  box.subviews()[0]->action = [&](View&) { ++presses; };
  plat::send_mouse_event(mouse(EventType::RightMouseDown, {115, 155}));
  plat::send_mouse_event(mouse(EventType::LeftMouseDown, {115, 155}));  // disabled: nothing
  // The button's false return passes the event up, and the box's true return stops it there.
  EXPECT_EQ(seen, (std::vector<std::string>{"button passes", "box 9"}));
  EXPECT_EQ(presses, 0);
}

TEST(MouseDown, FirstClickOnAnInactiveWindowOnlyActivatesItUnlessTheViewTakesIt) {
  fresh_platform();
  // Unlike the non-activating panel above, a titled window is not key when ordered front.
  auto w = Window::make(Rect{{0, 0}, {100, 100}}, plat::window_style::kTitled);
  int presses = 0;
  auto b = View::make(Rect{{0, 0}, {50, 50}}, ViewKind::Button);
  b->action = [&](View&) { ++presses; };
  w->content_view()->add_subview(b);
  w->order_front();
  // The first click only makes the window key; the second presses the button.
  plat::send_mouse_event(mouse(EventType::LeftMouseDown, {10, 10}));
  EXPECT_EQ(presses, 0);
  EXPECT_TRUE(w->is_key);
  plat::send_mouse_event(mouse(EventType::LeftMouseDown, {10, 10}));
  EXPECT_EQ(presses, 1);
  w->is_key = false;
  // With accepts_first_mouse, a click on the window that is no longer key presses at once.
  b->accepts_first_mouse = true;
  plat::send_mouse_event(mouse(EventType::LeftMouseDown, {10, 10}));
  EXPECT_EQ(presses, 2);
}

TEST(Containers, TabsShowTheSelectedViewAndScrollViewsTheDocumentTop) {
  fresh_platform();
  auto tabs = View::make(Rect{{12, 12}, {536, 568}}, ViewKind::TabView);
  for (const char* id : {"about", "options", "lexicon"}) {
    auto page = View::make(Rect{{0, 0}, {10, 10}});
    page->identifier = id;
    tabs->add_tab({id, id, page});
  }
  struct Case {
    const char* select;
    bool known;
    const char* shown;
  } cases[] = {
      {"options", true, "options"}, {"nothing", false, "options"}, {"about", true, "about"}};
  for (const auto& c : cases) {
    // An unknown identifier returns false and leaves the shown page as it was.
    EXPECT_EQ(tabs->select_tab(c.select), c.known) << c.select;
    ASSERT_EQ(tabs->subviews().size(), 1u) << c.select;
    EXPECT_EQ(tabs->subviews()[0]->identifier, c.shown) << c.select;
    // Whatever its own frame (10 × 10 here), the shown page gets the 536 × 532 frame.
    EXPECT_EQ(tabs->subviews()[0]->frame, (Rect{{0, 0}, {536, 532}})) << c.select;
  }
  tabs->remove_all_tabs();
  EXPECT_TRUE(tabs->subviews().empty());

  auto scroll = View::make(Rect{{32, 86}, {472, 414}}, ViewKind::ScrollView);
  scroll->has_vertical_scroller = true;
  auto text = View::make(Rect{{0, 0}, {0, 1000}}, ViewKind::TextView);
  scroll->set_document_view(text);
  // The document's top edge is at −587 + 1000 = 413, one point under the scroll view's 414 height,
  // so its top shows first. The width narrows from 472 to 455 with the vertical scroller on.
  EXPECT_EQ(text->frame, (Rect{{1, -587}, {455, 1000}}));
  // The point lies 404 above the scroll view's bottom (490 − 86), inside the document's visible
  // top.
  EXPECT_EQ(scroll->hit_test({40, 490}, false), text);  // the document's top shows

  // A view added below another goes right under it, as a highlight behind the rows.
  auto highlight = View::make(Rect{});
  // Inserted below text, the highlight becomes the first subview.
  scroll->add_subview(highlight, text.get());
  EXPECT_EQ(scroll->subviews().front(), highlight);
}

// The content grows from 380 × 80 to 420 × 140. Each case traced: both sizes flexible take all of
// it (140 × 80). Both low margins move the origin by 40 and 60. A flexible x margin and width
// split the 40 into 20 each, giving x 30 and width 120.
TEST(Autoresizing, FlexiblePartsShareTheChange) {
  fresh_platform();
  auto w = Window::make(Rect{{0, 0}, {380, 80}}, plat::window_style::kNonactivatingPanel);
  namespace ar = plat::autoresize;
  struct Case {
    unsigned mask;
    Rect after;  // of a view at (10, 10, 100, 20) once the content grows by 40 × 60
  } cases[] = {
      {0, {{10, 10}, {100, 20}}},
      {ar::kWidth | ar::kHeight, {{10, 10}, {140, 80}}},
      {ar::kMinXMargin | ar::kMinYMargin, {{50, 70}, {100, 20}}},
      {ar::kMinXMargin | ar::kWidth, {{30, 10}, {120, 20}}},
  };
  std::vector<std::shared_ptr<View>> views;
  for (const auto& c : cases) {
    views.push_back(View::make(Rect{{10, 10}, {100, 20}}));
    views.back()->autoresizing = c.mask;
    w->content_view()->add_subview(views.back());
  }
  w->set_frame(Rect{{0, 0}, {420, 140}});
  for (std::size_t i = 0; i < views.size(); ++i) EXPECT_EQ(views[i]->frame, cases[i].after) << i;
}

// screen() follows where most of the window lies: at x 1300 it spans 1300..1500, with 140 points
// on screen 0 against 60 on screen 1. At 1400, 160 points fall on screen 1. Off every screen,
// screen() is empty while backing_scale still reports 2, the same as screen 0.
TEST(WindowPlacement, ScreenMoveNoticesAndTopLeft) {
  auto& p = fresh_platform();
  auto w = Window::make(Rect{{0, 0}, {200, 100}}, 0);
  int moves = 0;
  p.default_center.add_observer(plat::kWindowDidMove, w.get(),
                                [&](const plat::Notification&) { ++moves; });
  struct Case {
    Point origin;
    std::optional<std::size_t> screen;
    double scale;
  } cases[] = {
      {{10, 10}, 0, 2}, {{1400, 10}, 1, 1}, {{1300, 10}, 0, 2}, {{5000, 10}, std::nullopt, 2}};
  for (const auto& c : cases) {
    w->set_frame_origin(c.origin);
    EXPECT_EQ(w->screen(), c.screen) << c.origin.x;
    EXPECT_EQ(w->backing_scale(), c.scale) << c.origin.x;
  }
  // Each of the four origin changes posted one kWindowDidMove.
  EXPECT_EQ(moves, 4);
  w->set_frame_origin({5000, 10});  // no move, no notice
  EXPECT_EQ(moves, 4);
  // Top-left y 500 with height 100 gives origin y 400.
  w->set_frame_top_left({20, 500});
  EXPECT_EQ(w->frame(), (Rect{{20, 400}, {200, 100}}));
  w->set_content_size({300, 150});
  // Changing the content size keeps the bottom-left origin and grows the frame upward; with style
  // 0 the frame matches the content size.
  EXPECT_EQ(w->frame(), (Rect{{20, 400}, {300, 150}}));
}

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The caller must make sure at + 4 ≤ s.size(); the render test checks for more than 24 bytes
// first.
std::uint32_t big_endian_at(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

TEST(Render, WindowAndScreenWriteAsPngsOfTheirSize) {
  fresh_platform();
  auto w = Window::make(Rect{{100, 100}, {200, 100}}, plat::window_style::kTitled);
  w->title = "Title";
  auto label = View::make(Rect{{10, 10}, {180, 30}}, ViewKind::TextField);
  label->text = "Label 标签";
  w->content_view()->add_subview(label);
  w->order_front();
  struct Case {
    const char* name;
    plat::Image image;
    int width, height;
  } cases[] = {
      {"window @2x", w->render(2), 400, 256},
      {"screen", plat::render_screen(0, 1), 1440, 900},
      {"no such screen", plat::render_screen(7, 1), 0, 0},
      {"empty window", Window::make(Rect{{0, 0}, {0, 0}}, 0)->render(2), 0, 0},
  };
  for (const auto& c : cases) {
    const std::string path = ::testing::TempDir() + "vorlen-render.png";
    std::remove(path.c_str());
    // write_png returns false and writes nothing for the empty images (no screen 7, a zero-size
    // window), so those cases stop here.
    ASSERT_EQ(plat::write_png(c.image, path), c.width > 0) << c.name;
    if (c.width == 0) continue;
    const std::string png = file_bytes(path);
    ASSERT_GT(png.size(), 24u) << c.name;
    // The PNG signature carries "PNG" in bytes 1..3, and the IHDR chunk holds width and height
    // big-endian at offsets 16 and 20.
    EXPECT_EQ(png.substr(1, 3), "PNG") << c.name;
    EXPECT_EQ(big_endian_at(png, 16), std::uint32_t(c.width)) << c.name;
    EXPECT_EQ(big_endian_at(png, 20), std::uint32_t(c.height)) << c.name;
  }
}

TEST(WindowImage, CapturesTheWindowByNumberOrIsAbsent) {
  auto& p = fresh_platform();
  auto w = Window::make(Rect{{100, 600}, {120, 60}}, plat::window_style::kNonactivatingPanel);
  w->opaque = false;
  auto row = View::make(Rect{{0, 0}, {120, 60}});
  row->flipped = true;
  const plat::Font font = plat::system_font(30);
  row->draw = [&](View&, plat::Graphics& g) {
    plat::draw_text(g, "H", plat::TextStyle{.font = font}, Point{40, 5});
  };
  w->content_view()->add_subview(row);
  w->order_front();
  w->set_alpha(0.5);

  // Lookup is by name: an unknown name gives null, as does any name once offers_window_image is
  // false.
  auto capture = plat::find_window_image_function(plat::kWindowImageFunctionName);
  ASSERT_NE(capture, nullptr);
  EXPECT_EQ(plat::find_window_image_function("CGSomethingElse"), nullptr);
  // The window server counts from the top of the primary screen, 900 high.
  const Rect bounds{{100, 900 - 660}, {120, 60}};
  auto image = capture(bounds, 8, std::uint32_t(w->number()), 17);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 120);
  EXPECT_EQ(image->height, 60);
  auto [first, last] = image->ink_rows(12);
  EXPECT_NEAR(last + 1, 5 + font.ascender, 1);  // where the row drew its baseline
  // A column just inside the ink, halfway between the first and last inked rows, must show the
  // window's 0.5 alpha, at most 128.
  EXPECT_LE(image->alpha(image->ink_columns().first + 1, (first + last) / 2), 128);  // alpha 0.5

  EXPECT_FALSE(capture(bounds, 1, std::uint32_t(w->number()), 17));  // only "this window"
  EXPECT_FALSE(capture(bounds, 8, std::uint32_t(w->number() + 1), 17));
  w->order_out();
  // A window ordered out is no longer captured.
  EXPECT_FALSE(capture(bounds, 8, std::uint32_t(w->number()), 17));
  p.offers_window_image = false;
  EXPECT_EQ(plat::find_window_image_function(plat::kWindowImageFunctionName), nullptr);
}

}  // namespace
