// The user lexicon as plain text: export of the learned words as "word,reading,reading" lines,
// and import of such lines (or "word<TAB>readings<TAB>count" lines) into the learned words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "userdata.h"

namespace lexicon {

inline constexpr std::uint32_t kDefaultImportCount = 3;
// No real word comes near it (typing learns at most 8 characters), and a word of a million
// characters took seconds and hundreds of megabytes at every start of every host.
inline constexpr std::size_t kMaxWordChars = 64;

struct ImportReport {
  std::size_t imported = 0;  // lines taken (a word on two lines counts twice)
  std::size_t rejected = 0;  // lines refused; empty and comment lines count in neither
  std::string first_error;   // "第 N 行：..." of the first refused line; empty when none
};

// One line per learned word, highest count first, then by the word's bytes. A word whose text
// or readings hold a comma, TAB, LF or CR is left out: it would break its line on import.
std::string export_lexicon(const userdata::UserData& user);

// Adds the text's words to `user.words`, pinned, with the count of their line (default 3).
// A refused line changes nothing; every line is read. A byte-order mark that starts a line is
// dropped (lexicon_lines::word_lines). Refused besides malformed lines: a word or reading holding
// an invisible control or a format character (text::holds_hidden_character), and a word over
// kMaxWordChars characters.
ImportReport import_lexicon(userdata::UserData& user, std::string_view text);

// The word of every word line of the text as import_lexicon reads it, whether it would take the
// line or refuse it: what an editor's text still lists, typos in a reading and all.
std::unordered_set<std::string> words_named(std::string_view text);

// How many word lines of the text import_lexicon would take whose word `user` holds with the
// line's readings: what of an editor's text is stored. A line whose word is gone, or is held with
// other readings (changed elsewhere, or the first of two lines of the word gave them), counts as
// none.
std::size_t lines_held(const userdata::UserData& user, std::string_view text);

// Takes the words over kMaxWordChars characters out of user data read from a file (an import of
// an older version took them); the number taken out.
std::size_t drop_overlong_words(userdata::UserData& user);

}  // namespace lexicon
