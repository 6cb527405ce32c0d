// What annotation costs per keystroke over the real coredata/: every line of the pinyin dev set
// is typed letter by letter, and after each letter the display text of every candidate row
// (row_preview, as the candidate lines build it) is timed; then the preview of committing the
// first candidate of the whole line. Reports mean, p95 and max per keystroke and rows shown.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench_session.h"

namespace {

double us_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
      .count();
}

// The real session and the dev set's letters; false, with the benchmark skipped, without them.
bool load(benchmark::State& state, std::unique_ptr<ime::Ime>& s,
          std::vector<bench::DevLine>& lines) {
  s = bench::real_session();
  lines = bench::dev_lines();
  if (s && !lines.empty()) return true;
  state.SkipWithError("no coredata/ or dev set");
  return false;
}

void report(benchmark::State& state, std::vector<double>& us) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  double sum = 0;
  for (double u : us) sum += u;
  state.counters["mean_us"] = sum / static_cast<double>(us.size());
  state.counters["p95_us"] = us[us.size() * 95 / 100];
  state.counters["max_us"] = us.back();
}

void BM_RowPreviews(benchmark::State& state) {
  std::unique_ptr<ime::Ime> s;
  std::vector<bench::DevLine> lines;
  if (!load(state, s, lines)) return;
  std::vector<double> us;
  double rows = 0;
  for (auto _ : state) {
    us.clear();
    rows = 0;
    for (const bench::DevLine& line : lines) {
      for (char c : line.letters) {
        s->on_char(static_cast<char32_t>(c));
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < s->candidates.size(); ++i) {
          benchmark::DoNotOptimize(s->row_preview(i));
        }
        us.push_back(us_since(start));
        rows += static_cast<double>(s->candidates.size());
      }
      s->reset();
    }
  }
  report(state, us);
  state.counters["rows_per_key"] = rows / static_cast<double>(us.size());
}
BENCHMARK(BM_RowPreviews)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CommitPreviewOfALine(benchmark::State& state) {
  std::unique_ptr<ime::Ime> s;
  std::vector<bench::DevLine> lines;
  if (!load(state, s, lines)) return;
  std::vector<double> us;
  for (auto _ : state) {
    us.clear();
    for (const bench::DevLine& line : lines) {
      for (char c : line.letters) s->on_char(static_cast<char32_t>(c));
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(s->commit_preview(0));
      us.push_back(us_since(start));
      s->reset();
    }
  }
  report(state, us);
}
BENCHMARK(BM_CommitPreviewOfALine)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
