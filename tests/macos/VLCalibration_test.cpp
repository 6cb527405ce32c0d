// Calibration against the captured window: one probe per face and row height 80 ms after the
// first draw, a bias that moves the drawn glyphs to where the layout expects them on the card
// and on the highlight alike, the 3-point limit, and the failures that leave the bias at 0.
#include "VLCalibration.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <functional>

#include "VLInk.h"
#include "front_state.h"
#include "platform.h"
#include "trace_lines.h"

namespace {

namespace fs = std::filesystem;
using plat::Rect;
using plat::View;

constexpr double kRowH = 40;
constexpr double kWidth = 200;
const plat::Color kSelectionBlue{0.2, 0.44, 0.75, 1};

class Calibration : public ::testing::Test {
 protected:
  void SetUp() override {
    library = fs::temp_directory_path() / ("vorlen-calib-" + std::to_string(::getpid()));
    fs::remove_all(library);
    reset_front_state();
    platform = &plat::install(std::make_unique<plat::Platform>(plat::MainLoop::Kind::Virtual));
    platform->screens = {{Rect{{0, 0}, {1440, 900}}, Rect{{0, 0}, {1440, 875}}, 1, 1}};
    platform->folders.library = library;
    font = *plat::font_named("DejaVuSans", 20);
  }
  void TearDown() override {
    reset_front_state();
    fs::remove_all(library);
  }

  // A window like the candidate window holding one row: a white card with a grey border and
  // the row 5 points from its top, `row_height` high, drawn by `draw` (flipped, in points).
  std::shared_ptr<View> show_row(double row_height, std::function<void(plat::Graphics&)> draw) {
    auto window = plat::Window::make(Rect{{300, 500}, {kWidth, row_height + 10}},
                                     plat::window_style::kNonactivatingPanel);
    window->opaque = false;
    auto card = View::make(Rect{{0, 0}, {kWidth, row_height + 10}});
    card->flipped = true;
    card->draw = [](View& v, plat::Graphics& g) {
      const Rect r{{0.5, 0.5}, {v.frame.size.width - 1, v.frame.size.height - 1}};
      g.set_color(plat::Color::white(1));
      g.fill_rounded_rect(r, 6);
      g.set_color(plat::Color::white(0.78));
      g.stroke_rounded_rect(r, 6, 1);
    };
    window->set_content_view(card);
    auto row = View::make(Rect{{0, 5}, {kWidth, row_height}});
    row->flipped = true;
    row->draw = [draw](View&, plat::Graphics& g) { draw(g); };
    card->add_subview(row);
    window->order_front();
    windows.push_back(window);
    return row;
  }

  // A candidate row of `text` laid out from its ink with no bias: the character body centred,
  // the whole ink 1 point below the top. Drawn `drawn_lower` points below that layout, and
  // in white on the blue highlight when selected. Asks for its probe as the row's first draw
  // does.
  std::shared_ptr<View> ask_for_text_row(const char* text, double drawn_lower = 0,
                                         bool selected = false, double row_height = kRowH) {
    double above = 0, below = 0, body_top = 0, body_below = 0;
    EXPECT_TRUE(VLCandInk(text, &font, &above, &below, &body_top, &body_below));
    const double baseline =
        std::max(above + 1, (row_height - body_top - body_below) / 2 + body_top);
    const double text_y = baseline - font.ascender;
    auto row = show_row(row_height, [=, this](plat::Graphics& g) {
      if (selected) {
        g.set_color(kSelectionBlue);
        g.fill_rounded_rect(Rect{{3, 3}, {kWidth - 6, row_height - 6}}, 3);
      }
      const plat::Color ink = plat::Color::white(selected ? 1 : 0.13);
      plat::draw_text(g, "1",
                      plat::TextStyle{.font = plat::system_font(12),
                                      .color = selected ? ink : plat::Color::white(0.42)},
                      plat::Point{10, (row_height - 14.4) / 2});
      plat::draw_text(g, text, plat::TextStyle{.font = font, .color = ink},
                      plat::Point{34, text_y + drawn_lower});
    });
    queueCalibrationProbeWithFace(row, "DejaVuSans", row_height, baseline, above, below);
    return row;
  }

  std::vector<std::string> trace() const { return trace_lines(library); }

