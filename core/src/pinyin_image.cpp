// The pinyin tables in a compiled image: key sets, words and their facts, packs, character
// ranks, readings and counts as arrays read in place. The syllable tables, a few hundred short
// texts, are written as their list and u/v rules and indexed again when read.
#include <algorithm>
#include <cstring>

#include "image_checks.h"
#include "pinyin.h"

namespace pinyin {
namespace {

// Writes a count and then each text, the layout read_texts reads back.
void write_texts(image_io::Writer& out, const std::vector<std::string>& texts) {
  out.number(texts.size());
  for (const std::string& text : texts) out.text(text);
}

// Each text is at least one count of 8 bytes, so a damaged count stops at the image's end.
std::vector<std::string> read_texts(image_io::Reader& in) {
  std::vector<std::string> texts;
  // The loop ends once the reader fails, so a damaged count yields a short list that the caller's
  // in.ok() check refuses.
  for (std::uint64_t n = in.number(); n > 0 && in.ok(); --n) {
    texts.emplace_back(flat::text_of(in.text()));
  }
  return texts;
}

}  // namespace

// Writes in exactly the order read_image reads. A table added here must be added at the same place
// there.
void PinyinTables::write_image(image_io::Writer& out) const {
  phrase_keys.write_image(out);
  alt_keys.write_image(out);
  words.write_image(out);
  out.array(word_freq);
  out.array(word_marks);
  out.number(corpus_word_count);
  std::uint64_t total_bits = 0;
  // Copies corpus_total's bytes unchanged into a number, so read_image restores it bit for bit
  // instead of converting it.
  std::memcpy(&total_bits, &corpus_total, sizeof total_bits);
  out.number(total_bits);
  pack_ids.write_image(out);
  word_packs.write_image(out);
  char_ranks.write_image(out);
  toneless_readings.write_image(out);
  default_readings.write_image(out);
  reading_counts.write_image(out);
  write_texts(out, syllable_list);
  out.number(uv_rules.size());
  for (const auto& [u, v] : uv_rules) {
    out.text(u);
    out.text(v);
  }
}

std::optional<PinyinTables> PinyinTables::read_image(image_io::Reader& in) {
  PinyinTables tables;
  // Each read runs only if the one before succeeded. The first failure leaves every later optional
  // empty, so a single check of the last one covers the chain.
  auto phrase = word_pool::WordSet::read_image(in);
  auto alt = phrase ? word_pool::WordSet::read_image(in) : std::nullopt;
  auto pool = alt ? word_pool::WordPool::read_image(in) : std::nullopt;
  if (!pool) return std::nullopt;
  tables.phrase_keys = std::move(*phrase);
  tables.alt_keys = std::move(*alt);
  tables.words = std::move(*pool);
  tables.word_freq = in.array<std::uint32_t>();
  tables.word_marks = in.array<std::uint8_t>();
  tables.corpus_word_count = static_cast<std::size_t>(in.number());
  const std::uint64_t total_bits = in.number();
  std::memcpy(&tables.corpus_total, &total_bits, sizeof total_bits);
  // The arrays and numbers read just before return no optional, so in.ok() is what tells whether
  // they failed.
  auto packs = in.ok() ? word_pool::WordPool::read_image(in) : std::nullopt;
  auto word_packs = packs ? flat::SortedMap<std::uint32_t>::read_image(in) : std::nullopt;
  auto ranks = word_packs ? CharRanks::read_image(in) : std::nullopt;
  auto readings = ranks ? word_pool::WordPool::read_image(in) : std::nullopt;
  auto defaults = readings ? flat::SortedMap<std::uint32_t>::read_image(in) : std::nullopt;
  auto counts =
      defaults ? flat::SortedMap<std::uint32_t, std::uint64_t>::read_image(in) : std::nullopt;
  if (!counts) return std::nullopt;
  tables.pack_ids = std::move(*packs);
  tables.word_packs = std::move(*word_packs);
  tables.char_ranks = std::move(*ranks);
  tables.toneless_readings = std::move(*readings);
  tables.default_readings = std::move(*defaults);
  tables.reading_counts = std::move(*counts);
  tables.syllable_list = read_texts(in);
  // Each rule is a u-form followed by its v-form, read in the order write_image wrote them.
  for (std::uint64_t n = in.number(); n > 0 && in.ok(); --n) {
    std::string u(flat::text_of(in.text()));
    tables.uv_rules.emplace_back(std::move(u), std::string(flat::text_of(in.text())));
  }
  const std::size_t word_count = tables.words.size();
  const std::size_t reading_count = tables.toneless_readings.size();
  // Per-word arrays must match the pool's size, and pack keys must be word ids. Pack and
  // default-reading values must index their pools, and the low 32 bits of each reading-count key
  // must name a reading.
  const bool consistent =
      in.ok() && tables.word_freq.size() == word_count && tables.word_marks.size() == word_count &&
      tables.corpus_word_count <= word_count &&
      std::all_of(tables.word_packs.keys.begin(), tables.word_packs.keys.end(),
                  [&](std::uint32_t id) { return id < word_count; }) &&
      image_checks::ids_below(tables.word_packs.values, tables.pack_ids.size()) &&
      image_checks::ids_below(tables.default_readings.values, reading_count) &&
      std::all_of(tables.reading_counts.keys.begin(), tables.reading_counts.keys.end(),
                  [&](std::uint64_t key) { return (key & UINT32_MAX) < reading_count; }) &&
      std::all_of(tables.syllable_list.begin(), tables.syllable_list.end(), is_syllable_text);
  if (!consistent) {
    in.refuse();
    return std::nullopt;
  }
  // The syllable and counted-character lookups are built only after the checks pass, so they see
  // consistent tables.
  tables.index_syllables();
  tables.index_counted_chars();
  return tables;
}

}  // namespace pinyin
