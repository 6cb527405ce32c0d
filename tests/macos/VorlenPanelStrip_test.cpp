// The strip: the label's size and one-line cutting, the panel growing upwards within the
// visible area, the action buttons' places, rebuilds and presses, and left and right clicks.
#include "VorlenPanelStrip.h"

#include <gtest/gtest.h>

#include "panel_test_util.h"

namespace {

std::string repeat(const std::string& s, int n) {
  std::string out;
  while (n-- > 0) out += s;
  return out;
}

bool endsWithEllipsis(const std::string& s) {
  return s.size() >= 3 && s.compare(s.size() - 3, 3, "…") == 0;
}

// One line of the label's font at the full width.
double lineHeight(const VorlenPanelWindow& panel) {
  return VLStripTextBlockHeight("中", panel.stripLabel().font, 360);
}

TEST(Strip, GrowsWithTheTextUpToALimitThenCutsItToOneLine) {
  auto& panel = freshPanel();
  panel.window()->set_frame_origin({100, 100});
  panel.relayoutStrip();
  EXPECT_EQ(panel.stripLabel().frame, (plat::Rect{{10, 45}, {360, 8}})) << "empty text";
  EXPECT_EQ(panel.window()->frame().size.height, 80);

  const double line = lineHeight(panel);
  const std::string twoLines = repeat("中文", 12);  // about 480 points at 20 pt
  panel.setStripText(twoLines);
  EXPECT_EQ(panel.stripLabel().text, twoLines);
  EXPECT_GT(panel.stripLabel().frame.size.height, line + 8) << "wraps";
  const double grown = panel.window()->frame().size.height;
  EXPECT_EQ(grown, 34 + panel.stripLabel().frame.size.height + 10 + 6);
  EXPECT_EQ(panel.window()->frame().min_y(), 100) << "grows upwards from its bottom edge";

  const std::string long_text = repeat("中文", 200);
  panel.setStripText(long_text);
  const std::string shown = panel.stripLabel().text;
  EXPECT_TRUE(endsWithEllipsis(shown)) << shown;
  EXPECT_EQ(shown.substr(0, 6), "中文");
  EXPECT_EQ(panel.stripLabel().frame.size.height, line + 8) << "one line";
  EXPECT_EQ(panel.window()->frame().size.height, 34 + std::max(40.0, line + 18) + 6);

  // Near the top of the visible area (875) the panel moves down rather than past it.
  panel.setStripText("");
  panel.window()->set_frame_origin({1200, 850});
  panel.setStripText(twoLines);
  EXPECT_EQ(panel.window()->frame().max_y(), 875);
  EXPECT_EQ(panel.window()->frame().min_x(), 1440 - 380) << "pulled in on the right";
}

TEST(Strip, ActionButtonsSitRightOfAOneLineText) {
  auto& panel = freshPanel();
  panel.setStripText("中文");
  panel.setStripActions({{"zhōng", "reading:zhong1", true}, {"自动", "auto", false}});
  const auto& buttons = panel.actionButtons();
  ASSERT_EQ(buttons.size(), 2u);
  const plat::Rect a = buttons[0]->view->frame, b = buttons[1]->view->frame;
  EXPECT_EQ(b.max_x(), 370);
  EXPECT_EQ(a.max_x() + 5, b.min_x());
  EXPECT_EQ(a.min_y(), 49);
  EXPECT_EQ(a.size.height, 30);
  EXPECT_GE(b.size.width, 34);
  EXPECT_EQ(panel.stripLabel().frame.size.width, 360 - (a.size.width + b.size.width + 5 + 10));
  EXPECT_TRUE(buttons[0]->view->on);
  EXPECT_EQ(buttons[0]->onFill, kStripHighlightFill);
  EXPECT_FALSE(buttons[1]->view->on);

  // A short text that would wrap beside the buttons is cut to one line.
  panel.setStripText(repeat("中文", 10));
  EXPECT_TRUE(endsWithEllipsis(panel.stripLabel().text));
  EXPECT_EQ(panel.stripLabel().frame.size.height, lineHeight(panel) + 8);

  auto first = buttons[0];
  panel.setStripActions({{"zhōng", "reading:zhong1", true}, {"自动", "auto", false}});
  EXPECT_EQ(panel.actionButtons()[0], first) << "equal actions: no rebuild";
  panel.setStripActions({{"zhōng", "reading:zhong1", false}, {"自动", "auto", false}});
  EXPECT_NE(panel.actionButtons()[0], first) << "highlight changed: rebuilt";
  EXPECT_EQ(first->view->superview(), nullptr);
}

TEST(Strip, ActionButtonsReportTheirKeys) {
  auto& panel = freshPanel();
  panel.showPanel();
  panel.setStripActions({{"zhòng", "reading:zhong4", false}, {"?", "", false}});
  std::vector<std::string> keys;
  panel.setOnStripAction([&](const std::string& key) { keys.push_back(key); });
  for (const auto& b : panel.actionButtons()) click(panel, *b->view);
  EXPECT_EQ(keys, std::vector<std::string>{"reading:zhong4"}) << "an empty key reports nothing";
}

TEST(Strip, CutsNeverSplitAnEmojiAndLeaveUncuttableTextWhole) {
  auto& panel = freshPanel();
  panel.setStripActions({{"自动", "auto", false}});
  panel.setStripText("😀" + repeat("中文", 40));
  std::string shown = panel.stripLabel().text;
  EXPECT_TRUE(endsWithEllipsis(shown));
  EXPECT_EQ(shown.find("\xEF\xBF\xBD"), std::string::npos) << shown;

  panel.setStripText(repeat("😀", 60));
  shown = panel.stripLabel().text;
  EXPECT_TRUE(endsWithEllipsis(shown));
  EXPECT_EQ(shown.find("\xEF\xBF\xBD"), std::string::npos) << shown;

  // So many actions that the label is 20 points wide: not one character and "…" fit.
  std::vector<VLStripAction> many;
  for (int i = 0; i < 8; ++i) many.push_back({"读音" + std::to_string(i), "k", false});
  panel.setStripActions(many);
  EXPECT_EQ(panel.stripLabel().frame.size.width, 20);
  panel.setStripText("中文字");
  EXPECT_EQ(panel.stripLabel().text, "中文字");
  panel.setStripText("😀x");
  EXPECT_EQ(panel.stripLabel().text, "😀x");
}

TEST(Strip, NoLabelWidthCutsAnEmojiInHalf) {
  auto& panel = freshPanel();
  // A font whose replacement character is narrower than the emoji: half an emoji would fit
  // where the whole one does not.
  const auto mono = plat::font_named("DejaVuSansMono", 20);
  ASSERT_TRUE(mono);
  ASSERT_LT(plat::text_size("\xEF\xBF\xBD", *mono).width, plat::text_size("😀", *mono).width);
  panel.setStripFont(mono);
  // Action titles of growing length narrow the label a few points at a time, so the cut falls
  // at every place of texts mixing emoji with one-unit characters.
  const std::vector<std::string> texts = {repeat("😀", 60), repeat("a😀", 40), repeat("中😀i", 30)};
  for (int n = 1; n <= 40; ++n) {
    panel.setStripActions({{std::string(std::size_t(n), 'i'), "k", false}});
    for (const auto& text : texts) {
      panel.setStripText(text);
      const std::string shown = panel.stripLabel().text;
      EXPECT_TRUE(endsWithEllipsis(shown)) << n;
      EXPECT_EQ(shown.find("\xEF\xBF\xBD"), std::string::npos)
          << "label width " << panel.stripLabel().frame.size.width << ": " << shown;
      panel.setStripText("");
    }
  }
}

TEST(Strip, ReportsClicksAndPassesThemOn) {
  auto& panel = freshPanel();
  panel.showPanel();
  auto& content = *panel.window()->content_view();
  std::vector<std::string> seen;
  content.mouse_down = [&](plat::View&, const plat::Event&) {
    seen.push_back("background left");  // where the drag of the panel starts
    return true;
  };
  content.right_mouse_down = [&](plat::View&, const plat::Event&) {
    seen.push_back("plain right");
    return true;
  };
  click(panel, panel.stripLabel());
  click(panel, panel.stripLabel(), plat::EventType::RightMouseDown);
  panel.setStripClickBlock([&] { seen.push_back("click block"); });
  panel.setStripMenuBlock([&](const plat::Event& e, plat::View& v) {
    EXPECT_EQ(e.type, plat::EventType::RightMouseDown);
    EXPECT_EQ(&v, &panel.stripView());
    seen.push_back("menu block");
  });
  click(panel, panel.stripLabel());
  click(panel, panel.stripLabel(), plat::EventType::RightMouseDown);
  EXPECT_EQ(seen, (std::vector<std::string>{"background left", "plain right", "click block",
                                            "background left", "menu block"}));
}

}  // namespace