  fs::path library;
  plat::Platform* platform = nullptr;
  plat::Font font;
  std::vector<std::shared_ptr<plat::Window>> windows;
};

TEST_F(Calibration, ProbesEachFaceAndRowHeightOnce80msAfterTheFirstDraw) {
  auto first = ask_for_text_row("Hg");
  ask_for_text_row("Hg");  // another row of the same face and height asks for nothing more
  platform->main.advance(0.079);
  EXPECT_TRUE(trace().empty());
  EXPECT_EQ(VLCalibrationBias("DejaVuSans", kRowH), 0);
  first->window()->content_view()->needs_display = false;

  platform->main.advance(0.001);
  const double bias = VLCalibrationBias("DejaVuSans", kRowH);
  EXPECT_LE(std::fabs(bias), 1);  // drawn where the layout put them, to a pixel line
  EXPECT_EQ(trace(), std::vector<std::string>{
                         plat::format("cand calib: face=DejaVuSans rowH=40.0 dy=%.2f", bias)});
  EXPECT_TRUE(first->window()->content_view()->needs_display);  // redrawn with the bias

  ask_for_text_row("Hg");  // calibrated: never probed again in this process
  platform->main.advance(1);
  EXPECT_EQ(trace().size(), 1u);
  ask_for_text_row("Hg", 0, false, 44);
  platform->main.advance(0.08);
  EXPECT_EQ(trace().size(), 2u);
  EXPECT_EQ(VLCalibrationBias("DejaVuSans", kRowH), bias);
  EXPECT_EQ(VLCalibrationBias("DejaVuSans", 40.04), bias);  // the key has one decimal
  EXPECT_EQ(VLCalibrationBias("DejaVuSans-Bold", kRowH), 0);
}

TEST_F(Calibration, MovesTheGlyphsOnTheCardAndOnTheHighlightAlike) {
  ask_for_text_row("Hg");
  platform->main.advance(0.08);
  const double bias_in_place = VLCalibrationBias("DejaVuSans", kRowH);
  struct Case {
    const char* name;
    double drawn_lower;
    bool selected;
  } cases[] = {
      {"selected", 0, true},
      {"drawn 2 points low", 2, false},
      {"selected, drawn 1.5 points high", -1.5, true},
  };
  for (const auto& c : cases) {
    reset_front_state();
    platform->folders.library = library;
    ask_for_text_row("Hg", c.drawn_lower, c.selected);
    platform->main.advance(0.08);
    EXPECT_NEAR(VLCalibrationBias("DejaVuSans", kRowH), bias_in_place - c.drawn_lower, 0.5)
        << c.name;
  }
}

TEST_F(Calibration, AcceptsAResidualOfThreePointsAndNoMore) {
  // The row's ink is a block over lines 10 to 29 below its top; a layout with its ink 15 above
  // and 4 below a baseline at 25 expects it exactly there.
  const auto block = [](plat::Graphics& g) {
    g.set_color(plat::Color::white(0));
    g.fill_rect(Rect{{40, 10}, {20, 20}});
  };
  struct Case {
    double row_height;
    double effective_baseline;
    const char* trace;
    double bias;
  } cases[] = {
      {40, 28.01, "cand calib: residual 3.01 out of range -- discarded", 0},
      {40, 28, "cand calib: face=Block rowH=40.0 dy=3.00", 3},  // released, so asked again
      {41, 22, "cand calib: face=Block rowH=41.0 dy=-3.00", -3},
  };
  for (const auto& c : cases) {
    queueCalibrationProbeWithFace(show_row(c.row_height, block), "Block", c.row_height,
                                  c.effective_baseline, 15, 4);
    platform->main.advance(0.08);
    ASSERT_FALSE(trace().empty());
    EXPECT_EQ(trace().back(), c.trace);
    EXPECT_EQ(VLCalibrationBias("Block", c.row_height), c.bias) << c.trace;
  }
}

TEST_F(Calibration, FailedProbesLeaveTheBiasAtZeroAndReleaseTheKey) {
  struct Case {
    const char* name;
    std::function<void(const std::shared_ptr<View>& row)> before_probe;
    const char* trace;  // empty: nothing traced
  } cases[] = {
      {"no capture function", [&](auto&) { platform->offers_window_image = false; },
       "cand calib: capture nil -- math only"},
      {"window ordered out", [](auto& row) { row->window()->order_out(); },
       "cand calib: capture nil -- math only"},
      {"no glyphs in the row", [](auto& row) { row->draw = nullptr; },
       "cand calib: scan empty -- retry later"},
      {"window closed", [&](auto&) { windows.clear(); }, ""},
  };
  for (const auto& c : cases) {
    reset_front_state();
    platform->folders.library = library;
    platform->offers_window_image = true;
    fs::remove_all(library);
    c.before_probe(ask_for_text_row("Hg"));
    platform->main.advance(0.08);
    EXPECT_EQ(trace(), c.trace[0] ? std::vector<std::string>{c.trace} : std::vector<std::string>{})
        << c.name;
    EXPECT_EQ(VLCalibrationBias("DejaVuSans", kRowH), 0) << c.name;
    EXPECT_TRUE(front_state().probed_keys.empty()) << c.name;
  }

  // A row that is in no window schedules nothing, and its face and height stay taken.
  reset_front_state();
  queueCalibrationProbeWithFace(View::make(Rect{{0, 0}, {kWidth, kRowH}}), "DejaVuSans", kRowH, 30,
                                15, 4);
  ask_for_text_row("Hg");
  platform->main.advance(1);
  EXPECT_EQ(VLCalibrationBias("DejaVuSans", kRowH), 0);
  EXPECT_EQ(front_state().probed_keys.size(), 1u);
}

}  // namespace
