// The engine handle through the C interface on the real data: the first creation (builds the
// engine) and later ones (copy it), one keystroke plus the candidate read that follows it over
// the typed sentences of the dev set (mean, p95, max), and resident memory with 1 and 8 handles.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "bench_memory.h"
#include "vorlen_ime.h"

namespace {

const std::string kDir = VORLEN_COREDATA_DIR;

ImeHandle* create() {
  return vorlen_ime_create((kDir + "/index.json").c_str(), (kDir + "/phrases.json").c_str(),
                           (kDir + "/words.json").c_str(), (kDir + "/wubi86_min.json").c_str(),
                           nullptr);
}

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Registered first: the engine cache is empty only once per process.
void BM_CreateCold(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    ImeHandle* h = create();
    state.counters["ms"] = ms_since(start);
    if (h == nullptr) state.SkipWithError("no coredata/");
    vorlen_ime_free(h);
  }
}
BENCHMARK(BM_CreateCold)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CreateWarm(benchmark::State& state) {
  for (auto _ : state) {
    ImeHandle* h = create();
    if (h == nullptr) state.SkipWithError("no coredata/");
    vorlen_ime_free(h);
  }
}
BENCHMARK(BM_CreateWarm)->Unit(benchmark::kMillisecond);

void BM_KeystrokeAndCandidates(benchmark::State& state) {
  std::vector<std::string> keys;
  std::ifstream dev(std::string(VORLEN_SHARED_DIR) + "/data/pinyin-dev.tsv");
  for (std::string line; std::getline(dev, line);) keys.push_back(line.substr(0, line.find('\t')));
  ImeHandle* h = create();
  if (h == nullptr || keys.empty()) {
    state.SkipWithError("no coredata/ or dev set");
    return;
  }
  std::vector<double> micros;
  for (auto _ : state) {
    micros.clear();
    for (const std::string& sentence : keys) {
      for (char c : sentence) {
        const char key[2] = {c, '\0'};
        const auto start = std::chrono::steady_clock::now();
        vorlen_ime_key(h, key);
        benchmark::DoNotOptimize(vorlen_ime_candidates(h));
        micros.push_back(ms_since(start) * 1000);
      }
      vorlen_ime_cancel(h);
    }
  }
  std::sort(micros.begin(), micros.end());
  double sum = 0;
  for (double m : micros) sum += m;
  state.counters["keys"] = static_cast<double>(micros.size());
  state.counters["mean_us"] = sum / static_cast<double>(micros.size());
  state.counters["p95_us"] = micros[micros.size() * 95 / 100];
  state.counters["max_us"] = micros.back();
  vorlen_ime_free(h);
}
BENCHMARK(BM_KeystrokeAndCandidates)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ResidentHandles(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<ImeHandle*> handles;
    for (int i = 0; i < state.range(0); ++i) handles.push_back(create());
    state.counters["rss_mb"] = static_cast<double>(bench::resident_bytes()) / (1 << 20);
    for (ImeHandle* h : handles) vorlen_ime_free(h);
  }
}
BENCHMARK(BM_ResidentHandles)->Arg(1)->Arg(8)->Iterations(1);

}  // namespace
