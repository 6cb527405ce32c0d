// The character index in its flat form: built entry by entry as index.json is read, and read
// through CharEntry, which also serves the hand-made map form of tests and tools.
#include <algorithm>

#include "data.h"
#include "utf8.h"

namespace data {

// Starts a run of one slot holding the default reading with no glyph, at the end of _reading_ids;
// add_reading only ever grows the last run begun, so characters must be given one at a time. A
// repeated code point is kept here and dropped in finish.
void CharTableBuilder::begin_char(std::uint32_t code_point, std::string_view default_reading) {
  const auto at = static_cast<std::uint32_t>(_reading_ids.size());
  _chars.push_back({code_point, at, at + 1});
  _reading_ids.push_back(_table.readings.add(default_reading));
  _glyph_codes.push_back(0);
  _has_glyph.push_back(0);
}

// Needs a character already begun, since it reads _chars.back(). It finds the reading by scanning
// the current run for its pool id. For example, with the run [a, b], adding b with glyph 0xE123
// lands on slot begin+1 and sets its glyph, while adding c appends a third slot with no glyph.
void CharTableBuilder::add_reading(std::string_view reading, std::optional<std::uint32_t> glyph) {
  Char& current = _chars.back();
  const std::uint32_t id = _table.readings.add(reading);
  std::uint32_t at = current.begin;
  while (at < current.end && _reading_ids[at] != id) ++at;
  if (at == current.end) {
    _reading_ids.push_back(id);
    _glyph_codes.push_back(0);
    _has_glyph.push_back(0);
    ++current.end;
  }
  // The default reading (at the run's start) is drawn by the character itself.
  if (glyph && at != current.begin) {
    _glyph_codes[at] = *glyph;
    _has_glyph[at] = 1;
  }
}

// The tag's reading goes into the same pool as the character readings, so Tag::reading_id indexes
// `readings` just as reading_ids does.
void CharTableBuilder::add_tag(std::uint32_t glyph_code, std::string_view reading,
                               std::uint32_t base_code_point) {
  _tags.push_back({glyph_code, CharTable::Tag{_table.readings.add(reading), base_code_point}});
}

CharTable CharTableBuilder::finish() {
  // Code point order; of entries naming the same code point the later one is kept.
  std::stable_sort(_chars.begin(), _chars.end(),
                   [](const Char& a, const Char& b) { return a.code_point < b.code_point; });
  std::vector<std::uint32_t> points;
  std::vector<std::uint32_t> ends;
  std::vector<std::uint32_t> ids;
  std::vector<std::uint32_t> glyphs;
  std::vector<std::uint8_t> has_glyph;
  points.reserve(_chars.size());
  ends.reserve(_chars.size());
  ids.reserve(_reading_ids.size());
  glyphs.reserve(_reading_ids.size());
  has_glyph.reserve(_reading_ids.size());
  for (std::size_t i = 0; i < _chars.size(); ++i) {
    const Char& c = _chars[i];
    if (i + 1 < _chars.size() && _chars[i + 1].code_point == c.code_point) continue;
    points.push_back(c.code_point);
    ids.insert(ids.end(), _reading_ids.begin() + c.begin, _reading_ids.begin() + c.end);
    glyphs.insert(glyphs.end(), _glyph_codes.begin() + c.begin, _glyph_codes.begin() + c.end);
    has_glyph.insert(has_glyph.end(), _has_glyph.begin() + c.begin, _has_glyph.begin() + c.end);
    // The ends are cumulative, so runs of 2, 1 and 3 readings give ends 2, 3, 6. run_begin(i)
    // reads ends[i-1].
    ends.push_back(static_cast<std::uint32_t>(ids.size()));
  }
  // Moving _table carries over the reading pool that every id indexes into. The builder is then
  // reset so it can be used again.
  CharTable table = std::move(_table);
  table.reading_ends = {std::move(points), std::move(ends)};
  table.reading_ids = std::move(ids);
  table.glyph_codes = std::move(glyphs);
  table.has_glyph = std::move(has_glyph);
  table.tags = flat::SortedMap<CharTable::Tag>::build(std::move(_tags));
  *this = CharTableBuilder();
  return table;
}

std::uint32_t CharEntry::code_point() const {
  return _info != nullptr ? _info->code_point : _table->reading_ends.keys[_index];
}

char32_t CharEntry::ch() const {
  if (_info != nullptr) return _info->ch;
  const std::uint32_t cp = code_point();
  // The table form keeps only the code point, so a surrogate or a value past 0x10FFFF yields NUL
  // here.
  return utf8::is_scalar(cp) ? static_cast<char32_t>(cp) : U'\0';
}

std::string_view CharEntry::default_reading() const {
  if (_info != nullptr) return _info->default_reading;
  // The default reading is always the first slot of the run.
  return _table->readings.word(_table->reading_ids[_table->run_begin(_index)]);
}

word_pool::WordList CharEntry::readings() const {
  if (_info != nullptr) return word_pool::WordList(_info->index_readings);
  const std::uint32_t begin = _table->run_begin(_index);
  return word_pool::WordList(_table->reading_ids.data() + begin, _table->run_end(_index) - begin,
                             _table->readings);
}

std::optional<std::uint32_t> CharEntry::glyph_code(std::string_view reading) const {
  if (_info != nullptr) {
    const auto it = _info->glyph_codes.find(std::string(reading));
    if (it == _info->glyph_codes.end()) return std::nullopt;
    return it->second;
  }
  // Only slots with has_glyph set count, because glyph_codes holds 0 elsewhere. The default
  // reading's slot is never set, so it never yields a glyph.
  for (std::uint32_t at = _table->run_begin(_index); at < _table->run_end(_index); ++at) {
    if (_table->has_glyph[at] != 0 && _table->readings.word(_table->reading_ids[at]) == reading)
      return _table->glyph_codes[at];
  }
  return std::nullopt;
}

bool CharEntry::has_glyph_codes() const {
  if (_info != nullptr) return !_info->glyph_codes.empty();
  const auto* begin = _table->has_glyph.begin();
  return std::any_of(begin + _table->run_begin(_index), begin + _table->run_end(_index),
                     [](std::uint8_t has) { return has != 0; });
}

// The flat table wins whenever it holds any character. char_info is consulted only when the table
// is empty, so a record holding both forms ignores the map.
std::optional<CharEntry> CorrectorData::char_entry(std::uint32_t code_point) const {
  if (chars.size() != 0) {
    const auto at = chars.reading_ends.index_of(code_point);
    if (!at) return std::nullopt;
    return CharEntry(chars, *at);
  }
  const auto it = char_info.find(code_point);
  if (it == char_info.end()) return std::nullopt;
  return CharEntry(it->second);
}

std::optional<TagEntry> CorrectorData::pua_tag(std::uint32_t glyph_code) const {
  // This follows the same rule keyed on characters, not tags: once chars has any character,
  // pua_tags is never read, even if chars.tags is empty.
  if (chars.size() != 0) {
    const CharTable::Tag* tag = chars.tags.find(glyph_code);
    if (tag == nullptr) return std::nullopt;
    return TagEntry{chars.readings.word(tag->reading_id), glyph_code, tag->base_code_point};
  }
  const auto it = pua_tags.find(glyph_code);
  if (it == pua_tags.end()) return std::nullopt;
  return TagEntry{it->second.reading, it->second.glyph_code, it->second.base_code_point};
}

}  // namespace data
