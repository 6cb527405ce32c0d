// Cost of one trace line: the plain append (open, write, close) and the rare cut of a file
// that grew past 4 MiB.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "VLTrace.h"
#include "front_state.h"
#include "platform.h"

namespace {

namespace fs = std::filesystem;

fs::path set_up() {
  fs::path library =
      fs::temp_directory_path() / ("vorlen-trace-bench-" + std::to_string(::getpid()));
  fs::remove_all(library);
  reset_front_state();
  auto& p = plat::install(std::make_unique<plat::Platform>(plat::MainLoop::Kind::Virtual));
  p.folders.library = library;
  return library;
}

// Each iteration appends one formatted line to a file kept well under the limit, so only the plain
// open, write and close path is timed.
void BM_TraceLine(benchmark::State& state) {
  fs::path library = set_up();
  for (auto _ : state) VLTrace("cand: rebuilt %lu rows in %llu us", std::size_t{9}, 812ull);
  fs::remove_all(library);
}
BENCHMARK(BM_TraceLine);

void BM_TraceCut(benchmark::State& state) {
  fs::path library = set_up();
  VLTrace("first");
  fs::path log = library / "Logs" / "Quorvantel" / "ime_trace.log";
  std::string oversized;
  // The text grows one line at a time until it is past kTraceMaxBytes, so every timed VLTrace call
  // finds an oversized file and takes the cut path.
  while (oversized.size() <= kTraceMaxBytes)
    oversized += "1700000000 key: letter n -> composition ni\n";
  for (auto _ : state) {
    state.PauseTiming();
    // The file is rewritten at full size with timing paused, since the previous iteration's cut
    // left it smaller.
    std::ofstream(log, std::ios::binary | std::ios::trunc) << oversized;
    state.ResumeTiming();
    VLTrace("line");
  }
  fs::remove_all(library);
}
BENCHMARK(BM_TraceCut)->Unit(benchmark::kMillisecond);

}  // namespace
