// Any byte string as a font file: the name reader gives names or nothing, never reads outside
// the bytes (ASan), and what it gives is valid UTF-8 without white space at either end.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fontinfo.h"
#include "utf8.h"

namespace {

bool clean(std::string_view name) {
  return utf8::is_valid(name) && utf8::trim(name) == name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto info = fontinfo::read_font_info(std::string_view(reinterpret_cast<const char*>(data), size));
  if (info &&
      !(clean(info->family_name) && clean(info->version_string) && clean(info->postscript_name))) {
    __builtin_trap();
  }
  return 0;
}
