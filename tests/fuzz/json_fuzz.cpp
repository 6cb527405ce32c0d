// Any byte string: the reader either gives a value or an error, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  json::Reader r(std::string_view(reinterpret_cast<const char*>(data), size));
  std::string out;
  if (r.read_compact(out) && r.finish()) {
    json::Reader again(out);
    std::string second;
    if (!again.read_compact(second) || second != out) __builtin_trap();
  }
  return 0;
}
