// Cost of the user data save through the C interface, which the front end runs on its save queue
// after every change: the common case of a file that already holds the text (read and compare,
// no write), and a real save (read, check, write, two flushes to the disk, rename); then the
// merging save of a session's snapshot, when the file holds only its own data and when another
// process saved meanwhile (read the file, merge, write), and the snapshot the session takes on
// its main thread. The argument is the number of order lists in the text (2,000 for a common
// user, 20,000 for a heavy one). Last, the saves after a lexicon of 100,000 or 1,000,000 learned
// words is cleared: what the clear leaves in the file, and what each later save costs.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "bench_memory.h"
#include "vorlen_ime.h"

namespace {

std::string user_text(std::int64_t lists, const std::string& word) {
  std::string text = R"({"version":1,"freq":{)";
  for (std::int64_t i = 0; i < lists; ++i) {
    if (i > 0) text += ",";
    text += "\"key" + std::to_string(i) + "\":[\"" + word + "\",\"\u8BCD\u8BED\"]";
  }
  return text + "}}";
}

struct Folder {
  std::string path;
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorlen_bench_XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~Folder() { std::filesystem::remove_all(path); }
};

void BM_SaveIdentical(benchmark::State& state) {
  Folder folder;
  const std::string text = user_text(state.range(0), "\u4F60\u597D");
  vorlen_ime_save_user_json(text.c_str(), folder.path.c_str());
  for (auto _ : state) {
    if (vorlen_ime_save_user_json(text.c_str(), folder.path.c_str()) != 0) {
      state.SkipWithError("identical save wrote");
    }
  }
}
BENCHMARK(BM_SaveIdentical)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_SaveChanged(benchmark::State& state) {
  Folder folder;
  const std::string texts[] = {user_text(state.range(0), "\u4F60\u597D"),
                               user_text(state.range(0), "\u62DF\u597D")};
  unsigned i = 0;
  for (auto _ : state) {
    if (vorlen_ime_save_user_json(texts[i++ % 2].c_str(), folder.path.c_str()) != 1) {
      state.SkipWithError("save failed");
    }
  }
}
BENCHMARK(BM_SaveChanged)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// A handle over a dictionary of two characters, loaded with `lists` order lists, or with the
// user data `text`.
struct Session {
  Folder data;
  ImeHandle* handle = nullptr;
  explicit Session(std::int64_t lists) : Session(user_text(lists, "\u4F60\u597D")) {}
  explicit Session(const std::string& text) {
    const auto write = [&](const char* name, const char* text) {
      std::ofstream(data.path + "/" + name) << text;
    };
    write("index.json",
          R"({"chars":[{"c":20320,"d":"ni3","o":[]},{"c":22909,"d":"ha3o","o":[]}]})");
    write("phrases.json", R"({"你好":["ni3","ha3o"]})");
    write("words.json", "{}");
    write("wubi86_min.json", R"({"codes":{}})");
    handle = vorlen_ime_create(
        (data.path + "/index.json").c_str(), (data.path + "/phrases.json").c_str(),
        (data.path + "/words.json").c_str(), (data.path + "/wubi86_min.json").c_str(), nullptr);
    if (handle != nullptr) vorlen_ime_load_user(handle, text.c_str());
  }
  ~Session() { vorlen_ime_free(handle); }
};

// One snapshot save after one learned use of a word, as the front end's save queue runs it;
// `other_text`, when given, is saved by another process before each save.
// `other_once`: another process saves it once, before the first timed save only.
void run_merged_saves(benchmark::State& state, const std::string* other_text,
                      bool other_once = false) {
  Folder folder;
  Session session(state.range(0));
  if (session.handle == nullptr) return state.SkipWithError("no engine");
  vorlen_ime_save_user_merged(session.handle, folder.path.c_str());
  bool first = true;
  for (auto _ : state) {
    state.PauseTiming();
    if (other_text != nullptr && (first || !other_once)) {
      vorlen_ime_save_user_json("{}", folder.path.c_str());
      vorlen_ime_save_user_json(other_text->c_str(), folder.path.c_str());
    }
    first = false;
    vorlen_ime_learn(session.handle, "haoni", "\u597D\u4F60");
    VorlenUserSnapshot* snapshot = vorlen_ime_user_snapshot(session.handle);
    state.ResumeTiming();
    const std::int32_t saved = vorlen_ime_user_snapshot_save(snapshot, folder.path.c_str());
    state.PauseTiming();
    vorlen_ime_user_snapshot_free(snapshot);
    state.ResumeTiming();
    if (saved != 1) state.SkipWithError("merged save wrote nothing");
  }
}

// What the front end's session does on the main thread before each save: the JSON snapshot it
// took before the merging saves, and the snapshot it takes now.
void BM_TakeJsonSnapshot(benchmark::State& state) {
  Session session(state.range(0));
  for (auto _ : state) std::free(vorlen_ime_user_json_snapshot(session.handle));
}
BENCHMARK(BM_TakeJsonSnapshot)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_TakeSnapshot(benchmark::State& state) {
  Session session(state.range(0));
  for (auto _ : state) vorlen_ime_user_snapshot_free(vorlen_ime_user_snapshot(session.handle));
}
BENCHMARK(BM_TakeSnapshot)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_SaveSnapshotOwnFile(benchmark::State& state) {
  run_merged_saves(state, nullptr);
}
BENCHMARK(BM_SaveSnapshotOwnFile)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_SaveSnapshotAfterAnotherProcess(benchmark::State& state) {
  const std::string other = user_text(state.range(0), "\u62DF\u597D");
  run_merged_saves(state, &other);
}
BENCHMARK(BM_SaveSnapshotAfterAnotherProcess)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Another process saved once, long ago: every later save but the first finds the file as this
// handle's own merged save left it.
void BM_SaveSnapshotAfterOneOtherSave(benchmark::State& state) {
  const std::string other = user_text(state.range(0), "\u62DF\u597D");
  run_merged_saves(state, &other, true);
}
BENCHMARK(BM_SaveSnapshotAfterOneOtherSave)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// User data of `words` learned words of two characters, and an order list for every tenth.
std::string lexicon_text(std::int64_t words) {
  const auto word = [](std::int64_t i) {
    std::string text;
    for (const std::int64_t code : {0x4E00 + i / 20000, 0x4E00 + i % 20000}) {
      text += static_cast<char>(0xE0 | code >> 12);
      text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      text += static_cast<char>(0x80 | (code & 0x3F));
    }
    return text;
  };
  std::string text = R"({"version":1,"freq":{)";
  for (std::int64_t i = 0; i < words; i += 10) {
    text += (i > 0 ? ",\"k" : "\"k") + std::to_string(i) + "\":[\"" + word(i) + "\"]";
  }
  text += R"(},"words":{)";
  for (std::int64_t i = 0; i < words; ++i) {
    text += (i > 0 ? ",\"" : "\"") + word(i) + R"(":{"readings":["a1","b2"],"count":2})";
  }
  return text + "}}";
}

