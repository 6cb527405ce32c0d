// What a further engine handle costs: each handle works on its own clone of the prototype
// session, so this measures cloning 1 and 8 sessions over the real coredata/ (record with word
// frequencies, wubi86 table, bigram table): the time per clone, and the heap and resident
// memory that the clones hold, in all and per session.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench_memory.h"
#include "bench_session.h"
#include "ime.h"

namespace {

using bench::heap_in_use;
using bench::resident_bytes;

// The prototype as the engine cache keeps it; nullptr without coredata/.
const ime::Ime* prototype() {
  static const std::unique_ptr<ime::Ime> session = bench::real_session();
  return session.get();
}

constexpr double kMB = 1 << 20;

void BM_ImeClone(benchmark::State& state) {
  const ime::Ime* proto = prototype();
  if (proto == nullptr) {
    state.SkipWithError("no coredata/");
    return;
  }
  const auto sessions = static_cast<std::size_t>(state.range(0));
  std::size_t heap_bytes = 0;
  std::size_t rss_bytes = 0;
  double clone_ms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<ime::Ime> clones;
    clones.reserve(sessions);
    const std::size_t heap_before = heap_in_use();
    const std::size_t rss_before = resident_bytes();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < sessions; ++i) clones.push_back(proto->clone());
    clone_ms +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    heap_bytes = heap_in_use() - heap_before;
    rss_bytes = resident_bytes() - rss_before;
    { const auto freed = std::move(clones); }  // freeing is not part of the clone time
    state.ResumeTiming();
  }
  const double n = static_cast<double>(sessions);
  state.SetLabel("coredata");
  state.counters["sessions"] = n;
  state.counters["clone_ms"] = clone_ms / n / static_cast<double>(state.iterations());
  state.counters["heap_MB"] = static_cast<double>(heap_bytes) / kMB;
  state.counters["heap_MB_per_session"] = static_cast<double>(heap_bytes) / kMB / n;
  state.counters["rss_MB"] = static_cast<double>(rss_bytes) / kMB;
  state.counters["rss_MB_per_session"] = static_cast<double>(rss_bytes) / kMB / n;
}
BENCHMARK(BM_ImeClone)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);

// Which part of a clone costs what: each copy goes into fresh memory, as a new handle's does.
template <typename Part>
void copy_part(benchmark::State& state, const Part& part) {
  std::vector<Part> copies;
  copies.reserve(static_cast<std::size_t>(state.max_iterations));
  const std::size_t before = heap_in_use();
  for (auto _ : state) copies.push_back(part);
  state.SetLabel("coredata");
  state.counters["heap_MB"] =
      static_cast<double>(heap_in_use() - before) / kMB / static_cast<double>(copies.size());
}

void BM_CopyPinyinEngine(benchmark::State& state) {
  if (const ime::Ime* proto = prototype()) return copy_part(state, proto->pinyin);
  state.SkipWithError("no coredata/");
}
BENCHMARK(BM_CopyPinyinEngine)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CopyWubiEngine(benchmark::State& state) {
  if (const ime::Ime* proto = prototype()) return copy_part(state, proto->wubi);
  state.SkipWithError("no coredata/");
}
BENCHMARK(BM_CopyWubiEngine)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
