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
#include "loaded.h"
#include "result.h"
#include "sorted_map.h"
#include "word_freq.h"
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

// The character index flat, as the loader builds it: each character's readings (the default
// reading first, then each further reading once, in file order) as a run of ids into a pool of
// the few thousand distinct toned readings, with the glyph drawing the character so read beside
// each; and every glyph tag. Some 36,000 characters take about 0.7 MB instead of 10 MB of records.
struct CharTable {
  struct Tag {
    std::uint32_t reading_id = 0;  // into `readings`
    std::uint32_t base_code_point = 0;
  };
  word_pool::WordPool readings;
  flat::SortedMap<std::uint32_t> reading_ends;  // code point -> where its run ends in reading_ids
  flat::Array<std::uint32_t> reading_ids;
  flat::Array<std::uint32_t> glyph_codes;  // beside reading_ids; meaningful where has_glyph is 1
  flat::Array<std::uint8_t> has_glyph;     // beside reading_ids; never 1 for a default reading
  flat::SortedMap<Tag> tags;               // glyph code -> its tag

  std::size_t size() const { return reading_ends.size(); }
  void write_image(image_io::Writer& out) const;
  // Refuses runs out of order, empty or past the reading ids, reading ids outside the pool,
  // glyph arrays not beside the reading ids, and tags naming no reading.
  static std::optional<CharTable> read_image(image_io::Reader& in);
  // The run of character i: [begin, end) in reading_ids.
  std::uint32_t run_begin(std::size_t i) const { return i == 0 ? 0 : reading_ends.values[i - 1]; }
  std::uint32_t run_end(std::size_t i) const { return reading_ends.values[i]; }
};

// Builds a CharTable from character entries in file order.
class CharTableBuilder {
 public:
  // Starts a character; a later character with the same code point replaces it whole.
  void begin_char(std::uint32_t code_point, std::string_view default_reading);
  // A further reading of the current character: listed once, its glyph (when given, and not for
  // the default reading) replacing an earlier one of the same reading.
  void add_reading(std::string_view reading, std::optional<std::uint32_t> glyph);
  // A glyph tag; a later tag with the same code replaces it.
  void add_tag(std::uint32_t glyph_code, std::string_view reading, std::uint32_t base_code_point);
  CharTable finish();

 private:
  struct Char {
    std::uint32_t code_point;
    std::uint32_t begin;
    std::uint32_t end;
  };
  CharTable _table;
  std::vector<Char> _chars;
  std::vector<std::uint32_t> _reading_ids;
  std::vector<std::uint32_t> _glyph_codes;
  std::vector<std::uint8_t> _has_glyph;
  std::vector<std::pair<std::uint32_t, CharTable::Tag>> _tags;
};

// One character as readers see it, from either form of the record (the loader's flat table or
// the hand-made map); valid while the record lives.
class CharEntry {
 public:
  explicit CharEntry(const CharInfo& info) : _info(&info) {}
  CharEntry(const CharTable& table, std::size_t index) : _table(&table), _index(index) {}

  std::uint32_t code_point() const;
  char32_t ch() const;  // NUL when the code point is not a Unicode scalar value
  std::string_view default_reading() const;
  // The default reading first, then each further reading once: the index and choice readings.
  word_pool::WordList readings() const;
  // The glyph drawing the character with this reading; none for the default reading.
  std::optional<std::uint32_t> glyph_code(std::string_view reading) const;
  bool has_glyph_codes() const;

 private:
  const CharInfo* _info = nullptr;
  const CharTable* _table = nullptr;
  std::size_t _index = 0;
};

