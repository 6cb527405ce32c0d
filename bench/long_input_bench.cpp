// What very long input costs over the real coredata/: loading a learned word of thousands of
// characters into a session (time, and the peak resident memory the load adds), one keystroke
// at the end of a composition of 100 to 10,000 letters, and the whole-sentence commit of a
// composition that neither planner can cover, so that the greedy one spends its whole budget.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_memory.h"
#include "bench_session.h"

namespace {

// One session per program, as building it takes seconds; null, with the benchmark skipped,
// without coredata/.
const ime::Ime* shared_session(benchmark::State& state) {
  static const std::unique_ptr<ime::Ime> session = bench::real_session();
  if (session == nullptr) state.SkipWithError("no coredata/");
  return session.get();
}

// Everyday sentences typed one after another without a break, cut to `n` letters.
std::string sentence_letters(std::size_t n) {
  static const char* const kSentences[] = {
      "woaibeijingtiananmen",     "jintiantianqihenhao",           "womenyiqiquchifanba",
      "zhegewentiyijingjiejuele", "tamingtianyaoqushanghaikaihui", "qingbabaogaofadaowodeyouxiang"};
  std::string letters;
  for (std::size_t i = 0; letters.size() < n; ++i) letters += kSentences[i % 6];
  letters.resize(n);
  return letters;
}

// A kB figure of /proc/self/status ("VmHWM:", "VmRSS:"); 0 where there is none.
std::size_t status_kb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string name;
  std::size_t kb = 0;
  while (status >> name) {
    if (name == field) return status >> kb ? kb : 0;
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

// Lets VmHWM start again from the current resident size.
void reset_peak_resident() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// A word of `chars` characters: 西安中国方案 over and over, whose key "xianzhongguofangan..."
// splits two ways at every "xian" and "fangan".
userdata::UserData user_with_long_word(std::size_t chars) {
  static const char* const kChars[] = {"西", "安", "中", "国", "方", "案"};
  static const char* const kReadings[] = {"xi1", "a1n", "zho1ng", "guo2", "fa1ng", "a4n"};
  std::string word;
  std::vector<std::string> readings;
  for (std::size_t i = 0; i < chars; ++i) {
    word += kChars[i % 6];
    readings.emplace_back(kReadings[i % 6]);
  }
  userdata::UserData data;
  data.version = 1;
  data.words[word] = userdata::LearnedWord{readings, 5, true};
  return data;
}

void BM_LoadLongWord(benchmark::State& state) {
  const ime::Ime* base = shared_session(state);
  if (base == nullptr) return;
  const userdata::UserData data = user_with_long_word(static_cast<std::size_t>(state.range(0)));
  double peak_mb = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ime::Ime s = base->clone();
    userdata::UserData copy = data;
    bench::resident_bytes();  // hands freed heap back first
    const std::size_t before_kb = status_kb("VmRSS:");
    reset_peak_resident();
    state.ResumeTiming();
    s.apply_user_data(std::move(copy));
    state.PauseTiming();
    const std::size_t peak_kb = status_kb("VmHWM:");
    peak_mb = std::max(peak_mb, static_cast<double>(peak_kb - std::min(peak_kb, before_kb)) / 1024);
    state.ResumeTiming();
  }
  state.counters["peak_extra_MB"] = peak_mb;
}
BENCHMARK(BM_LoadLongWord)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// One letter typed at the end of a composition of range(0) letters; the letter is taken back
// (untimed) so that every iteration types at the same length.
void BM_KeyAtLength(benchmark::State& state) {
  const ime::Ime* base = shared_session(state);
  if (base == nullptr) return;
  const std::string letters = sentence_letters(static_cast<std::size_t>(state.range(0)));
  ime::Ime s = base->clone();
  s.composer.text = letters.substr(0, letters.size() - 1);
  s.composer.caret = s.composer.text.size();
  s.refresh();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    s.on_char(static_cast<char32_t>(letters.back()));
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    s.composer.text.pop_back();
    s.composer.caret = s.composer.text.size();
  }
  state.counters["candidates"] = static_cast<double>(s.candidates.size());
}
BENCHMARK(BM_KeyAtLength)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// "ii" begins no syllable and ends no key, so no plan reaches the end: the lattice fails and
// the greedy planner backtracks through all of its budget.
void BM_SentenceCommitUnplannable(benchmark::State& state) {
  const ime::Ime* base = shared_session(state);
  if (base == nullptr) return;
  const std::string letters = sentence_letters(static_cast<std::size_t>(state.range(0)) - 2) + "ii";
  ime::Ime s = base->clone();
  bool planned = false;
  for (auto _ : state) {
    planned = s.whole_sentence(letters).has_value();
  }
  state.counters["planned"] = planned ? 1 : 0;
}
BENCHMARK(BM_SentenceCommitUnplannable)
    ->Arg(1200)
    ->Arg(6000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
