// Cost of laying out the status panel's strip, which runs every 0.3 s while the user selects
// text: a short commit, a long selection cut to one line, and the same beside action buttons.
#include <benchmark/benchmark.h>

#include "VorlenPanelWindow.h"
#include "front_state.h"

namespace {

std::string repeat(const std::string& s, int n) {
  std::string out;
  while (n-- > 0) out += s;
  return out;
}

// Alternates between two texts that differ in their last character, so that every call lays
// the strip out (an equal text is ignored).
void layout(benchmark::State& state, const std::string& text, bool actions) {
  reset_front_state();
  auto& p = plat::install(std::make_unique<plat::Platform>(plat::MainLoop::Kind::Virtual));
  p.screens = {{plat::Rect{{0, 0}, {1440, 900}}, plat::Rect{{0, 0}, {1440, 875}}, 1, 1}};
  auto panel = VorlenPanelWindow::sharedPanel();
  if (actions)
    panel->setStripActions({{"zhōng", "reading:zhong1", true},
                            {"zhòng", "reading:zhong4", false},
                            {"自动", "auto", false}});
  const std::string texts[] = {text + "。", text + "，"};
  int i = 0;
  for (auto _ : state) panel->setStripText(texts[i ^= 1]);
  reset_front_state();
}

void BM_StripShortCommit(benchmark::State& state) {
  layout(state, "输入法", false);
}
BENCHMARK(BM_StripShortCommit);

void BM_StripLongSelection(benchmark::State& state) {
  layout(state, repeat("中文输入法的候选词", 200), false);
}
BENCHMARK(BM_StripLongSelection);

void BM_StripLongSelectionWithActions(benchmark::State& state) {
  layout(state, repeat("中文输入法的候选词", 200), true);
}
BENCHMARK(BM_StripLongSelectionWithActions);

}  // namespace