struct TagEntry {
  std::string_view reading;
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
  // The character index as the loader builds it.
  CharTable chars;
  // The same, hand-made (tests and tools write these); read only while `chars` is empty.
  std::unordered_map<std::uint32_t, CharInfo> char_info;
  std::unordered_map<std::uint32_t, PuaTag> pua_tags;
  // As loaded and extended by packs; empty once the record is sealed into `phrases`.
  std::unordered_map<std::string, std::vector<std::string>> phrase_readings;
  PhraseTable phrases;
  std::unordered_map<std::string, std::vector<std::vector<std::string>>> word_alternatives;
  WordFreq corpus_freq;
  std::unordered_map<std::string, std::string> word_pack;
  std::size_t max_phrase_chars = 8;
  std::uint32_t pua_base = 0xE000;
  std::uint32_t pua_end = 0xF8FF;

  // The character or tag from whichever form the record holds; none when it has none.
  std::optional<CharEntry> char_entry(std::uint32_t code_point) const;
  std::optional<TagEntry> pua_tag(std::uint32_t glyph_code) const;
  bool has_chars() const { return !chars.reading_ends.empty() || !char_info.empty(); }
  std::size_t char_count() const { return chars.size() + char_info.size(); }
  // Calls f(entry) for every character, in no set order.
  template <class F>
  void for_each_char(F&& f) const {
    for (std::size_t i = 0; i < chars.size(); ++i) f(CharEntry(chars, i));
    if (chars.size() == 0) {
      for (const auto& [code_point, info] : char_info) f(CharEntry(info));
    }
  }

  // The readings of a phrase from whichever form the record holds; none for no phrase.
  std::optional<word_pool::WordList> phrase_readings_of(std::string_view phrase) const;
  std::size_t phrase_count() const { return phrase_readings.size() + phrases.size(); }
  // Moves the phrase readings into their flat form, once the engine build has read them.
  void seal();

  // The character index, the phrase table and the numbers; hand-made maps are written in the
  // flat form. The maps only the engine build reads are not written.
  void write_image(image_io::Writer& out) const;
  // Refuses whatever a part refuses, and a longest phrase or private-use bound out of range.
  static std::optional<CorrectorData> read_image(image_io::Reader& in);
};

// Word -> the words that may follow it, in file order.
using Bigrams = std::unordered_map<std::string, std::vector<std::string>>;

// Loads words.json (when `words_path` is given and a file exists there), then index.json,
// then phrases.json. Fails with the system's or the reader's error; prints nothing.
Result<CorrectorData> load_data_with_words(const std::string& index_path,
                                           const std::string& phrases_path,
                                           const std::optional<std::string>& words_path);

// wordfreq.json and bigrams.json: no file gives an empty table and no error; a file that
// cannot be opened or read gives an empty table and why. Nothing is printed: the caller writes
// the line below on standard error.
json::Loaded<WordFreq> load_word_freq(const std::string& path);
json::Loaded<Bigrams> load_bigrams(const std::string& path);
// The one line, with its line feed, that tells on standard error why the table is empty:
// "vorlen: wordfreq.json unreadable, the corpus ranking is off: byte 7: ...".
std::string word_freq_failure_line(const json::ReadError& error);
std::string bigrams_failure_line(const json::ReadError& error);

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

// How many entries a table file at `path` likely holds, one per `bytes_per_entry` of its size
// (0 for no file): the room its map gets before it loads, which with the order of the keys
// settles the order the map lists them in.
std::size_t likely_entries(const std::string& path, std::size_t bytes_per_entry);
// The bytes of the file at `path` (0 for no file), at most 64 MB: room to give its contents up
// front, which a far larger file leaves its buffers to grow into as it is read.
std::size_t room_for_file(const std::string& path);
// The room a bigram map gets before it loads: an entry per this many bytes of bigrams.json.
inline constexpr std::size_t kBigramBytesPerEntry = 32;

// Whether something exists at `path` (its metadata can be read).
bool file_exists(const std::string& path);

// `path` with its file name replaced by `name` ("dir/index.json", "x.json" -> "dir/x.json").
std::string sibling_path(const std::string& path, const std::string& name);

}  // namespace data
