// Cost of the user data work that runs on every commit (write the JSON snapshot, promote,
// look up an order list) and on rarer actions (load, lexicon export and import). The argument
// is the number of learned words (2,000 for a common user, 20,000 for a heavy one), with one
// order list for every four words.
#include <benchmark/benchmark.h>

#include <string>

#include "lexicon.h"
#include "userdata.h"

namespace {

// Two to four CJK characters per word, readings like "zi4".
userdata::UserData user_of(std::int64_t words) {
  userdata::UserData u;
  for (int i = 0; i < words; ++i) {
    std::string word;
    std::vector<std::string> readings;
    for (int c = 0, n = 2 + i % 3; c < n; ++c) {
      const char32_t cp = 0x4E00 + static_cast<char32_t>((i * 7 + c * 131) % 20000);
      word += static_cast<char>(0xE0 | (cp >> 12));
      word += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      word += static_cast<char>(0x80 | (cp & 0x3F));
      readings.push_back("zi" + std::to_string(1 + c % 4));
    }
    u.words[word] = userdata::LearnedWord{readings, static_cast<std::uint32_t>(i % 50), i % 9 == 0};
  }
  for (int k = 0; k < words / 4; ++k) {
    auto& list = u.freq["key" + std::to_string(k)];
    for (int j = 0; j < 1 + k % 16; ++j) list.push_back("词" + std::to_string(j));
  }
  return u;
}

void BM_ToJson(benchmark::State& state) {
  const auto u = user_of(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(u.to_json());
}
BENCHMARK(BM_ToJson)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_FromJson(benchmark::State& state) {
  const std::string text = user_of(state.range(0)).to_json();
  for (auto _ : state) benchmark::DoNotOptimize(userdata::UserData::from_json(text));
  state.SetLabel(std::to_string(text.size()) + " bytes");
}
BENCHMARK(BM_FromJson)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_PromoteAndOrderFor(benchmark::State& state) {
  auto u = user_of(state.range(0));
  int i = 0;
  for (auto _ : state) {
    const std::string key = "key" + std::to_string(i++ % (state.range(0) / 4));
    u.promote(key, "词" + std::to_string(i % 20));
    benchmark::DoNotOptimize(u.order_for(key));
  }
}
BENCHMARK(BM_PromoteAndOrderFor)->Arg(2000)->Arg(20000);

void BM_ExportLexicon(benchmark::State& state) {
  const auto u = user_of(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(lexicon::export_lexicon(u));
}
BENCHMARK(BM_ExportLexicon)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_ImportLexicon(benchmark::State& state) {
  const std::string text = lexicon::export_lexicon(user_of(state.range(0)));
  for (auto _ : state) {
    userdata::UserData u;
    benchmark::DoNotOptimize(lexicon::import_lexicon(u, text));
  }
}
BENCHMARK(BM_ImportLexicon)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
