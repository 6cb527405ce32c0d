// Maps in the image: a count, then each entry's parts in a fixed order. Texts come back as owned
// strings; counts are checked against what is left before anything is reserved.
#include "engine_image_maps.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace engine_image {
namespace {

void write_texts(image_io::Writer& out, const std::vector<std::string>& texts) {
  out.number(texts.size());
  for (const std::string& text : texts) out.text(text);
}

std::string read_string(image_io::Reader& in) {
  const flat::Text text = in.text();
  return std::string(flat::text_of(text));
}

// A count of entries. Nothing is reserved for them: each entry read takes at least 8 bytes, so
// the loops reading them stop at the end of a damaged image, however large its count.
std::uint64_t read_count(image_io::Reader& in) {
  return in.number();
}

std::vector<std::string> read_texts(image_io::Reader& in) {
  std::vector<std::string> texts;
  for (std::uint64_t n = read_count(in); n > 0 && in.ok(); --n) texts.push_back(read_string(in));
  return texts;
}

template <class T>
std::vector<T> read_vector(image_io::Reader& in) {
  const flat::Array<T> values = in.array<T>();
  return std::vector<T>(values.begin(), values.end());
}

void write_char_info(image_io::Writer& out, const data::CharInfo& info) {
  out.text(info.default_reading);
  write_texts(out, info.index_readings);
  write_texts(out, info.choice_readings);
  out.number(info.glyph_codes.size());
  for (const auto& [reading, code] : info.glyph_codes) {
    out.text(reading);
    out.number(code);
  }
  out.number(info.ch);
  out.number(info.code_point);
}

data::CharInfo read_char_info(image_io::Reader& in) {
  data::CharInfo info;
  info.default_reading = read_string(in);
  info.index_readings = read_texts(in);
  info.choice_readings = read_texts(in);
  for (std::uint64_t n = read_count(in); n > 0 && in.ok(); --n) {
    std::string reading = read_string(in);
    info.glyph_codes.insert_or_assign(std::move(reading), static_cast<std::uint32_t>(in.number()));
  }
  info.ch = static_cast<char32_t>(in.number());
  info.code_point = static_cast<std::uint32_t>(in.number());
  return info;
}

}  // namespace

void write_record(image_io::Writer& out, const data::CorrectorData& record) {
  out.number(record.char_info.size());
  for (const auto& [code_point, info] : record.char_info) {
    out.number(code_point);
    write_char_info(out, info);
  }
  out.number(record.pua_tags.size());
  for (const auto& [code, tag] : record.pua_tags) {
    out.number(code);
    out.text(tag.reading);
    out.number(tag.glyph_code);
    out.number(tag.base_code_point);
  }
  record.phrases.write_image(out);
  out.number(record.word_alternatives.size());
  for (const auto& [word, lists] : record.word_alternatives) {
    out.text(word);
    out.number(lists.size());
    for (const auto& list : lists) write_texts(out, list);
  }
  out.number(record.word_pack.size());
  for (const auto& [word, pack] : record.word_pack) {
    out.text(word);
    out.text(pack);
  }
  out.number(record.max_phrase_chars);
  out.number(record.pua_base);
  out.number(record.pua_end);
}

std::optional<data::CorrectorData> read_record(image_io::Reader& in) {
  data::CorrectorData record;
  for (std::uint64_t n = read_count(in); n > 0 && in.ok(); --n) {
    const auto code_point = static_cast<std::uint32_t>(in.number());
    record.char_info.insert_or_assign(code_point, read_char_info(in));
  }
  for (std::uint64_t n = read_count(in); n > 0 && in.ok(); --n) {
    const auto code = static_cast<std::uint32_t>(in.number());
    data::PuaTag tag;
    tag.reading = read_string(in);
    tag.glyph_code = static_cast<std::uint32_t>(in.number());
    tag.base_code_point = static_cast<std::uint32_t>(in.number());
    record.pua_tags.insert_or_assign(code, std::move(tag));
  }
  auto phrases = data::PhraseTable::read_image(in);
  if (!phrases) return std::nullopt;
  record.phrases = std::move(*phrases);
  for (std::uint64_t n = read_count(in); n > 0 && in.ok(); --n) {
    std::string word = read_string(in);
    std::vector<std::vector<std::string>> lists;
    for (std::uint64_t k = read_count(in); k > 0 && in.ok(); --k) lists.push_back(read_texts(in));
    record.word_alternatives.insert_or_assign(std::move(word), std::move(lists));
  }
  for (std::uint64_t n = read_count(in); n > 0 && in.ok(); --n) {
    std::string word = read_string(in);
    record.word_pack.insert_or_assign(std::move(word), read_string(in));
  }
  record.max_phrase_chars = static_cast<std::size_t>(in.number());
  record.pua_base = static_cast<std::uint32_t>(in.number());
  record.pua_end = static_cast<std::uint32_t>(in.number());
  if (!in.ok()) return std::nullopt;
  return record;
}

