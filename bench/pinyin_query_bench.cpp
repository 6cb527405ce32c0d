// Time of the pinyin queries that every keystroke runs, over the engine built from the real
// coredata/: exact words with completions, abbreviation and mixed words, prefix tiers, and the
// typo and fuzzy keys with their exact words, for typed keys of 1 to 40 letters (the first n
// letters of one long sentence). Registers nothing when coredata/ is absent.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench_session.h"
#include "data.h"
#include "pinyin.h"

namespace {

const std::string kDir = VORLEN_COREDATA_DIR;
// 中国人民解放军在北京举行了阅兵式, typed without separators.
const std::string kSentence = "zhongguorenminjiefangjunzaibeijingjuxingleyuebingshi";
constexpr std::size_t kLimit = 512;

std::unique_ptr<pinyin::PinyinEngine> shipped_engine() {
  auto record = bench::real_record();
  if (!record) return nullptr;
  return std::make_unique<pinyin::PinyinEngine>(pinyin::PinyinEngine::build(*record));
}

const pinyin::PinyinEngine* engine = nullptr;

std::string typed_key(const benchmark::State& state) {
  return kSentence.substr(0, static_cast<std::size_t>(state.range(0)));
}

void BM_QueryGrouped(benchmark::State& state) {
  const std::string key = typed_key(state);
  std::size_t words = 0;
  for (auto _ : state) {
    auto grouped = engine->query_grouped(key, kLimit);
    words = grouped.exact.size() + grouped.completions.size();
    benchmark::DoNotOptimize(grouped);
  }
  state.counters["words"] = static_cast<double>(words);
}

void BM_QueryShort(benchmark::State& state) {
  const std::string key = typed_key(state);
  for (auto _ : state) benchmark::DoNotOptimize(engine->query_short(key, kLimit));
}

void BM_PrefixTiers(benchmark::State& state) {
  const std::string key = typed_key(state);
  for (auto _ : state) benchmark::DoNotOptimize(engine->prefix_tiers(key, kLimit));
}

// What candidate building asks per keystroke for the variants: up to 6 typo and 8 fuzzy keys,
// 4 exact words each.
void BM_TypoAndFuzzyWords(benchmark::State& state) {
  const std::string key = typed_key(state);
  for (auto _ : state) {
    std::size_t words = 0;
    for (const auto& variant : engine->typo_keys(key))
      words += engine->query_exact(variant, 4).size();
    for (const auto& variant : engine->fuzzy_keys(key, 8))
      words += engine->query_exact(variant, 4).size();
    benchmark::DoNotOptimize(words);
  }
}

void key_lengths(benchmark::internal::Benchmark* b) {
  for (int n : {1, 2, 3, 5, 8, 12, 16, 24, 32, 40}) b->Arg(n);
  b->Unit(benchmark::kMicrosecond);
}

// Builds the engine once before main runs the benchmarks; without coredata/ none is registered.
const bool registered = [] {
  static const std::unique_ptr<pinyin::PinyinEngine> built = shipped_engine();
  if (built == nullptr) {
    std::fprintf(stderr, "no coredata/ at %s: pinyin query benchmarks skipped\n", kDir.c_str());
    return false;
  }
  engine = built.get();
  std::fprintf(stderr, "coredata: %zu main keys, %zu abbreviation keys\n",
               engine->key_count(pinyin::IndexName::main),
               engine->key_count(pinyin::IndexName::abbrev));
  benchmark::RegisterBenchmark("BM_QueryGrouped", BM_QueryGrouped)->Apply(key_lengths);
  benchmark::RegisterBenchmark("BM_QueryShort", BM_QueryShort)->Apply(key_lengths);
  benchmark::RegisterBenchmark("BM_PrefixTiers", BM_PrefixTiers)->Apply(key_lengths);
  benchmark::RegisterBenchmark("BM_TypoAndFuzzyWords", BM_TypoAndFuzzyWords)->Apply(key_lengths);
  return true;
}();

}  // namespace
