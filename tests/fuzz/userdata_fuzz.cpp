// Any byte string as a user data file: the reader gives a record or refuses, never crashes;
// a record it gives writes a text that reads back to the same record and the same bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "userdata.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto read =
      userdata::UserData::from_json(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!read) return 0;
  const std::string text = read->to_json();
  auto again = userdata::UserData::from_json(text);
  if (!again || !(*again == *read) || again->to_json() != text) __builtin_trap();
  return 0;
}