void write_pinyin_tables(image_io::Writer& out, const pinyin::PinyinTables& tables) {
  tables.phrase_keys.write_image(out);
  tables.alt_keys.write_image(out);
  tables.words.write_image(out);
  out.array(tables.word_freq);
  out.array(tables.word_marks);
  out.number(tables.corpus_word_count);
  std::uint64_t total_bits = 0;
  std::memcpy(&total_bits, &tables.corpus_total, sizeof total_bits);
  out.number(total_bits);
  out.number(tables.word_pack.size());
  for (const auto& [word, pack] : tables.word_pack) {
    out.text(word);
    out.text(pack);
  }
  out.number(tables.char_ranks.size());
  for (const auto& [ch, rank] : tables.char_ranks) {
    out.number(ch);
    out.number(static_cast<std::uint64_t>(rank));
  }
  out.number(tables.default_readings.size());
  for (const auto& [ch, reading] : tables.default_readings) {
    out.number(ch);
    out.text(reading);
  }
  out.number(tables.reading_counts.size());
  for (const auto& [pair, count] : tables.reading_counts) {
    out.number(pair.ch);
    out.text(pair.reading);
    out.number(count);
  }
  write_texts(out, tables.syllable_list);
  out.number(tables.syllables_by_letter.size());
  for (const auto& [letter, syllables] : tables.syllables_by_letter) {
    out.number(static_cast<unsigned char>(letter));
    write_texts(out, syllables);
  }
  out.number(tables.uv_rules.size());
  for (const auto& [u, v] : tables.uv_rules) {
    out.text(u);
    out.text(v);
  }
  out.number(tables.syllables_by_pair.size());
  for (const auto& syllables : tables.syllables_by_pair) write_texts(out, syllables);
}

std::optional<pinyin::PinyinTables> read_pinyin_tables(image_io::Reader& in) {
  pinyin::PinyinTables tables;
  auto phrase_keys = word_pool::WordSet::read_image(in);
  auto alt_keys = phrase_keys ? word_pool::WordSet::read_image(in) : std::nullopt;
  auto words = alt_keys ? word_pool::WordPool::read_image(in) : std::nullopt;
  if (!words) return std::nullopt;
  tables.phrase_keys = std::move(*phrase_keys);
  tables.alt_keys = std::move(*alt_keys);
  tables.words = std::move(*words);
  tables.word_freq = read_vector<std::uint32_t>(in);
  tables.word_marks = read_vector<std::uint8_t>(in);
  if (tables.word_freq.size() != tables.words.size() ||
      tables.word_marks.size() != tables.words.size()) {
    in.refuse();
  }
  tables.corpus_word_count = static_cast<std::size_t>(in.number());
  const std::uint64_t total_bits = in.number();
  std::memcpy(&tables.corpus_total, &total_bits, sizeof total_bits);
  for (std::uint64_t n = read_count(in); n > 0 && in.ok(); --n) {
    std::string word = read_string(in);
    tables.word_pack.insert_or_assign(std::move(word), read_string(in));
  }
  for (std::uint64_t n = read_count(in); n > 0 && in.ok(); --n) {
    const auto ch = static_cast<char32_t>(in.number());
    tables.char_ranks.insert_or_assign(ch, static_cast<std::int64_t>(in.number()));
  }
  for (std::uint64_t n = read_count(in); n > 0 && in.ok(); --n) {
    const auto ch = static_cast<char32_t>(in.number());
    tables.default_readings.insert_or_assign(ch, read_string(in));
  }
  for (std::uint64_t n = read_count(in); n > 0 && in.ok(); --n) {
    pinyin::CharReading pair;
    pair.ch = static_cast<char32_t>(in.number());
    pair.reading = read_string(in);
    tables.reading_counts.insert_or_assign(std::move(pair),
                                           static_cast<std::uint32_t>(in.number()));
  }
  tables.syllable_list = read_texts(in);
  for (std::uint64_t n = read_count(in); n > 0 && in.ok(); --n) {
    const auto letter = static_cast<char>(in.number());
    tables.syllables_by_letter.insert_or_assign(letter, read_texts(in));
  }
  for (std::uint64_t n = read_count(in); n > 0 && in.ok(); --n) {
    std::string u = read_string(in);
    tables.uv_rules.emplace_back(std::move(u), read_string(in));
  }
  for (std::uint64_t n = read_count(in); n > 0 && in.ok(); --n) {
    tables.syllables_by_pair.push_back(read_texts(in));
  }
  // The pair buckets are indexed by two letters a to z.
  if (!tables.syllables_by_pair.empty() && tables.syllables_by_pair.size() != 26 * 26) in.refuse();
  if (!in.ok()) return std::nullopt;
  return tables;
}

}  // namespace engine_image
