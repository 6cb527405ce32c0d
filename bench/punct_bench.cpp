// Cost of the per-keystroke small rules: converting a punctuation key, the phrase-end test of a
// commit, and a Shift tap on the shared, locked cycle.
#include <benchmark/benchmark.h>

#include <string_view>

#include "commit_run.h"
#include "mode.h"
#include "punct.h"

namespace {

void BM_ConvertKeys(benchmark::State& state) {
  constexpr std::u32string_view keys = U",.\"'!?...:;()<>[]";
  for (auto _ : state) {
    punct::PunctConverter converter;
    for (char32_t key : keys) benchmark::DoNotOptimize(converter.convert(key));
  }
  state.SetItemsProcessed(state.iterations() * keys.size());
}
BENCHMARK(BM_ConvertKeys);

void BM_EndsPhrase(benchmark::State& state) {
  const std::string_view text = "我们今天下午去公园散步，";
  for (auto _ : state) benchmark::DoNotOptimize(commit_run::ends_phrase(text));
}
BENCHMARK(BM_EndsPhrase);

void BM_ShiftTap(benchmark::State& state) {
  std::uint32_t current = 0;
  std::uint64_t now = 0;
  for (auto _ : state) current = mode::shift_tap(current, now += 300);
  benchmark::DoNotOptimize(current);
}
BENCHMARK(BM_ShiftTap);

}  // namespace
