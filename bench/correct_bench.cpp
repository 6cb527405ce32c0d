// Speed of one annotation (parse, resolve with phrase matching, sandhi, emit) over a generated
// dictionary the size of the real one: 8,105 characters, a quarter with a second reading and
// glyph, and 300,000 phrases. A candidate row of 4 characters is annotated on every keystroke;
// a selection of 1,000 characters when the user auto-corrects it.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "correct.h"
#include "utf8.h"

namespace {

struct Generated {
  data::CorrectorData record;
  std::vector<std::string> words;
};

const Generated& generated() {
  static const Generated g = [] {
    Generated out;
    std::mt19937 rng(42);
    for (std::uint32_t i = 0; i < 8105; ++i) {
      const char32_t ch = 0x4E00 + i;
      data::CharInfo& info = out.record.char_info[ch];
      info.default_reading = "a1";
      info.index_readings = {"a1"};
      if (i % 4 == 0) {
        const std::uint32_t glyph = 0xE000 + i / 4;
        info.index_readings.push_back("a4");
        info.glyph_codes["a4"] = glyph;
        out.record.pua_tags[glyph] = {"a4", glyph, static_cast<std::uint32_t>(ch)};
      }
      info.choice_readings = info.index_readings;
      info.ch = ch;
      info.code_point = ch;
    }
    for (int i = 0; i < 300000; ++i) {
      const int n = 2 + static_cast<int>(rng() % 3);
      std::string word;
      std::vector<std::string> readings;
      for (int k = 0; k < n; ++k) {
        utf8::append(word, 0x4E00 + rng() % 8105);
        readings.push_back(rng() % 2 ? "a4" : "a1");
      }
      out.record.phrase_readings[word] = std::move(readings);
      out.words.push_back(std::move(word));
    }
    return out;
  }();
  return g;
}

// Dictionary words joined and cut to `chars` characters.
std::string text_of(std::size_t chars) {
  const Generated& g = generated();
  std::string text;
  for (std::size_t i = 0; utf8::count(text) < chars; i += 7919) text += g.words[i % g.words.size()];
  std::size_t end = 0;
  for (std::size_t i = 0; i < chars; ++i) end = utf8::next_boundary(text, end);
  return text.substr(0, end);
}

void annotate(benchmark::State& state) {
  const data::CorrectorData& record = generated().record;
  const std::string text = text_of(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::vector<correct::Token> tokens = correct::parse(text, record, true);
    correct::resolve(tokens, record, true, {});
    correct::apply_sandhi(tokens, record);
    benchmark::DoNotOptimize(correct::emit(tokens, record));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(annotate)->Arg(4)->Arg(1000);

}  // namespace
