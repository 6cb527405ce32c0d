// Text arguments and result slots of the C interface.
#include "lib_boundary.h"

#include <string_view>

#include "utf8.h"

namespace lib {

// NULL gives none rather than an empty text, so callers can tell a missing argument from ""; the
// view ends at the first NUL byte.
std::optional<std::string> read_text(const char* text) {
  if (text == nullptr) return std::nullopt;
  return utf8::sanitize(std::string_view(text));
}

const char* TextSlot::put(std::string value) {
  // Only texts holding a NUL are rebuilt. Each U+FFFD is three bytes in place of one, so the 8
  // spare bytes cover four NULs before the string regrows.
  if (value.find('\0') != std::string::npos) {
    std::string replaced;
    replaced.reserve(value.size() + 8);
    for (char c : value) {
      if (c == '\0') {
        utf8::append(replaced, utf8::kReplacement);
      } else {
        replaced.push_back(c);
      }
    }
    value = std::move(replaced);
  }
  // The pointer handed out by the previous put becomes invalid here.
  text = std::move(value);
  return text.c_str();
}

}  // namespace lib
