// The session over the real coredata/ as the engine cache builds it (record with word
// frequencies, wubi86 table, bigram table), for the benchmarks that type into one or copy it,
// and the lines of the pinyin dev set they type.
#pragma once

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
  record->corpus_freq = data::load_word_freq(dir + "/wordfreq.json").value;
  return std::move(*record);
}

// Nullptr without coredata/ or when its files do not load.
inline std::unique_ptr<ime::Ime> real_session() {
  const std::string dir = VORLEN_COREDATA_DIR;
  auto record = real_record();
  if (!record) return nullptr;
  auto s = std::make_unique<ime::Ime>(ime::Ime::new_with_wubi(
      std::move(*record), wubi86::WubiEngine::load(dir + "/wubi86_min.json").value));
  s->set_bigrams(data::load_bigrams(dir + "/bigrams.json").value);
  return s;
}

struct DevLine {
  std::string letters;
  std::string expected;
};

// The dev set's lines with letters before the tab; none without the file.
inline std::vector<DevLine> dev_lines() {
  std::vector<DevLine> lines;
  std::ifstream in(std::string(VORLEN_SHARED_DIR) + "/data/pinyin-dev.tsv");
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0) continue;
    std::string expected = line.substr(tab + 1);
    if (!expected.empty() && expected.back() == '\r') expected.pop_back();
    lines.push_back({line.substr(0, tab), std::move(expected)});
  }
  return lines;
}

}  // namespace bench
