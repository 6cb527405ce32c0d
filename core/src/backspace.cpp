// The Delete key's decision over a composition text.
#include "backspace.h"

#include "utf8.h"

namespace backspace {

std::uint8_t backspace_decision(std::string_view text) {
  if (text.empty()) return 0;
  // Step over the first character only: a long composition need not be counted through.
  std::size_t pos = 0;
  utf8::decode(text, pos);
  return pos == text.size() ? 1 : 2;
}

}  // namespace backspace
