// Any byte string as a lexicon text: import never crashes, and importing its export into an
// empty lexicon gives back only words it holds, with their readings, pinned at count 3.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lexicon.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  userdata::UserData user;
  const auto report =
      lexicon::import_lexicon(user, std::string_view(reinterpret_cast<const char*>(data), size));
  if (user.words.size() > report.imported) __builtin_trap();
  if (report.rejected > 0 && report.first_error.empty()) __builtin_trap();

  userdata::UserData back;
  lexicon::import_lexicon(back, lexicon::export_lexicon(user));
  for (const auto& [word, entry] : back.words) {
    const auto it = user.words.find(word);
    if (it == user.words.end() || it->second.readings != entry.readings || entry.count != 3 ||
        !entry.pinned) {
      __builtin_trap();
    }
  }
  return 0;
}
