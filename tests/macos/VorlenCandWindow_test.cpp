// The candidate window driven directly: rows laid out from the ink of their texts, numbers and
// badges, the highlight on the rendered window, the three paths of a page, placement next to
// the caret, clicks, the delayed hide on the virtual clock and the rows' calibration probes.
#include "VorlenCandWindow.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>

#include "VLCalibration.h"
#include "VLInk.h"
#include "VorlenPanelWindow.h"
#include "front_state.h"
#include "platform.h"
#include "trace_lines.h"

namespace {

namespace fs = std::filesystem;
using plat::Point;
using plat::Rect;
using Rows = std::vector<std::string>;

const Rect kCaret{{100, 500}, {1, 20}};

class CandWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    library = fs::temp_directory_path() / ("vorlen-candwin-" + std::to_string(::getpid()));
    fs::remove_all(library);
    reset_front_state();
    platform = &plat::install(std::make_unique<plat::Platform>(plat::MainLoop::Kind::Virtual));
    platform->screens = {{Rect{{0, 0}, {1440, 900}}, Rect{{0, 0}, {1440, 875}}, 1, 1},
                         {Rect{{1440, 0}, {1920, 1080}}, Rect{{1440, 0}, {1920, 1080}}, 2, 1}};
    platform->main_screen = 0;
    platform->folders.library = library;
  }
  void TearDown() override {
    reset_front_state();
    fs::remove_all(library);
  }

  static VorlenCandWindow& cand() { return *VorlenCandWindow::sharedPanel(); }
  static Rect frame() { return cand().window()->frame(); }

  std::vector<std::string> trace() const { return trace_lines(library); }

  fs::path library;
  plat::Platform* platform = nullptr;
};

// Blue, green, red and alpha of a pixel of the window's image at scale 1 (y from the top).
std::array<int, 4> pixel(const plat::Image& image, int x, int y) {
  const auto* p = image.bytes.data() + (std::size_t(y) * image.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}
constexpr std::array<int, 4> kWhite{255, 255, 255, 255};
constexpr std::array<int, 4> kBlue{191, 112, 51, 255};  // 0.2, 0.44, 0.75

// Pixels in the rectangle (image coordinates) that are neither white nor the highlight's blue.
int ink_pixels(const plat::Image& image, Rect r) {
  int n = 0;
  for (int y = int(r.min_y()); y < int(r.max_y()); ++y)
    for (int x = int(r.min_x()); x < int(r.max_x()); ++x)
      if (const auto p = pixel(image, x, y); p != kWhite && p != kBlue) ++n;
  return n;
}

TEST_F(CandWindow, LaysRowsOutFromTheInkOfTheirTexts) {
  const plat::Font face = VLCandFace();
  const auto ink_height = [&](const char* text) {
    double above = 0, below = 0;
    EXPECT_TRUE(VLCandInk(text, &face, &above, &below, nullptr, nullptr)) << text;
    return above + below;
  };
  const double two_lines = std::ceil(ink_height("Ag\nAg")) + 8;
  ASSERT_GT(two_lines, 40);
  const std::string long_text(60, 'W');
  const char* medium = "Wide candidate text";
  struct Case {
    const char* name;
    Rows rows;
    Rows tags;
    double width;
    double row_height;
  } cases[] = {
      {"narrow texts", {"书", "数", "树"}, {"", "医学", ""}, 140, 40},
      {"a text of two lines makes every row taller", {"书", "Ag\nAg"}, {"", ""}, 140, two_lines},
      {"a text without ink keeps rows at 40", {"Ag\nAg", " "}, {}, 140, 40},
      {"a medium text", {medium}, {"法律"}, plat::text_size(medium, face).width + 50, 40},
      {"a long text", {long_text, "书"}, {"", "医学"}, 420, 40},
  };
  for (const auto& c : cases) {
    cand().showRows(c.rows, c.tags, 1, kCaret);
    EXPECT_EQ(frame().size, (plat::Size{c.width, c.rows.size() * c.row_height + 10})) << c.name;
    const auto& rows = cand().rows();
    ASSERT_EQ(rows.size(), c.rows.size()) << c.name;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i]->frame, (Rect{{0, 5 + i * c.row_height}, {c.width, c.row_height}}))
          << c.name << " " << i;
      EXPECT_EQ(rows[i]->_number, std::int64_t(i) + 1) << c.name;
      EXPECT_EQ(rows[i]->_text, c.rows[i]) << c.name;
      EXPECT_EQ(rows[i]->_packTag, i < c.tags.size() ? c.tags[i] : "") << c.name;
    }
  }

  // The numbers 1 to 9 and the badge drawn only where a pack tag is, at the row's right end.
  Rows nine = {"一", "二", "三", "四", "五", "六", "七", "八", "九"};
  Rows tags(9);
  tags[3] = "医学";
  cand().showRows(nine, tags, 0, kCaret);
  EXPECT_EQ(frame().size.height, 370);
  const plat::Image image = cand().window()->render(1);
  for (int i = 0; i < 9; ++i) {
    const double top = 5 + i * 40;
    EXPECT_GT(ink_pixels(image, Rect{{8, top}, {20, 40}}), 0) << "number " << i + 1;
    EXPECT_EQ(ink_pixels(image, Rect{{80, top}, {52, 40}}) > 0, i == 3) << "badge in row " << i;
  }
}

