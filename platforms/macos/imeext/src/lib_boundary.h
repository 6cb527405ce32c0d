// What every exported function shares at the C boundary: reading a text argument, the slot that
// hands a result text back through a C pointer, one-byte booleans, and the catch that keeps a C++
// exception from unwinding into the host.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace lib {

// Returned where there is no result text: a static empty C string, never NULL.
inline constexpr const char* EMPTY = "";

// The text of a C argument, each invalid byte sequence read as U+FFFD; none for NULL. Always a
// copy, taken before anything is written: a host may pass back a pointer into the very slot
// that the call is about to replace (vorlen_ime_menu_fix over the text of an earlier menu_fix).
std::optional<std::string> read_text(const char* text);

// A text argument where NULL counts as the empty text.
inline std::string read_text_or_empty(const char* text) {
  return read_text(text).value_or(std::string());
}

// The texts joined by one separator, none after the last: lists cross the interface as lines.
inline std::string join(const std::vector<std::string>& texts, char separator) {
  std::string joined;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) joined += separator;
    joined += texts[i];
  }
  return joined;
}

// One-byte booleans: any non-zero byte is true; results are exactly 0 or 1.
inline bool from_c_bool(std::uint8_t value) {
  return value != 0;
}
inline std::uint8_t to_c_bool(bool value) {
  return value ? 1 : 0;
}

// An owned result text. `put` stores the new text and returns the pointer handed to the host,
// valid until the next `put` on this slot or the slot's end. A NUL inside the text becomes U+FFFD
// so that the whole text survives as a C string ("a\0b" comes back as "a\uFFFDb", not "a").
struct TextSlot {
  std::string text;

  const char* put(std::string value);
};

// Runs the body of an exported function. Nothing may unwind into C: an exception here can only
// be an internal failure such as exhausted memory, which ends the process at once rather than
// leaving a half-changed handle behind.
template <class Body>
auto guarded(Body&& body) noexcept -> decltype(body()) {
  try {
    return body();
  } catch (...) {
    std::abort();
  }
}

}  // namespace lib
