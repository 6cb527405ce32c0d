// The flat phrase table a record is sealed into once the engine is built: the phrase map of a
// shipped dictionary holds some 127,000 vectors of reading strings over ~1,600 distinct readings.
#include "data.h"
#include "distinct_words.h"
#include "image_checks.h"

namespace data {

PhraseTable PhraseTable::build(
    const std::unordered_map<std::string, std::vector<std::string>>& map) {
  PhraseTable out;
  // Room for phrases of up to 4 characters of 3 bytes, with a reading each; the room left over is
  // given back below, and a larger dictionary grows into more.
  word_pool::DistinctWords phrases(out.phrases, map.size(), 12 * map.size());
  std::vector<std::uint32_t>& ids = out.reading_ids.edit();
  std::vector<std::uint32_t>& ends = out.reading_ends.edit();
  ids.reserve(4 * map.size());
  ends.reserve(map.size());
  for (const auto& [phrase, readings] : map) {
    phrases.append(phrase);  // the i-th phrase gets id i
    for (const std::string& reading : readings) ids.push_back(out.readings.add(reading));
    ends.push_back(static_cast<std::uint32_t>(ids.size()));
  }
  phrases.finish();
  out.reading_ids.shrink_to_fit();
  out.phrases.bytes.shrink_to_fit();
  return out;
}

std::optional<word_pool::WordList> PhraseTable::readings_of(std::string_view phrase) const {
  const auto id = phrases.find(phrase);
  if (!id) return std::nullopt;
  const std::uint32_t begin = *id == 0 ? 0 : reading_ends[*id - 1];
  return word_pool::WordList(reading_ids.data() + begin, reading_ends[*id] - begin, readings);
}

void PhraseTable::write_image(image_io::Writer& out) const {
  phrases.write_image(out);
  readings.write_image(out);
  out.array(reading_ends);
  out.array(reading_ids);
}

std::optional<PhraseTable> PhraseTable::read_image(image_io::Reader& in) {
  auto phrases = word_pool::WordPool::read_image(in);
  auto readings = phrases ? word_pool::WordPool::read_image(in) : std::nullopt;
  if (!readings) return std::nullopt;
  PhraseTable table;
  table.phrases = std::move(*phrases);
  table.readings = std::move(*readings);
  table.reading_ends = in.array<std::uint32_t>();
  table.reading_ids = in.array<std::uint32_t>();
  if (!in.ok() || table.reading_ends.size() != table.phrases.size() ||
      !image_checks::ends_fit(table.reading_ends, table.reading_ids.size()) ||
      !image_checks::ids_below(table.reading_ids, table.readings.size())) {
    in.refuse();
    return std::nullopt;
  }
  return table;
}

std::optional<word_pool::WordList> CorrectorData::phrase_readings_of(
    std::string_view phrase) const {
  if (phrases.size() > 0) return phrases.readings_of(phrase);
  const auto it = phrase_readings.find(std::string(phrase));
  if (it == phrase_readings.end()) return std::nullopt;
  return word_pool::WordList(it->second);
}

void CorrectorData::seal() {
  if (phrase_readings.empty()) return;
  phrases = PhraseTable::build(phrase_readings);
  phrase_readings = {};
}

}  // namespace data
