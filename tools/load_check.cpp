// Loads the dictionary files of a data folder the way engine creation does and prints what
// they hold, or why they cannot be used. Exit status 1 when the dictionary cannot load.
#include <chrono>
#include <cstdio>
#include <string>

#include "data.h"

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : "coredata";
  const auto start = std::chrono::steady_clock::now();
  auto record =
      data::load_data_with_words(dir + "/index.json", dir + "/phrases.json", dir + "/words.json");
  if (!record) {
    std::fprintf(stderr, "vorlen: dictionary cannot load: %s\n", record.error().c_str());
    return 1;
  }
  auto freq = data::load_word_freq(dir + "/wordfreq.json");
  if (freq.error) std::fputs(data::word_freq_failure_line(*freq.error).c_str(), stderr);
  record->corpus_freq = std::move(freq.value);
  const auto bigrams = data::load_bigrams(dir + "/bigrams.json");
  if (bigrams.error) std::fputs(data::bigrams_failure_line(*bigrams.error).c_str(), stderr);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("characters %zu, glyph codes %zu, phrases %zu, word alternatives %zu\n",
              record->char_count(), record->chars.tags.size(), record->phrase_readings.size(),
              record->word_alternatives.size());
  std::printf("frequencies %zu, bigram keys %zu; loaded in %.1f ms\n", record->corpus_freq.size(),
              bigrams.value.size(), ms);
  return 0;
}
