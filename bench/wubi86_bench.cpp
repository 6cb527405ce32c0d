// Time of the wubi86 queries the session runs on every keystroke (limit 24): exact codes,
// prefixes with completions, and wildcard patterns, plus loading the table. Uses
// coredata/wubi86_min.json when present, otherwise a generated table of about 130k entries;
// each figure's label says which.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "utf8.h"
#include "wubi86.h"

namespace {

constexpr std::size_t kLimit = 24;

// A table shaped like the real one: every code of 1 and 2 letters a-y, about 10k of 3 and
// 85k of 4, 1 to 3 words each (one- to four-character words), 130k entries in all.
std::string generated_table() {
  std::mt19937 rng(86);
  auto letter = [&] { return static_cast<char>('a' + rng() % 25); };
  auto word = [&](std::size_t chars) {
    std::string w;
    for (std::size_t i = 0; i < chars; ++i) utf8::append(w, U'\u4E00' + rng() % 20000);
    return w;
  };
  std::map<std::string, std::vector<std::string>> codes;
  for (char a = 'a'; a <= 'y'; ++a) {
    codes[std::string(1, a)].push_back(word(1));
    for (char b = 'a'; b <= 'y'; ++b) codes[{a, b}] = {word(1), word(2)};
  }
  std::size_t entries = 25 + 2 * 625;
  while (entries < 130000) {
    const std::size_t length = rng() % 10 == 0 ? 3 : 4;
    std::string code;
    for (std::size_t i = 0; i < length; ++i) code += letter();
    auto& list = codes[code];
    const std::size_t n = 1 + rng() % 2;
    for (std::size_t i = 0; i < n; ++i) list.push_back(word(1 + rng() % 4));
    entries += n;
  }
  std::string text = "{\"codes\":{";
  bool first = true;
  for (const auto& [code, words] : codes) {
    text += (first ? "\"" : ",\"") + code + "\":[";
    for (std::size_t i = 0; i < words.size(); ++i) text += (i ? ",\"" : "\"") + words[i] + "\"";
    text += "]";
    first = false;
  }
  return text + "}}";
}

struct Table {
  std::string path;
  std::string label;
  wubi86::WubiEngine engine;
  bool generated = false;
  ~Table() {
    if (generated) std::remove(path.c_str());
  }
};

const Table& table() {
  static const Table t = [] {
    Table out{VORLEN_COREDATA_DIR "/wubi86_min.json", "coredata", {}};
    if (!std::ifstream(out.path)) {
      out.path = "/tmp/vorlen_wubi86_bench_" + std::to_string(getpid()) + ".json";
      out.label = "generated";
      out.generated = true;
      std::ofstream(out.path, std::ios::binary) << generated_table();
    }
    out.engine = wubi86::WubiEngine::load(out.path).value;
    out.label += " (" + std::to_string(out.engine.code_count()) + " codes)";
    return out;
  }();
  return t;
}

// Runs `query` over `inputs` in turn; the figure is the time of one query.
template <class Query>
void run(benchmark::State& state, const std::vector<std::string>& inputs, Query&& query) {
  const Table& t = table();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(query(t.engine, inputs[i]));
    i = (i + 1) % inputs.size();
  }
  state.SetLabel(t.label);
}

// Four-letter codes, the usual full code of a character or word.
const std::vector<std::string> kExact = {"aaaa", "khkg", "lgyi", "xcag", "wqvb",
                                         "rmyy", "tdtt", "jgmy", "uqvy", "nnnn"};
// What the user has typed so far: one to three letters, each with many completions.
const std::vector<std::string> kPrefix = {"a", "k", "x", "aa", "kh", "wq", "tdt", "jgm"};
// Wildcards typed in place of a forgotten key, and patterns that match few codes, so that
// the query runs over all codes of their length before the limit is reached.
const std::vector<std::string> kWildcard = {"zz", "azz", "kzk", "xczg", "zqvb", "wzzy"};
const std::vector<std::string> kWildcardSparse = {"zyyy", "zxzx", "zzyx", "zqyq"};

void BM_Exact(benchmark::State& state) {
  run(state, kExact, [](const auto& e, const std::string& s) { return e.query(s, kLimit); });
}
void BM_Prefix(benchmark::State& state) {
  run(state, kPrefix, [](const auto& e, const std::string& s) { return e.query(s, kLimit); });
}
void BM_Split(benchmark::State& state) {
  run(state, kExact,
      [](const auto& e, const std::string& s) { return e.split_query(s + "q", kLimit); });
}
void BM_Wildcard(benchmark::State& state) {
  run(state, kWildcard,
      [](const auto& e, const std::string& s) { return e.query_wildcard(s, kLimit); });
}
void BM_WildcardSparse(benchmark::State& state) {
  run(state, kWildcardSparse,
      [](const auto& e, const std::string& s) { return e.query_wildcard(s, kLimit); });
}
void BM_Load(benchmark::State& state) {
  const Table& t = table();
  for (auto _ : state) benchmark::DoNotOptimize(wubi86::WubiEngine::load(t.path));
  state.SetLabel(t.label);
}

BENCHMARK(BM_Exact);
BENCHMARK(BM_Prefix);
BENCHMARK(BM_Split);
BENCHMARK(BM_Wildcard);
BENCHMARK(BM_WildcardSparse);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

}  // namespace
