// The composition's caret moves and edits, each keeping the caret on a character boundary.
#include "composer.h"

#include <algorithm>
#include <cstdlib>

#include "utf8.h"

namespace composer {
namespace {

// Every move calls this first, so a caret off a boundary stops the process before it can split a
// character.
void check_caret(const Composer& c) {
  if (c.caret > c.text.size() || !utf8::is_boundary(c.text, c.caret)) std::abort();
}

}  // namespace

void Composer::push(char32_t c) {
  // A caret past the text inserts at its end.
  const std::size_t at = std::min(caret, text.size());
  const std::string bytes = utf8::encode(c);
  text.insert(at, bytes);
  caret = at + bytes.size();
  check_caret(*this);
}

bool Composer::left() {
  check_caret(*this);
  if (caret == 0) return false;
  caret = utf8::prev_boundary(text, caret);
  return true;
}

bool Composer::right() {
  check_caret(*this);
  if (caret >= text.size()) return false;
  caret = utf8::next_boundary(text, caret);
  return true;
}

bool Composer::backspace() {
  check_caret(*this);
  if (caret == 0) return false;
  // All bytes of the character before the caret go: "中" removes three, not one.
  const std::size_t start = utf8::prev_boundary(text, caret);
  text.erase(start, caret - start);
  caret = start;
  return true;
}

}  // namespace composer
