// Loading speed of the dictionary files: a generated dictionary the size of the real one
// (8,105 characters, 300,000 phrases, 300,000 frequencies), parsed into CorrectorData.
// Reports bytes/s of parsing over all files and the time of one whole load.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "data.h"
#include "utf8.h"

namespace {

// The folder of the written files and their summed size, which BM_LoadDictionary reports as bytes
// processed.
struct Generated {
  std::string dir;
  std::size_t bytes = 0;
};

// Sixteen readings with the tone digit inside the syllable; `rng() % 16` picks one.
const char* kSyllables[] = {"zho1ng", "gu2o",   "re2n", "mi2n", "yi1", "ha2ng", "xi2ng", "da4",
                            "xue2",   "sheng1", "shi4", "jie4", "ke3", "ne2ng", "bu4",   "le"};

// The lambda runs once per process, and the fixed seed 42 makes every run write identical files
// into a new mkdtemp folder.
const Generated& generated() {
  static const Generated g = [] {
    Generated out;
    char tmpl[] = "/tmp/vorlen-bench-XXXXXX";
    out.dir = mkdtemp(tmpl);
    std::mt19937 rng(42);
    auto reading = [&] { return std::string(kSyllables[rng() % 16]); };
    auto word = [&](int chars) {
      std::string w;
      for (int i = 0; i < chars; ++i) utf8::append(w, 0x4E00 + rng() % 8105);
      return w;
    };
    // Each index entry holds a code point `c`, a default reading `d` and a list `o` of [reading,
    // glyph] pairs. Every fourth character (i % 4 == 0) gets one pair with glyph 0xE000 + i / 4,
    // so i = 8 gets 0xE002, and 2,027 of the 8,105 characters get one.
    std::string index = "{\"chars\":[";
    for (int i = 0; i < 8105; ++i) {
      if (i) index += ',';
      index += "{\"c\":" + std::to_string(0x4E00 + i) + ",\"d\":\"" + reading() + "\",\"o\":[";
      if (i % 4 == 0) index += "[\"" + reading() + "\"," + std::to_string(0xE000 + i / 4) + "]";
      index += "]}";
    }
    index += "]}";
    std::string phrases = "{", freq = "{";
    // Each phrase has 2 to 4 characters (2 + rng() % 3) and one reading per character. The same
    // word also gets a frequency from 0 to 99,999 in wordfreq.json.
    for (int i = 0; i < 300000; ++i) {
      const int n = 2 + static_cast<int>(rng() % 3);
      const std::string w = word(n);
      if (i) phrases += ',', freq += ',';
      phrases += "\"" + w + "\":[";
      for (int k = 0; k < n; ++k) phrases += (k ? ",\"" : "\"") + reading() + "\"";
      phrases += "]";
      freq += "\"" + w + "\":" + std::to_string(rng() % 100000);
    }
    phrases += "}", freq += "}";
    // Each text is written in binary mode, and its size is added to `bytes`.
    for (auto [name, text] :
         {std::pair{"index.json", &index}, {"phrases.json", &phrases}, {"wordfreq.json", &freq}}) {
      std::ofstream(out.dir + "/" + name, std::ios::binary) << *text;
      out.bytes += text->size();
    }
    return out;
  }();
  return g;
}

void BM_LoadDictionary(benchmark::State& state) {
  const Generated& g = generated();
  for (auto _ : state) {
    auto record = data::load_data_with_words(g.dir + "/index.json", g.dir + "/phrases.json",
                                             g.dir + "/words.json");
    if (!record) state.SkipWithError(record.error().c_str());
    record->corpus_freq = data::load_word_freq(g.dir + "/wordfreq.json").value;
    benchmark::DoNotOptimize(record->phrase_readings.size());
  }
  // Throughput is iterations times the bytes of the three generated files.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g.bytes));
}
BENCHMARK(BM_LoadDictionary)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Times the same load over coredata/. It is skipped when coredata/ has no index.json, and it
// reports no byte count.
void BM_LoadRealDictionary(benchmark::State& state) {
  const std::string dir = VORLEN_COREDATA_DIR;
  if (!data::file_exists(dir + "/index.json")) {
    state.SkipWithError("coredata/ has no dictionary yet");
    return;
  }
  for (auto _ : state) {
    auto record =
        data::load_data_with_words(dir + "/index.json", dir + "/phrases.json", dir + "/words.json");
    if (!record) state.SkipWithError(record.error().c_str());
    record->corpus_freq = data::load_word_freq(dir + "/wordfreq.json").value;
    benchmark::DoNotOptimize(record->phrase_readings.size());
  }
}
BENCHMARK(BM_LoadRealDictionary)->Unit(benchmark::kMillisecond);

}  // namespace
