// The session a host makes from the shipped coredata/: the dictionary, the word frequencies and
// the bigram followers. For the tests that read the real data (labelled data).
#pragma once

#include <memory>
#include <string>

#include "data.h"
#include "ime.h"

// Built once per test program, as the build takes a few seconds; null when coredata/ is absent.
inline ime::Ime* shipped_session() {
  static const std::unique_ptr<ime::Ime> session = []() -> std::unique_ptr<ime::Ime> {
    const std::string dir = VORLEN_COREDATA_DIR;
    if (!data::file_exists(dir + "/index.json")) return nullptr;
    auto record =
        data::load_data_with_words(dir + "/index.json", dir + "/phrases.json", dir + "/words.json");
    if (!record) return nullptr;
    record->corpus_freq = data::load_word_freq(dir + "/wordfreq.json").value;
    auto built = std::make_unique<ime::Ime>(
        ime::Ime::new_with_wubi(std::move(*record), wubi86::WubiEngine{}));
    built->set_bigrams(data::load_bigrams(dir + "/bigrams.json").value);
    return built;
  }();
  return session.get();
}
