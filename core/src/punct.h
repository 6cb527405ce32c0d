// Chinese punctuation for keys typed outside a composition: "," becomes "，", quotes pair up,
// two "。" in a row become "……", and "." stays ASCII right after a committed number ("3.5").
// Also the full-width form of a printable ASCII character and the note of what a commit ended in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace punct {

// What the caller inserts for a converted key: delete the `replace` characters it inserted just
// before (0 for a plain insert), then insert `text`.
struct PunctOutput {
  std::string text;
  std::uint32_t replace = 0;
};

// One converter per thread (thread_converter below): its quote states carry across sessions, so
// a quote opened in one application and closed in another pairs up.
struct PunctConverter {
  // Every punctuation text inserted so far, in order (the ASCII "." after digits excepted);
  // only its end matters, to turn "。。" into "……". Clearing it keeps the quote states.
  std::string history;
  bool double_open = false;
  bool single_open = false;

  // The conversion of one typed key; none when the key is not punctuation that converts (a
  // letter, a digit, a space, anything outside ASCII), and the caller inserts the key itself.
  // Reads and clears ime::AFTER_DIGITS.
  std::optional<PunctOutput> convert(char32_t key);
};

// This thread's converter, created on first use.
PunctConverter& thread_converter();

// U+0020 -> U+3000, U+0021..U+007E -> U+FF01..U+FF5E; none for anything else.
std::optional<char32_t> fullwidth_of(char32_t c);

// Sets ime::AFTER_DIGITS to whether the committed text ends with an ASCII digit.
void note_commit(std::string_view committed);

}  // namespace punct