// The settings window clears a lexicon of range(0) words and saves; then each timed save is one
// learned word and a merging save, of the window's handle (range(1) 0) or of a session that
// loaded the lexicon before the clear and still holds it (1). Counters: the file's bytes after
// the clear, how long the clear's own save took, and the most memory the process held during the
// later saves (the handles' words included).
void BM_SaveAfterClearing(benchmark::State& state) {
  Folder folder;
  const std::string text = lexicon_text(state.range(0));
  // The file as this version writes it, with its lineage, loaded by both handles.
  Session window(text);
  if (window.handle == nullptr) return state.SkipWithError("no engine");
  vorlen_ime_save_user_merged(window.handle, folder.path.c_str());
  std::optional<Session> session;
  if (state.range(1) == 1) {
    std::ifstream in(folder.path + "/userdata.json");
    session.emplace(std::string(std::istreambuf_iterator<char>(in), {}));
  }
  vorlen_ime_lexicon_clear(window.handle);
  const auto start = std::chrono::steady_clock::now();
  if (vorlen_ime_save_user_merged(window.handle, folder.path.c_str()) != 1) {
    return state.SkipWithError("the clear was not saved");
  }
  const double clear_save_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const double file_bytes =
      static_cast<double>(std::filesystem::file_size(folder.path + "/userdata.json"));
  ImeHandle* saver = session ? session->handle : window.handle;
  bench::resident_bytes();                        // hands back what the setup freed
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak of the later saves from here
  unsigned learned = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string word = ++learned % 2 ? "\u597D\u4F60" : "\u4F60\u4F60";
    vorlen_ime_learn(saver, learned % 2 ? "haoni" : "nini", word.c_str());
    state.ResumeTiming();
    if (vorlen_ime_save_user_merged(saver, folder.path.c_str()) != 1) {
      state.SkipWithError("a save after the clear wrote nothing");
    }
  }
  state.counters["file_bytes"] = file_bytes;
  state.counters["clear_save_ms"] = clear_save_ms;
  state.counters["peak_mb"] = static_cast<double>(bench::peak_resident_bytes()) / 1e6;
}
BENCHMARK(BM_SaveAfterClearing)
    ->ArgsProduct({{100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
