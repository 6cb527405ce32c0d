// The session over the real coredata/ as the engine cache builds it (record with word
// frequencies, wubi86 table, bigram table), for the benchmarks that type into one or copy it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "data.h"
#include "ime.h"

namespace bench {

// The real dictionary with its word frequencies, as engine creation loads it (no packs); none
// without coredata/ or when its files do not load.
inline std::optional<data::CorrectorData> real_record() {
  const std::string dir = VORLEN_COREDATA_DIR;
  if (!data::file_exists(dir + "/index.json")) return std::nullopt;
  auto record =
      data::load_data_with_words(dir + "/index.json", dir + "/phrases.json", dir + "/words.json");
  if (!record) return std::nullopt;
  record->corpus_freq = data::load_word_freq(dir + "/wordfreq.json");
  return std::move(*record);
}

// Nullptr without coredata/ or when its files do not load.
inline std::unique_ptr<ime::Ime> real_session() {
  const std::string dir = VORLEN_COREDATA_DIR;
  auto record = real_record();
  if (!record) return nullptr;
  auto s = std::make_unique<ime::Ime>(ime::Ime::new_with_wubi(
      std::move(*record), wubi86::WubiEngine::load(dir + "/wubi86_min.json")));
  s->set_bigrams(data::load_bigrams(dir + "/bigrams.json"));
  return s;
}

}  // namespace bench
