// The dictionary record in a compiled image: the character index and the phrase table as flat
// arrays read in place, and the record's numbers. The maps only the engine build reads (word
// alternatives, frequencies, packs) are not written: a session's record no longer holds them.
#include <algorithm>

#include "data.h"
#include "image_checks.h"

namespace data {
namespace {

constexpr std::uint64_t kMaxPhraseChars = 64;

// Whether every run of `ends` holds at least one item: a character always has its default
// reading.
bool runs_not_empty(const flat::Array<std::uint32_t>& ends) {
  std::uint32_t last = 0;
  for (std::uint32_t end : ends) {
    if (end <= last) return false;
    last = end;
  }
  return true;
}

// The hand-made map form as a table, so that any record can be written: each character's
// readings in order, with the glyph codes of those readings (a glyph code of a reading the
// character does not list has no place in the table and is left out).
CharTable table_of_maps(const CorrectorData& record) {
  CharTableBuilder builder;
  for (const auto& [code_point, info] : record.char_info) {
    builder.begin_char(code_point, info.default_reading);
    for (std::size_t i = 1; i < info.index_readings.size(); ++i) {
      const std::string& reading = info.index_readings[i];
      const auto glyph = info.glyph_codes.find(reading);
      builder.add_reading(reading, glyph == info.glyph_codes.end()
                                       ? std::nullopt
                                       : std::optional<std::uint32_t>(glyph->second));
    }
  }
  for (const auto& [code, tag] : record.pua_tags) {
    builder.add_tag(code, tag.reading, tag.base_code_point);
  }
  return builder.finish();
}

}  // namespace

void CharTable::write_image(image_io::Writer& out) const {
  readings.write_image(out);
  reading_ends.write_image(out);
  out.array(reading_ids);
  out.array(glyph_codes);
  out.array(has_glyph);
  tags.write_image(out);
}

std::optional<CharTable> CharTable::read_image(image_io::Reader& in) {
  auto pool = word_pool::WordPool::read_image(in);
  auto ends = pool ? flat::SortedMap<std::uint32_t>::read_image(in) : std::nullopt;
  if (!ends) return std::nullopt;
  CharTable table;
  table.readings = std::move(*pool);
  table.reading_ends = std::move(*ends);
  table.reading_ids = in.array<std::uint32_t>();
  table.glyph_codes = in.array<std::uint32_t>();
  table.has_glyph = in.array<std::uint8_t>();
  auto tags = in.ok() ? flat::SortedMap<Tag>::read_image(in) : std::nullopt;
  if (!tags) return std::nullopt;
  table.tags = std::move(*tags);
  const std::size_t count = table.reading_ids.size();
  const bool consistent =
      runs_not_empty(table.reading_ends.values) &&
      image_checks::ends_fit(table.reading_ends.values, count) &&
      image_checks::ids_below(table.reading_ids, table.readings.size()) &&
      table.glyph_codes.size() == count && table.has_glyph.size() == count &&
      std::all_of(table.has_glyph.begin(), table.has_glyph.end(),
                  [](std::uint8_t has) { return has <= 1; }) &&
      std::all_of(table.tags.values.begin(), table.tags.values.end(),
                  [&](const Tag& tag) { return tag.reading_id < table.readings.size(); });
  if (!consistent) {
    in.refuse();
    return std::nullopt;
  }
  return table;
}

void CorrectorData::write_image(image_io::Writer& out) const {
  if (chars.size() == 0 && !char_info.empty()) {
    table_of_maps(*this).write_image(out);
  } else {
    chars.write_image(out);
  }
  if (phrases.size() == 0 && !phrase_readings.empty()) {
    PhraseTable::build(phrase_readings).write_image(out);
  } else {
    phrases.write_image(out);
  }
  out.number(max_phrase_chars);
  out.number(pua_base);
  out.number(pua_end);
}

std::optional<CorrectorData> CorrectorData::read_image(image_io::Reader& in) {
  auto table = CharTable::read_image(in);
  auto phrase_table = table ? PhraseTable::read_image(in) : std::nullopt;
  if (!phrase_table) return std::nullopt;
  CorrectorData record;
  record.chars = std::move(*table);
  record.phrases = std::move(*phrase_table);
  const std::uint64_t longest = in.number();
  const std::uint64_t base = in.number();
  const std::uint64_t end = in.number();
  if (!in.ok() || longest > kMaxPhraseChars || base > UINT32_MAX || end > UINT32_MAX) {
    in.refuse();
    return std::nullopt;
  }
  record.max_phrase_chars = static_cast<std::size_t>(longest);
  record.pua_base = static_cast<std::uint32_t>(base);
  record.pua_end = static_cast<std::uint32_t>(end);
  return record;
}

}  // namespace data
