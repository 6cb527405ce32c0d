// One loader of a creation without an image, timed once in a fresh process, as a creation meets
// it: its memory comes fresh from the system, which costs as much as the parsing. Run it a few
// times alternating with another build's copy and compare the best and the middle runs.
//
//   bench_loader_stages STAGE [DIR]   STAGE: record | seal | wubi | bigrams | bigram_table
//
// record: load_data_with_words; seal: CorrectorData::seal of the loaded record; wubi:
// WubiEngine::load; bigrams: load_bigrams then BigramTable::build; bigram_table:
// BigramTable::load. Prints "STAGE <ms> ms <size>", the size a check that the stage ran.
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "bigram_table.h"
#include "data.h"
#include "wubi86.h"

namespace {

double now_ms() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

Result<data::CorrectorData> load_record(const std::string& dir) {
  return data::load_data_with_words(dir + "/index.json", dir + "/phrases.json",
                                    dir + "/words.json");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s record|seal|wubi|bigrams|bigram_table [DIR]\n", argv[0]);
    return 2;
  }
  const std::string stage = argv[1];
  const std::string dir = argc > 2 ? argv[2] : VORLEN_COREDATA_DIR;
  // What a stage built lives until after its time is taken: freeing it is not the stage's work.
  std::optional<Result<data::CorrectorData>> record;
  std::optional<wubi86::WubiEngine> wubi;
  std::optional<data::BigramTable> table;
  if (stage == "seal") record = load_record(dir);
  const double start = now_ms();
  std::size_t size = 0;
  if (stage == "record") {
    record = load_record(dir);
    size = (*record)->phrase_count();
  } else if (stage == "seal") {
    (*record)->seal();
    size = (*record)->phrases.size();
  } else if (stage == "wubi") {
    wubi = wubi86::WubiEngine::load(dir + "/wubi86_min.json").value;
    size = wubi->code_count();
  } else if (stage == "bigrams") {
    const auto loaded = data::load_bigrams(dir + "/bigrams.json");
    table = data::BigramTable::build(loaded.value);
    size = table->words.size();
  } else if (stage == "bigram_table") {
    table = data::BigramTable::load(dir + "/bigrams.json").value;
    size = table->words.size();
  } else {
    std::fprintf(stderr, "unknown stage %s\n", stage.c_str());
    return 2;
  }
  const double elapsed = now_ms() - start;
  std::printf("%s %.1f ms %zu\n", stage.c_str(), elapsed, size);
  return size > 0 ? 0 : 1;
}
