// Cost of the user data save through the C interface, which the front end runs on its save queue
// after every change: the common case of a file that already holds the text (read and compare,
// no write), and a real save (read, check, write, two flushes to the disk, rename). The argument
// is the number of order lists in the text (2,000 for a common user, 20,000 for a heavy one).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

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

}  // namespace