TEST_F(CandWindow, HighlightFollowsTheSelectedLine) {
  cand().showRows({"书", "数", "树"}, {"", "", ""}, 2, kCaret);
  struct Step {
    std::int64_t line;
    std::array<bool, 3> selected;
  } steps[] = {{2, {false, true, false}}, {3, {false, false, true}}, {0, {false, false, false}}};
  for (const auto& s : steps) {
    if (s.line != 2) cand().setSelectedLine(s.line);
    const plat::Image image = cand().window()->render(1);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(cand().rows()[i]->_selected, s.selected[i]) << s.line << " row " << i;
      const int middle = 5 + 40 * i + 20;
      EXPECT_EQ(pixel(image, 6, middle), s.selected[i] ? kBlue : kWhite) << s.line << " " << i;
      if (!s.selected[i]) continue;
      // The text lies on the highlight, in white.
      int white_ink = 0;
      for (int y = middle - 15; y < middle + 15; ++y)
        for (int x = 34; x < 60; ++x) white_ink += pixel(image, x, y) == kWhite;
      EXPECT_GT(white_ink, 0) << s.line;
    }
  }
}

TEST_F(CandWindow, ReusesRowsWhenThePageAllowsIt) {
  cand().showRows({"书", "数", "树"}, {"", "医学", ""}, 1, kCaret);
  const auto first_rows = cand().rows();
  EXPECT_EQ(trace(), Rows{"cand win: rebuild 3 rows, w=140 h=130 (ink rowH)=40 selected=1, 0 us"});

  // The same page: only the highlight and the window move, nothing is traced.
  cand().hidePanel();
  cand().showRows({"书", "数", "树"}, {"", "医学", ""}, 3, Rect{{300, 600}, {1, 20}});
  EXPECT_TRUE(cand().isPanelVisible());
  EXPECT_EQ(frame().origin, (Point{300, 598 - 130}));
  EXPECT_TRUE(cand().rows()[2]->_selected);
  EXPECT_FALSE(cand().rows()[0]->_selected);
  EXPECT_EQ(trace().size(), 1u);

  // New texts of the same size: the same rows, given the new texts and tags; a missing tag is
  // the empty one.
  cand().showRows({"输", "术", "熟"}, {"法律"}, 2, kCaret);
  EXPECT_EQ(cand().rows(), first_rows);
  EXPECT_EQ(trace().back(), "cand win: repage in place, 3 rows, 0 us");
  EXPECT_EQ(cand().rows()[1]->_text, "术");
  EXPECT_EQ(cand().rows()[0]->_packTag, "法律");
  EXPECT_EQ(cand().rows()[1]->_packTag, "");
  EXPECT_TRUE(cand().rows()[1]->_selected);
  EXPECT_EQ(frame().origin, (Point{100, 498 - 130}));

  // Another row count: new rows.
  cand().showRows({"输", "术"}, {"", ""}, 1, kCaret);
  EXPECT_EQ(cand().rows().size(), 2u);
  EXPECT_NE(cand().rows()[0], first_rows[0]);
  EXPECT_EQ(trace().back(), "cand win: rebuild 2 rows, w=140 h=90 (ink rowH)=40 selected=1, 0 us");
}

TEST_F(CandWindow, PlacesTheWindowNextToTheCaretOnItsScreen) {
  // One row: 140 × 50. Expected: the window's left edge and top. An unknown caret (a zero
  // anchor) puts the window on the status panel.
  const Rect unknown;
  struct Case {
    const char* name;
    Rect anchor;
    Point top_left;
    Rect panel = {};
  } cases[] = {
      {"under the caret", kCaret, {100, 498}},
      {"above the caret at the bottom of the screen", Rect{{100, 30}, {1, 20}}, {100, 102}},
      {"over a line too tall for either side", Rect{{100, 30}, {1, 850}}, {100, 50}},
      {"kept off the right edge", Rect{{1400, 500}, {1, 20}}, {1298, 498}},
      {"kept off the left edge", Rect{{1, 500}, {1, 20}}, {2, 498}},
      {"on the second screen", Rect{{3300, 500}, {1, 20}}, {3218, 498}},
      {"off every screen: the main screen", Rect{{5000, 500}, {1, 20}}, {1298, 498}},
      {"on the status panel", unknown, {600, 232}, Rect{{600, 100}, {380, 80}}},
      {"on a panel at the screen's top", unknown, {600, 900}, Rect{{600, 830}, {380, 80}}},
      {"on a panel on the second screen", unknown, {3100, 232}, Rect{{3100, 100}, {380, 80}}},
  };
  for (const auto& c : cases) {
    VorlenPanelWindow::sharedPanel()->window()->set_frame(c.panel);
    cand().showRows({"书"}, {""}, 1, Rect{{700, 700}, {1, 20}});  // the same anchor places nothing
    cand().showRows({"书"}, {""}, 1, c.anchor);
    EXPECT_EQ(frame(), (Rect{{c.top_left.x, c.top_left.y - 50}, {140, 50}})) << c.name;
  }
}

