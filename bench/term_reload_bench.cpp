// What the terminal host's check of its user file costs: before every key it asks whether
// another process saved userdata.json since (one stat), and only after such a save reads the file
// and loads it again; the interactive host does that while it waits for a key, so that the first
// key after another's save finds it done. The argument of the reload is the number of learned
// words in the file, each with its order list (2,000 for a common user, 20,000 for a heavy one),
// over the real coredata/.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "term_keys.h"
#include "term_session.h"
#include "term_userdata.h"

namespace {

namespace fs = std::filesystem;

struct Folder {
  std::string path;
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "vorlen_bench_XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~Folder() { fs::remove_all(path); }
};

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Character {
  std::string text;     // UTF-8
  std::string reading;  // as the data writes it, "tia4n"
  std::string letters;  // without the tone, "tian"
};

// The first `count` characters of the dictionary's main block with their default readings.
std::vector<Character> dictionary_characters(std::size_t count) {
  const std::string index = read_text(std::string(VORLEN_COREDATA_DIR) + "/index.json");
  std::vector<Character> out;
  for (std::size_t at = 0; out.size() < count;) {
    at = index.find("{\"c\":", at);
    if (at == std::string::npos) break;
    const long code = std::strtol(index.c_str() + at + 5, nullptr, 10);
    const std::size_t d = index.find("\"d\":\"", at) + 5;
    const std::string reading = index.substr(d, index.find('"', d) - d);
    at = d;
    if (code < 0x4E00 || code > 0x9FFF) continue;
    Character c;
    c.text += static_cast<char>(0xE0 | code >> 12);
    c.text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    c.text += static_cast<char>(0x80 | (code & 0x3F));
    c.reading = reading;
    for (const char ch : reading) {
      if (ch < '0' || ch > '9') c.letters += ch;
    }
    out.push_back(std::move(c));
  }
  return out;
}

// User data of `words` learned words of two characters, each with its order list.
std::string heavy_user_text(std::int64_t words) {
  const std::vector<Character> chars = dictionary_characters(200);
  std::string freq, learned;
  for (std::int64_t i = 0; i < words; ++i) {
    const Character& a = chars[static_cast<std::size_t>(i) / chars.size() % chars.size()];
    const Character& b = chars[static_cast<std::size_t>(i) % chars.size()];
    const std::string word = a.text + b.text;
    const std::string sep = i > 0 ? "," : "";
    freq += sep + "\"" + a.letters + b.letters + "\":[\"" + word + "\"]";
    learned += sep + "\"" + word + R"(":{"readings":[")" + a.reading + "\",\"" + b.reading +
               R"("],"count":5,"pinned":false})";
  }
  return R"({"version":1,"freq":{)" + freq + R"(},"words":{)" + learned + "}}";
}

// A host session over the real dictionary and a user folder holding `text` as a save wrote it.
struct HostOverFile {
  Folder folder;
  std::string file_text;  // the file, lineage included
  Result<term::TermSession> session = Error{"not opened"};

  explicit HostOverFile(const std::string& text) {
    {
      std::string notice;
      auto writer = term::open_session(VORLEN_COREDATA_DIR, folder.path, notice);
      if (!writer) return;
      vorlen_ime_load_user(writer->ime.get(), text.c_str());
      vorlen_ime_save_user_merged(writer->ime.get(), folder.path.c_str());
    }
    file_text = read_text(folder.path + "/userdata.json");
    std::string notice;
    session = term::open_session(VORLEN_COREDATA_DIR, folder.path, notice);
  }

  // Another process's save: a new file of the same text renamed over the old one.
  void saved_elsewhere() const {
    const std::string temporary = folder.path + "/userdata.json.other";
    std::ofstream(temporary, std::ios::binary) << file_text;
    std::rename(temporary.c_str(), (folder.path + "/userdata.json").c_str());
  }
};

// Every key: nobody else saved, so one stat tells it.
void BM_CheckBeforeAKey(benchmark::State& state) {
  HostOverFile host(heavy_user_text(state.range(0)));
  if (!host.session) return state.SkipWithError("no engine");
  for (auto _ : state) term::take_user_file_again(*host.session);
}
BENCHMARK(BM_CheckBeforeAKey)->Arg(20000)->Unit(benchmark::kMicrosecond);

// A letter typed and cancelled, check included, for scale.
void BM_LetterAndEscape(benchmark::State& state) {
  HostOverFile host(heavy_user_text(state.range(0)));
  if (!host.session) return state.SkipWithError("no engine");
  const term::Key letter{term::KeyName::Text, "n"};
  const term::Key escape{term::KeyName::Escape, ""};
  for (auto _ : state) {
    term::apply_key(*host.session, letter);
    term::apply_key(*host.session, escape);
  }
}
BENCHMARK(BM_LetterAndEscape)->Arg(20000)->Unit(benchmark::kMicrosecond);

// The first key after another process saved: the file is read and loaded again.
void BM_TakeTheFileAgain(benchmark::State& state) {
  HostOverFile host(heavy_user_text(state.range(0)));
  if (!host.session) return state.SkipWithError("no engine");
  for (auto _ : state) {
    state.PauseTiming();
    host.saved_elsewhere();
    state.ResumeTiming();
    term::take_user_file_again(*host.session);
  }
  state.counters["file_bytes"] = static_cast<double>(host.file_text.size());
}
BENCHMARK(BM_TakeTheFileAgain)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// How the first key finds userdata.json (the second argument): another process saved it and the
// key takes it in; the interactive host took it in while it waited for the key; nobody saved it.
enum FileBeforeTheKey : std::int64_t { kTakenByTheKey, kTakenWhileWaiting, kUnchanged };

// The first key, a letter, after another process saved or not (the cancel that follows is not
// timed). After a load the key runs the same code as any other, on caches the load went through.
void BM_FirstKeyAfterASaveElsewhere(benchmark::State& state) {
  HostOverFile host(heavy_user_text(state.range(0)));
  if (!host.session) return state.SkipWithError("no engine");
  const auto file = static_cast<FileBeforeTheKey>(state.range(1));
  const term::Key letter{term::KeyName::Text, "n"};
  const term::Key escape{term::KeyName::Escape, ""};
  for (auto _ : state) {
    state.PauseTiming();
    if (file != kUnchanged) host.saved_elsewhere();
    if (file == kTakenWhileWaiting) term::take_user_file_again(*host.session);
    state.ResumeTiming();
    term::apply_key(*host.session, letter);
    state.PauseTiming();
    term::apply_key(*host.session, escape);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstKeyAfterASaveElsewhere)
    ->ArgsProduct({{2000, 20000}, {kTakenByTheKey, kTakenWhileWaiting, kUnchanged}})
    ->ArgNames({"words", "file"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
