// The wubi86 code table: typed codes (ASCII letters) to words, and each Chinese character back
// to its longest code. Loaded once from wubi86_min.json; answers exact, prefix, split and
// wildcard ("z") queries, a character's short code and the code under which a learned word
// is filed. Every operation ignores codes that hold a non-ASCII byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "flat_array.h"
#include "image_io.h"
#include "loaded.h"
#include "pinyin_flat_index.h"
#include "word_pool.h"

namespace wubi86 {

// The order of every code listing: shorter codes first, then bytewise ("y" < "aa" < "ab").
// A `CodeStart` probe stands between the codes of its length that begin below its prefix
// and those that begin with it or above, so lower_bound finds the first completion.
struct CodeStart {
  std::string_view prefix;
  std::size_t length = 0;
};

struct CodeOrder {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  }
  bool operator()(std::string_view code, CodeStart probe) const {
    return code.size() != probe.length ? code.size() < probe.length
                                       : code.substr(0, probe.prefix.size()) < probe.prefix;
  }
  bool operator()(CodeStart probe, std::string_view code) const {
    return code.size() != probe.length ? probe.length < code.size()
                                       : probe.prefix < code.substr(0, probe.prefix.size());
  }
};

using CodeMap = std::map<std::string, std::vector<std::string>, CodeOrder>;

struct WubiWords {
  std::vector<std::string> words;
  std::size_t exact_count = 0;  // the first exact_count words are those of the typed code
};

struct SplitWords {
  std::vector<std::string> words;
  std::size_t prefix_length = 0;  // bytes of the input that these words stand for
};

struct WildcardHit {
  std::string word;
  std::string code;  // the first matching code that listed the word
};

// The codes of 1 to 4 bytes packed big-endian into integers, one sorted list per length
// (index 0 unused). A wildcard query scans these flat arrays rather than the tree, whose nodes
// lie scattered in memory: a pattern matching few of 77k codes takes ~20 us here, 3.5 ms there.
struct PackedCodes {
  std::array<flat::Array<std::uint32_t>, 5> by_length;
};

// The table as loaded, never changed afterwards.
struct WubiTable {
  // Code -> words in file order: the codes in CodeOrder, their words by id in `words`.
  pinyin::FlatIndex codes;
  word_pool::WordPool words;
  // CJK character -> its longest code of 1 to 4 letters (equal lengths: the bytewise smaller),
  // sorted by character, the code packed as in PackedCodes.
  struct CharCode {
    char32_t ch = 0;
    std::uint32_t packed = 0;
    std::uint8_t length = 0;
    std::uint8_t zero[3] = {};  // spelled out, so an image of the table has no unset bytes
  };
  flat::Array<CharCode> char_codes;
  PackedCodes packed;  // the codes of `codes`

  // The character's code from char_codes; none for a character without one.
  std::optional<std::string> char_code(char32_t ch) const;

  void write_image(image_io::Writer& out) const;
  // Refuses code lists naming words outside the pool, character codes of no packed length,
  // and packed lists beyond the four lengths.
  static std::optional<WubiTable> read_image(image_io::Reader& in);
};

struct WubiEngine {
  // Shared read-only by every copy of the engine: a session clone costs no table.
  std::shared_ptr<const WubiTable> table = std::make_shared<WubiTable>();
  // The lists this copy's learned words changed, each copied whole from the table on its
  // first change, and the codes they created; the table's list of such a code goes unread.
  CodeMap learned_codes;

  // A file that cannot be read, is not UTF-8 or is not a valid table gives an engine with no
  // codes, and why; nothing is printed.
  static json::Loaded<WubiEngine> load(const std::string& path);

  // The words of `input` itself (each once), then those of the longer codes that begin with it
  // in code order, skipping words already listed, at most `limit` in all. Empty for an empty
  // or non-ASCII input.
  WubiWords query(std::string_view input, std::size_t limit) const;

  // The words of the longest proper prefix (at least one byte) that is a code with words.
  // Nothing for an input shorter than 2 bytes, a non-ASCII input, or when no prefix has words.
  std::optional<SplitWords> split_query(std::string_view input, std::size_t limit) const;

  // Every z in `pattern` stands for any letter: the codes of the pattern's length that match,
  // then the longer codes whose start matches, each word once with the first code that gave
  // it, at most `limit` pairs. Empty for a pattern without z or with a non-ASCII byte.
  std::vector<WildcardHit> query_wildcard(std::string_view pattern, std::size_t limit) const;

  // The first two letters of the character's code (all of a shorter code).
  std::optional<std::string> short_code(char32_t ch) const;

  // The short codes of the word's characters joined; nothing for an empty word, a character
  // outside the CJK blocks or without a code, or a joined code longer than 4 letters.
  std::optional<std::string> code_for_word(std::string_view word) const;

  // The words under `code`, learned ones first, or none; valid until the next add_word.
  std::optional<word_pool::WordList> words_of(std::string_view code) const;
  // How many codes have a list, in the table or learned.
  std::size_t code_count() const;

  // Files a learned word at the front of `code`'s list, creating the list for a new code.
  // False (and nothing changes) when the list already holds the word or the code is empty or
  // not ASCII.
  bool add_word(std::string_view code, std::string_view word);
  // Takes back every add_word of this copy: the table's lists alone again.
  void forget_added_words();
};

}  // namespace wubi86
