// Tiny inline dictionary records for the pinyin tests: characters with readings, phrases,
// per-character alternatives and corpus frequencies, written one call per entry.
#pragma once

#include <string>
#include <vector>

#include "data.h"
#include "utf8.h"

struct Fixture {
  data::CorrectorData record;

  // A character with its default reading first, then its other readings.
  Fixture& ch(std::string_view c, std::vector<std::string> readings) {
    std::size_t pos = 0;
    const char32_t cp = utf8::decode(c, pos);
    data::CharInfo info;
    info.default_reading = readings.front();
    info.index_readings = readings;
    info.choice_readings = readings;
    info.ch = cp;
    info.code_point = cp;
    record.char_info[cp] = std::move(info);
    return *this;
  }
  Fixture& phrase(const std::string& word, std::vector<std::string> readings) {
    record.phrase_readings[word] = std::move(readings);
    return *this;
  }
  Fixture& extra(const std::string& word, std::vector<std::vector<std::string>> alternatives) {
    record.word_alternatives[word] = std::move(alternatives);
    return *this;
  }
  Fixture& freq(const std::string& word, std::uint32_t f) {
    record.corpus_freq.insert_or_assign(word, f);
    return *this;
  }
};
