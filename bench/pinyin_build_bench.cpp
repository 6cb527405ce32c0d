// Cold-start cost of the pinyin engine: the time and heap that PinyinEngine::build takes over
// the real coredata/ when it is present, else over a generated dictionary of comparable size
// (8,000 characters, 300,000 phrases of which a quarter have a corpus frequency, 1,000 words
// with alternatives). The label says which one was measured.
#include <benchmark/benchmark.h>

#include <random>

#include "bench_memory.h"
#include "bench_session.h"
#include "data.h"
#include "pinyin.h"
#include "utf8.h"

namespace {

using bench::heap_in_use;

constexpr std::size_t kChars = 8000;
constexpr std::size_t kPhrases = 300000;
constexpr std::size_t kExtraWords = 1000;

// Toneless syllables of Mandarin, enough to give realistic key collisions.
std::vector<std::string> syllables() {
  const char* initials[] = {"",  "b", "p", "m",  "f",  "d",  "t", "n", "l", "g", "k", "h",
                            "j", "q", "x", "zh", "ch", "sh", "r", "z", "c", "s", "y", "w"};
  const char* finals[] = {"a",  "o",   "e",   "ai",   "ei", "ao", "ou",   "an",
                          "en", "ang", "eng", "ong",  "i",  "ia", "ie",   "iao",
                          "iu", "ian", "in",  "ing",  "u",  "ua", "uo",   "uai",
                          "ui", "uan", "un",  "uang", "v",  "ve", "iang", "iong"};
  std::vector<std::string> out;
  for (const char* i : initials) {
    for (const char* f : finals) {
      const std::string s = std::string(i) + f;
      const bool umlaut = s.find('v') != std::string::npos;
      if (umlaut && *i != 'l' && *i != 'n') continue;  // only lv, lve, nv, nve exist
      if (s.size() >= 2 && (std::hash<std::string>{}(s) % 5 != 0)) out.push_back(s);
    }
  }
  return out;
}

// Puts a tone digit after the first vowel: "zhong" -> "zho1ng".
std::string with_tone(const std::string& syllable, int tone) {
  const std::size_t vowel = syllable.find_first_of("aeiouv");
  std::string out = syllable;
  out.insert(vowel == std::string::npos ? out.size() : vowel + 1, 1, char('1' + tone));
  return out;
}

data::CorrectorData generated_record() {
  std::mt19937 rng(20261216);
  const auto sylls = syllables();
  data::CorrectorData record;
  std::vector<char32_t> chars;
  std::vector<std::string> default_of;
  for (std::size_t i = 0; i < kChars; ++i) {
    const char32_t cp = 0x4E00 + static_cast<char32_t>(i * 2);
    data::CharInfo info;
    info.ch = cp;
    info.code_point = cp;
    info.default_reading = with_tone(sylls[rng() % sylls.size()], rng() % 4);
    info.index_readings = {info.default_reading};
    if (rng() % 5 == 0) info.index_readings.push_back(with_tone(sylls[rng() % sylls.size()], 2));
    info.choice_readings = info.index_readings;
    chars.push_back(cp);
    default_of.push_back(info.default_reading);
    record.char_info.emplace(cp, std::move(info));
  }
  // Common characters are drawn far more often, as in real text.
  std::geometric_distribution<std::size_t> pick(3.0 / kChars);
  const auto char_index = [&] { return pick(rng) % kChars; };
  while (record.phrase_readings.size() < kPhrases) {
    const std::size_t length = 2 + rng() % 3;
    std::string word;
    std::vector<std::string> readings;
    for (std::size_t i = 0; i < length; ++i) {
      const std::size_t c = char_index();
      utf8::append(word, chars[c]);
      readings.push_back(default_of[c]);
    }
    if (rng() % 4 == 0) record.corpus_freq.insert_or_assign(word, 2 + rng() % 100000);
    record.phrase_readings.emplace(std::move(word), std::move(readings));
  }
  for (const auto& [word, readings] : record.phrase_readings) {
    if (record.word_alternatives.size() == kExtraWords) break;
    std::vector<std::vector<std::string>> alternatives;
    for (const std::string& r : readings) alternatives.push_back({r, with_tone("lve", 3)});
    record.word_alternatives.emplace(word, std::move(alternatives));
  }
  for (std::size_t i = 0; i < 3000; ++i) {
    std::string ch;
    utf8::append(ch, chars[char_index()]);
    record.corpus_freq.insert_or_assign(ch, 10 + rng() % 1000000);
  }
  return record;
}

const data::CorrectorData& bench_record(std::string& label) {
  static std::string source;
  static const data::CorrectorData record = [] {
    if (auto real = bench::real_record()) {
      source = "coredata";
      return std::move(*real);
    }
    source = "generated";
    return generated_record();
  }();
  label = source;
  return record;
}

// One engine over the bench record, shared by the benchmarks that only read it.
const pinyin::PinyinEngine& bench_engine(std::string& label) {
  const data::CorrectorData& record = bench_record(label);
  static const auto engine = pinyin::PinyinEngine::build(record);
  return engine;
}

void BM_PinyinEngineBuild(benchmark::State& state) {
  std::string label;
  const data::CorrectorData& record = bench_record(label);
  std::size_t heap_bytes = 0;
  std::size_t main_keys = 0;
  for (auto _ : state) {
    const std::size_t before = heap_in_use();
    auto engine = pinyin::PinyinEngine::build(record);
    heap_bytes = heap_in_use() - before;
    main_keys = engine.key_count(pinyin::IndexName::main);
    benchmark::DoNotOptimize(engine);
    state.PauseTiming();  // freeing the engine is not part of its build
    { const auto freed = std::move(engine); }
    state.ResumeTiming();
  }
  state.SetLabel(label);
  state.counters["phrases"] = static_cast<double>(record.phrase_readings.size());
  state.counters["chars"] = static_cast<double>(record.char_info.size());
  state.counters["main_keys"] = static_cast<double>(main_keys);
  state.counters["engine_MB"] = static_cast<double>(heap_bytes) / (1 << 20);
}
BENCHMARK(BM_PinyinEngineBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every engine handle holds its own copy of the session, engine included: this is the part of
// a handle's creation that the engine adds after the one build.
void BM_PinyinEngineCopy(benchmark::State& state) {
  std::string label;
  const auto& engine = bench_engine(label);
  for (auto _ : state) {
    pinyin::PinyinEngine copy = engine;
    benchmark::DoNotOptimize(copy);
  }
  state.SetLabel(label);
}
BENCHMARK(BM_PinyinEngineCopy)->Unit(benchmark::kMillisecond)->Iterations(3);

// Splitting typed keys, as every keystroke does, over the engine's syllable table.
void BM_SegmentTypedKeys(benchmark::State& state) {
  std::string label;
  const auto& engine = bench_engine(label);
  const std::vector<std::string> keys = {"nihao",  "zhongguoren",         "xianzaishijian",
                                         "fangan", "womenyiqiquchifanba", "shishishishishishi"};
  for (auto _ : state) {
    for (const std::string& key : keys) {
      benchmark::DoNotOptimize(pinyin::segment_syllables(key, engine.tables->syllables_by_letter));
    }
  }
  state.SetLabel(label);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * keys.size()));
}
BENCHMARK(BM_SegmentTypedKeys);

}  // namespace