TEST_F(CandWindow, ReportsTheClickedRow) {
  plat::Event click;
  click.type = plat::EventType::LeftMouseDown;
  const auto click_row = [&](double index) {
    click.location = {150, 498 - (5 + index * 40 + 20)};
    return plat::send_mouse_event(click);
  };
  const Rows page = {"一", "二", "三", "四", "五"};
  cand().showRows(page, {}, 1, kCaret);
  EXPECT_TRUE(click_row(3));  // no callback yet: taken, reported nowhere

  std::vector<std::int64_t> picked;
  cand().setOnRowPick([&](std::int64_t i) { picked.push_back(i); });
  click_row(3);
  click_row(0);
  click.location = {150, 496};  // the card's margin above the first row
  plat::send_mouse_event(click);
  cand().showRows({"甲", "乙"}, {}, 1, kCaret);  // new rows report to the same callback
  click_row(1);
  EXPECT_EQ(picked, (std::vector<std::int64_t>{3, 0, 1}));

  // A pick answered as the controller does: the next page, and the callback set again.
  std::function<void(std::int64_t)> answer =
      [&, offset = std::vector<std::int64_t>{10}](std::int64_t i) {
        cand().showRows(page, {}, 1, kCaret);
        cand().setOnRowPick(answer);
        picked.push_back(offset[0] + i);  // still alive after the callback was replaced
      };
  cand().setOnRowPick(answer);
  click_row(1);
  click_row(4);
  EXPECT_EQ(picked, (std::vector<std::int64_t>{3, 0, 1, 11, 14}));
}

TEST_F(CandWindow, HidesAfterTheShortDelayUnlessAPageComes) {
  const Rows page = {"书", "数"};
  cand().showRows(page, {}, 1, kCaret);
  cand().showRows({}, {}, 1, kCaret);
  platform->main.advance(0.149);
  EXPECT_TRUE(cand().isPanelVisible());
  platform->main.advance(0.001);
  EXPECT_FALSE(cand().isPanelVisible());

  // A page within the delay cancels it.
  cand().showRows(page, {}, 1, kCaret);
  cand().hideSoon();
  platform->main.advance(0.1);
  cand().showRows(page, {}, 2, kCaret);
  platform->main.advance(1);
  EXPECT_TRUE(cand().isPanelVisible());

  // A second request does not push the pending hide back.
  cand().hideSoon();
  platform->main.advance(0.1);
  cand().hideSoon();
  platform->main.advance(0.05);
  EXPECT_FALSE(cand().isPanelVisible());

  // A hidden window schedules nothing: a page shown later stays.
  cand().hideSoon();
  cand().showRows(page, {}, 1, kCaret);
  platform->main.advance(1);
  EXPECT_TRUE(cand().isPanelVisible());
  cand().hidePanel();
  EXPECT_FALSE(cand().isPanelVisible());
}

TEST_F(CandWindow, EachRowViewAsksForOneCalibrationProbe) {
  const std::string key = plat::format("%@|40.0", VLCandFace().postscript_name);
  auto& probed = front_state().probed_keys;
  cand().showRows({"书", "数", ""}, {}, 1, kCaret);
  cand().window()->render(1);
  EXPECT_EQ(probed, std::set<std::string>{key});
  const auto& rows = cand().rows();
  EXPECT_TRUE(rows[0]->_biasProbeQueued && rows[1]->_biasProbeQueued);
  EXPECT_FALSE(rows[2]->_biasProbeQueued);  // an empty row asks for nothing

  // The probe finds the glyphs where the rows put them.
  platform->main.advance(0.08);
  EXPECT_LE(std::fabs(VLCalibrationBias(VLCandFace().postscript_name, 40)), 1);
  ASSERT_FALSE(trace().empty());
  EXPECT_EQ(trace().back().rfind("cand calib: face=", 0), 0u) << trace().back();

  // Released (as a failed probe does): the same row views do not ask again, new ones do.
  probed.clear();
  cand().window()->render(1);
  EXPECT_TRUE(probed.empty());
  // Each row traced its draw once; the redraws with the same face, ink and scale trace nothing.
  const auto lines = trace();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const auto& l) { return l.rfind("cand row draw: ", 0) == 0; }),
            2);
  cand().showRows({"书", "数"}, {}, 1, kCaret);
  cand().window()->render(1);
  EXPECT_EQ(probed, std::set<std::string>{key});
}

}  // namespace
