// Per-keystroke rebuild time over the real coredata/: every line of the pinyin dev set is typed
// letter by letter into one session and each letter's rebuild is timed. Reports the mean, p95
// and max in all and by composition length (1-10, 11-20, 21-40, 41+ letters), and the share of
// lines whose first candidate after the last letter is the expected text (default features).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench_session.h"

namespace {

struct Bucket {
  const char* name;
  std::size_t max_letters;
  std::vector<double> us;
};

void report(benchmark::State& state, const std::string& prefix, std::vector<double> us) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  double sum = 0;
  for (double t : us) sum += t;
  state.counters[prefix + "mean_ms"] = sum / static_cast<double>(us.size()) / 1000.0;
  state.counters[prefix + "p95_ms"] = us[us.size() * 95 / 100] / 1000.0;
  state.counters[prefix + "max_ms"] = us.back() / 1000.0;
  state.counters[prefix + "n"] = static_cast<double>(us.size());
}

void BM_RebuildPerKeystroke(benchmark::State& state) {
  const std::unique_ptr<ime::Ime> session = bench::real_session();
  const std::vector<bench::DevLine> lines = bench::dev_lines();
  if (session == nullptr || lines.empty()) {
    state.SkipWithError("no coredata/ or dev set");
    return;
  }
  std::vector<Bucket> buckets = {{"len01_10_", 10, {}},
                                 {"len11_20_", 20, {}},
                                 {"len21_40_", 40, {}},
                                 {"len41_up_", std::string::npos, {}}};
  std::vector<double> all;
  std::size_t correct = 0;
  for (auto _ : state) {
    all.clear();
    for (Bucket& b : buckets) b.us.clear();
    correct = 0;
    for (const bench::DevLine& line : lines) {
      session->reset();
      for (char letter : line.letters) {
        const auto start = std::chrono::steady_clock::now();
        session->on_char(static_cast<char32_t>(letter));
        const double us =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count();
        all.push_back(us);
        const std::size_t length = session->composer.text.size();
        for (Bucket& b : buckets) {
          if (length <= b.max_letters) {
            b.us.push_back(us);
            break;
          }
        }
      }
      if (!session->candidates.empty() && session->candidates.front().text == line.expected) {
        ++correct;
      }
    }
  }
  state.SetLabel("coredata, pinyin-dev.tsv");
  report(state, "", all);
  for (const Bucket& b : buckets) report(state, b.name, b.us);
  state.counters["top1_accuracy"] =
      static_cast<double>(correct) / static_cast<double>(lines.size());
}
BENCHMARK(BM_RebuildPerKeystroke)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
