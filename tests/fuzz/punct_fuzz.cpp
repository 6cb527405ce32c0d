// Any byte string as committed text and as typed keys: the small text rules never crash, the
// Delete decision agrees with the character count, and the converter's history stays UTF-8.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "backspace.h"
#include "commit_run.h"
#include "punct.h"
#include "utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  commit_run::ends_phrase(text);
  punct::note_commit(text);
  const std::size_t chars = utf8::count(text);
  if (backspace::backspace_decision(text) != std::min<std::size_t>(chars, 2)) __builtin_trap();

  punct::PunctConverter converter;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto out = converter.convert(utf8::decode(text, pos));
    if (out && out->replace != 0 && out->replace != 2) __builtin_trap();
  }
  if (!utf8::is_valid(converter.history)) __builtin_trap();
  return 0;
}
