// The session over the real coredata/ as the engine cache builds it (record with word
// frequencies, wubi86 table, bigram table), for the benchmarks that type into one or copy it.
#pragma once

#include <memory>
#include <string>

#include "data.h"
#include "ime.h"

namespace bench {

// Nullptr without coredata/ or when its files do not load.
inline std::unique_ptr<ime::Ime> real_session() {
  const std::string dir = VORLEN_COREDATA_DIR;
  if (!data::file_exists(dir + "/index.json")) return nullptr;
  auto record =
      data::load_data_with_words(dir + "/index.json", dir + "/phrases.json", dir + "/words.json");
  if (!record) return nullptr;
  record->corpus_freq = data::load_word_freq(dir + "/wordfreq.json");
  auto s = std::make_unique<ime::Ime>(ime::Ime::new_with_wubi(
      std::move(*record), wubi86::WubiEngine::load(dir + "/wubi86_min.json")));
  s->set_bigrams(data::load_bigrams(dir + "/bigrams.json"));
  return s;
}

}  // namespace bench
