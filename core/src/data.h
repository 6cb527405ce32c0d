// The dictionary record of one engine build and its loaders: the character index with its
// readings and private-use glyph codes, phrase readings, per-character word alternatives,
// word frequencies, and the bigram table that the session keeps beside the record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "flat_array.h"
#include "image_io.h"
#include "result.h"
#include "word_pool.h"

namespace data {

struct CharInfo {
  std::string default_reading;
  // The default reading first, then each further reading once, in file order.
  std::vector<std::string> index_readings;
  // Built like index_readings and always equal to it (the reading menus read this one).
  std::vector<std::string> choice_readings;
  // Reading -> private-use glyph drawing this character with that reading; never holds the
  // default reading.
  std::unordered_map<std::string, std::uint32_t> glyph_codes;
  char32_t ch = 0;  // NUL when code_point is not a Unicode scalar value
  std::uint32_t code_point = 0;
};

struct PuaTag {
  std::string reading;
  std::uint32_t glyph_code = 0;
  std::uint32_t base_code_point = 0;
};

// Phrase -> toned readings, flat: every phrase once in a pool, the few thousand distinct readings
// in another, and each phrase's readings as a run of reading ids.
struct PhraseTable {
  word_pool::WordPool phrases;
  word_pool::WordPool readings;
  flat::Array<std::uint32_t> reading_ends;  // by phrase id: where its reading ids end
  flat::Array<std::uint32_t> reading_ids;

  static PhraseTable build(const std::unordered_map<std::string, std::vector<std::string>>& map);
  std::size_t size() const { return reading_ends.size(); }
  std::optional<word_pool::WordList> readings_of(std::string_view phrase) const;

  void write_image(image_io::Writer& out) const;
  // Refuses reading runs that are not one per phrase, out of order or past the ids, and reading
  // ids not in the reading pool.
  static std::optional<PhraseTable> read_image(image_io::Reader& in);
};

struct CorrectorData {
  std::unordered_map<std::uint32_t, CharInfo> char_info;
  std::unordered_map<std::uint32_t, PuaTag> pua_tags;
  // As loaded and extended by packs; empty once the record is sealed into `phrases`.
  std::unordered_map<std::string, std::vector<std::string>> phrase_readings;
  PhraseTable phrases;
  std::unordered_map<std::string, std::vector<std::vector<std::string>>> word_alternatives;
  std::unordered_map<std::string, std::uint32_t> corpus_freq;
  std::unordered_map<std::string, std::string> word_pack;
  std::size_t max_phrase_chars = 8;
  std::uint32_t pua_base = 0xE000;
  std::uint32_t pua_end = 0xF8FF;

  // The readings of a phrase from whichever form the record holds; none for no phrase.
  std::optional<word_pool::WordList> phrase_readings_of(std::string_view phrase) const;
  std::size_t phrase_count() const { return phrase_readings.size() + phrases.size(); }
  // Moves the phrase readings into their flat form, once the engine build has read them.
  void seal();
};

// Word -> the words that may follow it, in file order.
using Bigrams = std::unordered_map<std::string, std::vector<std::string>>;

// Loads words.json (when `words_path` is given and a file exists there), then index.json,
// then phrases.json. Fails with the system's or the reader's error; prints nothing.
Result<CorrectorData> load_data_with_words(const std::string& index_path,
                                           const std::string& phrases_path,
                                           const std::optional<std::string>& words_path);

// Never fails: no file gives an empty map silently; an unreadable file gives an empty map
// and one "vorlen: ..." line on standard error, also appended to `printed` when given (an
// engine image keeps it, to print it again when the image stands in for this load).
std::unordered_map<std::string, std::uint32_t> load_word_freq(const std::string& path,
                                                              std::string* printed = nullptr);
Bigrams load_bigrams(const std::string& path, std::string* printed = nullptr);

// ---- word packs ----

struct PackWord {
  std::vector<std::string> r;               // one reading per character
  std::vector<std::vector<std::string>> f;  // per character, the acceptable readings
  std::uint64_t d = 0;                      // frequency weight; 0 = none
};

struct PackFile {
  std::string id;
  std::string title;
  std::string source;
  std::unordered_map<std::string, PackWord> words;
};

inline constexpr std::size_t kMaxPacks = 16;
inline constexpr std::size_t kMaxPackIdBytes = 32;

// The enabled list cleaned: ids of 1 to 32 bytes of a-z and 0-9, no repeats, at most 16,
// in the order given.
std::vector<std::string> sanitize_pack_ids(const std::vector<std::string>& ids);
// A JSON array of strings, cleaned; any other text gives the empty list.
std::vector<std::string> parse_pack_ids_json(std::string_view text);

std::optional<PackFile> load_pack(const std::string& path);
void apply_packs(CorrectorData& record, const std::vector<PackFile>& packs);
std::string pack_badge_label(std::string_view id);

// Whether something exists at `path` (its metadata can be read).
bool file_exists(const std::string& path);

// `path` with its file name replaced by `name` ("dir/index.json", "x.json" -> "dir/x.json").
std::string sibling_path(const std::string& path, const std::string& name);

}  // namespace data
