// The composition: the typed text and its caret, as byte offsets into UTF-8. The session
// (ime.h) rebuilds its candidates after these moves; the moves themselves never rebuild.
//
// States: empty (text "", caret 0) and non-empty (caret anywhere from 0 to text.size()).
// Invariant: the caret is on a character boundary and not beyond the text; a move that finds
// it broken stops the process, since a caret inside "中" would split the character on commit.
// push() leads from empty to non-empty; backspace() of the only character and clear() lead
// back.
#pragma once

#include <cstddef>
#include <string>

namespace composer {

struct Composer {
  std::string text;
  std::size_t caret = 0;

  // Inserts `c` at the caret (clamped to the text) and puts the caret after it: "bc" with the
  // caret at 0 and 'a' gives "abc" with the caret at 1.
  void push(char32_t c);
  // Moves the caret over one character; false when it was already at that end.
  bool left();
  bool right();
  // Removes the character before the caret; false when the caret is at 0.
  bool backspace();
  void clear() { *this = Composer{}; }
};

}  // namespace composer
