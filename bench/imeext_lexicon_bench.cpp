// The learned words' way into the live engines through the C interface on the real dictionary,
// as the front end takes it after the settings window changed the lexicon: loading a user data
// file of N learned words, clearing the lexicon, and replacing it by a lexicon text of N lines.
// Each ends in the reindex that decays the counts and files the 2,000 strongest words in the
// pinyin and wubi86 lists. The argument is N (20,000 a heavy user). Compiled images go to a
// scratch cache folder, never the user's.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bench_memory.h"
#include "vorlen_ime.h"

namespace {

const std::string kDir = VORLEN_COREDATA_DIR;

struct CacheHome {
  bench::ScratchCacheHome folder;
  CacheHome() { ::setenv("XDG_CACHE_HOME", folder.path.c_str(), 1); }
};
const CacheHome kCacheHome;

// Common characters with their readings: words of three and four of them, none a dictionary
// phrase as a whole, are what a heavy user's lexicon looks like to the lists.
const std::vector<std::pair<std::string, std::string>> kChars = {
    {"\u4EBA", "ren2"},  {"\u5927", "da4"},   {"\u4E2D", "zhong1"}, {"\u56FD", "guo2"},
    {"\u5929", "tian1"}, {"\u5730", "di4"},   {"\u5C71", "shan1"},  {"\u6C34", "shui3"},
    {"\u706B", "huo3"},  {"\u6728", "mu4"},   {"\u91D1", "jin1"},   {"\u571F", "tu3"},
    {"\u98CE", "feng1"}, {"\u4E91", "yun2"},  {"\u82B1", "hua1"},   {"\u6708", "yue4"},
    {"\u65E5", "ri4"},   {"\u661F", "xing1"}, {"\u6D77", "hai3"},   {"\u6CB3", "he2"},
    {"\u95E8", "men2"},  {"\u5FC3", "xin1"},  {"\u624B", "shou3"},  {"\u53E3", "kou3"},
};

struct Word {
  std::string text;
  std::vector<std::string> readings;
};

// `count` distinct words of three characters, then four.
std::vector<Word> words(std::int64_t count) {
  std::vector<Word> out;
  for (std::size_t length = 3; length <= 4; ++length) {
    std::vector<std::size_t> digits(length, 0);
    while (static_cast<std::int64_t>(out.size()) < count) {
      Word word;
      for (std::size_t d : digits) {
        word.text += kChars[d].first;
        word.readings.push_back(kChars[d].second);
      }
      out.push_back(std::move(word));
      std::size_t i = 0;
      while (i < length && ++digits[i] == kChars.size()) digits[i++] = 0;
      if (i == length) break;
    }
  }
  return out;
}

// A user data file holding the words learned by typing: counts 1 to 12, none pinned.
std::string user_file(const std::vector<Word>& learned) {
  std::string text = R"({"version":1,"words":{)";
  for (std::size_t i = 0; i < learned.size(); ++i) {
    if (i > 0) text += ",";
    text += "\"" + learned[i].text + "\":{\"readings\":[";
    for (std::size_t r = 0; r < learned[i].readings.size(); ++r) {
      text += (r > 0 ? ",\"" : "\"") + learned[i].readings[r] + "\"";
    }
    text += "],\"count\":" + std::to_string(1 + i % 12) + "}";
  }
  return text + "}}";
}

// The same words as a lexicon text.
std::string lexicon_text(const std::vector<Word>& learned) {
  std::string text;
  for (const Word& word : learned) {
    text += word.text;
    for (const std::string& reading : word.readings) text += "," + reading;
    text += "\n";
  }
  return text;
}

ImeHandle* create() {
  return vorlen_ime_create((kDir + "/index.json").c_str(), (kDir + "/phrases.json").c_str(),
                           (kDir + "/words.json").c_str(), (kDir + "/wubi86_min.json").c_str(),
                           nullptr);
}

// A handle with the file of `state.range(0)` learned words loaded.
struct Session {
  std::string file;
  ImeHandle* handle = nullptr;
  explicit Session(const benchmark::State& state) : file(user_file(words(state.range(0)))) {
    handle = create();
    if (handle != nullptr) vorlen_ime_load_user(handle, file.c_str());
  }
  ~Session() { vorlen_ime_free(handle); }
};

// The front end's load after another process saved: the file again, over the words it holds.
void BM_LoadLearnedWords(benchmark::State& state) {
  Session session(state);
  if (session.handle == nullptr) return state.SkipWithError("no coredata/");
  for (auto _ : state) vorlen_ime_load_user(session.handle, session.file.c_str());
}
BENCHMARK(BM_LoadLearnedWords)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The settings window's clear of a full lexicon; the load before it is not timed.
void BM_ClearLexicon(benchmark::State& state) {
  Session session(state);
  if (session.handle == nullptr) return state.SkipWithError("no coredata/");
  for (auto _ : state) {
    state.PauseTiming();
    vorlen_ime_load_user(session.handle, session.file.c_str());
    state.ResumeTiming();
    vorlen_ime_lexicon_clear(session.handle);
  }
}
BENCHMARK(BM_ClearLexicon)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The settings window's replace by a lexicon text of as many words, a fifth of them new.
void BM_ReplaceLexicon(benchmark::State& state) {
  Session session(state);
  if (session.handle == nullptr) return state.SkipWithError("no coredata/");
  const std::int64_t count = state.range(0);
  std::vector<Word> all = words(count + count / 5);
  const std::string text = lexicon_text({all.begin() + count / 5, all.end()});
  for (auto _ : state) {
    state.PauseTiming();
    vorlen_ime_load_user(session.handle, session.file.c_str());
    state.ResumeTiming();
    if (vorlen_ime_lexicon_replace(session.handle, text.c_str()) != count) {
      state.SkipWithError("the replace refused lines");
    }
  }
}
BENCHMARK(BM_ReplaceLexicon)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
