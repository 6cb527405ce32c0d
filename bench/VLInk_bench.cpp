// Ink measurement as the candidate window asks for it: a page of nine texts measured for the
// first time (each drawn offscreen and scanned) and the same page answered by the cache, as
// every keystroke's page layout does for texts seen recently.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "VLInk.h"
#include "front_state.h"
#include "platform.h"

namespace {

const std::vector<std::string> kPage = {"输入法", "输入", "书", "数", "树", "熟", "属", "术", "输"};

void measure_page(const plat::Font& font) {
  double above = 0, below = 0;
  for (const auto& text : kPage)
    benchmark::DoNotOptimize(VLCandInk(text, &font, &above, &below, nullptr, nullptr));
}

void BM_InkPageMeasured(benchmark::State& state) {
  plat::install(std::make_unique<plat::Platform>(plat::MainLoop::Kind::Virtual));
  const plat::Font font = plat::system_font(20);
  for (auto _ : state) {
    state.PauseTiming();
    reset_front_state();
    state.ResumeTiming();
    measure_page(font);
  }
}
BENCHMARK(BM_InkPageMeasured)->Unit(benchmark::kMicrosecond);

void BM_InkPageCached(benchmark::State& state) {
  plat::install(std::make_unique<plat::Platform>(plat::MainLoop::Kind::Virtual));
  reset_front_state();
  const plat::Font font = plat::system_font(20);
  measure_page(font);
  for (auto _ : state) measure_page(font);
}
BENCHMARK(BM_InkPageCached)->Unit(benchmark::kMicrosecond);

}  // namespace
