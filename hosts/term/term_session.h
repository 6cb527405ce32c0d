// One typing session of the terminal host over an engine handle: what each key does (Chinese
// mode, as the macOS front end handles it), the page of nine candidates with its selected row,
// and the text committed so far, with annotation glyphs spelled out for a terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "file_stamp.h"
#include "term_keys.h"
#include "vorlen_ime.h"

namespace term {

using ImePtr = std::unique_ptr<ImeHandle, void (*)(ImeHandle*)>;

inline constexpr std::size_t kPageSize = 9;

struct CandidateRow {
  std::string text;
  std::string badge;  // the pack badge of a pack word, else empty
};

struct TermSession {
  ImePtr ime{nullptr, vorlen_ime_free};
  std::string data_dir;             // the dictionary: an engine for other packs comes from it
  std::string engine_packs = "[]";  // the pack list the engine was built (or tried) for
  std::string user_folder;          // userdata.json is saved here; empty: never saved
  // userdata.json as the host last loaded or saved it, or found it and could not take it in
  // (unreadable, or a failed save had to come first): any other stamp is another process's save.
  // Every save renames a new file over the old one (over the file the user's link names, which
  // the stamp follows), so each gives the path another inode and change time.
  file_stamp::FileStamp user_file;
  // The file enables other packs than the engine's; the engine follows once no composition is on.
  bool packs_pending = false;
  std::vector<CandidateRow> candidates;  // the engine's list, read again after every change
  std::size_t page_start = 0;            // index of the page's first row, a multiple of 9
  std::size_t selected = 0;              // the selected row, 0-based within the page
  std::vector<std::string> text;         // the committed text, one shown character each
  std::vector<std::string> commits;      // commits the caller has not reported yet
  std::string message;                   // what the last key changed or failed to do
  bool unsaved = false;  // the last save failed: what it carried waits for the next one
};

// Whether letters are being composed.
bool is_composing(const TermSession& session);

// Runs one key; false for Quit. Every change of settings or learned words is saved at once.
// Before the key, the user data file is taken again when another process saved it
// (take_user_file_again).
bool apply_key(TermSession& session, const Key& key);

// Reads the candidate list again and shows its first page with the first row selected.
void refresh(TermSession& session);

// Reads the rows of the candidate list again, on the page and at the row shown: a load of user
// data keeps the engine's list until the next letter, but writes its rows anew when it turned
// annotation on or off ("行" becomes "行(háng)").
void read_rows_again(TermSession& session);

// The shown page of at most nine rows, and its number (1-based) and the number of pages.
std::vector<CandidateRow> current_page(const TermSession& session);
std::size_t page_number(const TermSession& session);
std::size_t page_total(const TermSession& session);

// The candidate lines of the engine ("text TAB tag", joined by LF) as rows; a line without text
// is dropped and the badge is what follows the first "@" of the tag ("py@饮食" -> "饮食").
std::vector<CandidateRow> parse_candidate_lines(std::string_view lines);

// A committed text as a terminal shows it, one entry per character: a private-use glyph, which
// only the annotation font can draw, becomes its base character followed by its tone-marked
// reading in brackets ("行(háng)"). `plain` is the same commit without annotation, so that its
// character at the glyph's place is the base; `reading_lines` gives the engine's reading lines
// of a character. A glyph that cannot be matched is kept as it is.
std::vector<std::string> shown_characters(
    std::string_view committed, std::string_view plain,
    const std::function<std::string(std::uint32_t)>& reading_lines);

// The characters as one text.
std::string joined(const std::vector<std::string>& characters);

// Saves the handle's user data when a folder is known, merged with what another host saved
// there since this one loaded or saved; a failure is left in the message. A written file is the
// one the host last saved (TermSession::user_file).
void save_user_data(TermSession& session);

// At quitting: a save that failed (another host held the folder past the bound) is tried once
// more, since nothing would carry its words after. What the user should be told when that fails
// too; empty otherwise.
std::string save_before_quitting(TermSession& session);

}  // namespace term
