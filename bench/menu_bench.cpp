// Speed of the reading menus over the shipped coredata/: opening the menu of 行 (four readings)
// and re-annotating a selection of 1,000 characters of dev-set sentences that already carries
// glyph tags, with and without one chosen reading.
#include <benchmark/benchmark.h>

#include <fstream>
#include <optional>
#include <string>

#include "bench_session.h"
#include "menu.h"
#include "utf8.h"

namespace {

const std::optional<data::CorrectorData>& record() {
  static const std::optional<data::CorrectorData> r = bench::real_record();
  return r;
}

// Dev-set sentences joined up to `chars` characters, annotated as a commit would write them.
std::string annotated_selection(const data::CorrectorData& r, std::size_t chars) {
  std::ifstream dev(VORLEN_SHARED_DIR "/data/pinyin-dev.tsv");
  std::string line, text;
  while (utf8::count(text) < chars && std::getline(dev, line)) {
    text += line.substr(line.find('\t') + 1);
  }
  return menu::multi_auto_correct(text, r);
}

void menu_readings(benchmark::State& state) {
  if (!record()) return state.SkipWithError("no coredata/");
  for (auto _ : state) benchmark::DoNotOptimize(menu::char_readings(0x884C, *record()));
}
BENCHMARK(menu_readings);

void menu_auto_correct(benchmark::State& state) {
  if (!record()) return state.SkipWithError("no coredata/");
  const std::string text = annotated_selection(*record(), 1000);
  for (auto _ : state) benchmark::DoNotOptimize(menu::multi_auto_correct(text, *record()));
  state.SetItemsProcessed(state.iterations() * utf8::count(text));
}
BENCHMARK(menu_auto_correct);

void menu_fix(benchmark::State& state) {
  if (!record()) return state.SkipWithError("no coredata/");
  const std::string text = annotated_selection(*record(), 1000);
  for (auto _ : state) {
    benchmark::DoNotOptimize(menu::correct_with_choice(text, 0x884C, 0, "ha2ng", *record()));
  }
  state.SetItemsProcessed(state.iterations() * utf8::count(text));
}
BENCHMARK(menu_fix);

}  // namespace
