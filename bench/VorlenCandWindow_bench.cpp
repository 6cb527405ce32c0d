// The candidate window at every keystroke: a page equal to the last one (the fast path), a page
// of new texts on the same rows (in place, ink from the cache), and a page with another row
// count (new rows); and the row drawing of a page.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "VorlenCandWindow.h"
#include "front_state.h"
#include "platform.h"

namespace {

using Rows = std::vector<std::string>;
const Rows kPage = {"输入法", "输入", "书", "数", "树", "熟", "属", "术", "输"};
const Rows kOtherPage = {"数学", "树木", "熟悉", "属于", "术语", "输出", "书法", "殊", "叔"};
const Rows kTags(9);
const plat::Rect kCaret{{100, 500}, {1, 20}};

VorlenCandWindow& fresh_window() {
  auto& p = plat::install(std::make_unique<plat::Platform>(plat::MainLoop::Kind::Virtual));
  p.screens = {{plat::Rect{{0, 0}, {1440, 900}}, plat::Rect{{0, 0}, {1440, 875}}, 1, 2}};
  reset_front_state();
  return *VorlenCandWindow::sharedPanel();
}

void BM_CandSamePage(benchmark::State& state) {
  auto& cand = fresh_window();
  cand.showRows(kPage, kTags, 1, kCaret);
  std::int64_t line = 1;
  for (auto _ : state) cand.showRows(kPage, kTags, line = line % 9 + 1, kCaret);
}
BENCHMARK(BM_CandSamePage)->Unit(benchmark::kMicrosecond);

void BM_CandPageInPlace(benchmark::State& state) {
  auto& cand = fresh_window();
  cand.showRows(kPage, kTags, 1, kCaret);
  cand.showRows(kOtherPage, kTags, 1, kCaret);
  bool other = false;
  for (auto _ : state) cand.showRows((other = !other) ? kPage : kOtherPage, kTags, 1, kCaret);
}
BENCHMARK(BM_CandPageInPlace)->Unit(benchmark::kMicrosecond);

void BM_CandPageRebuilt(benchmark::State& state) {
  auto& cand = fresh_window();
  const Rows short_page(kPage.begin(), kPage.begin() + 5);
  bool other = false;
  for (auto _ : state) cand.showRows((other = !other) ? kPage : short_page, kTags, 1, kCaret);
}
BENCHMARK(BM_CandPageRebuilt)->Unit(benchmark::kMicrosecond);

void BM_CandPageDrawn(benchmark::State& state) {
  auto& cand = fresh_window();
  cand.showRows(kPage, kTags, 1, kCaret);
  for (auto _ : state) benchmark::DoNotOptimize(cand.window()->render(2));
}
BENCHMARK(BM_CandPageDrawn)->Unit(benchmark::kMicrosecond);

}  // namespace
