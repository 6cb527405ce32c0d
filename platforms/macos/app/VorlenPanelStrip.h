// The strip: the upper part of the status panel, a label with the text the user just
// committed or selected and, to its right, small action buttons that act on it. Its view is
// also the panel's dark rounded background and reports left and right clicks.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "views.h"

// One action button of the strip: its title, the key it reports ("reading:…", "auto",
// "suggest:…") and whether it is the current choice (drawn filled blue).
struct VLStripAction {
  std::string title;
  std::string key;
  bool highlighted = false;
  bool operator==(const VLStripAction&) const = default;
};

// The strip and panel background.
struct VLStripView {
  using MenuBlock = std::function<void(const plat::Event& event, plat::View& view)>;
  using ClickBlock = std::function<void()>;

  // A plain view at `frame` that draws the background and reports clicks through the blocks.
  static std::shared_ptr<VLStripView> make(plat::Rect frame);

  std::shared_ptr<plat::View> view;
  MenuBlock menuBlock;    // right click
  ClickBlock clickBlock;  // left click; the panel is still dragged by it afterwards
};

// Narrower than this, the strip's label shows no text.
inline constexpr double kStripLabelMinWidth = 20;
inline constexpr plat::Color kStripHighlightFill{0.2, 0.44, 0.75, 1};
inline constexpr const char* kStripTooltip = "选中的字词句 — 右侧按钮选音 / 自动纠音，右键复制";

// Height of `text` wrapped at word boundaries at `width`, rounded up to whole points; 0 when
// the width is below 20, there is no font or the text is empty.
double VLStripTextBlockHeight(std::string_view text, const std::optional<plat::Font>& font,
                              double width);
