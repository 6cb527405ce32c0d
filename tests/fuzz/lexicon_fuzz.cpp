// Any byte string as a lexicon text: import never crashes, takes no word over the length bound
// and no word or reading that holds a control or a format character, and importing its export
// into an empty lexicon gives back only words it holds, with their readings, pinned at count 3.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lexicon.h"
#include "text.h"
#include "utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  userdata::UserData user;
  const auto report =
      lexicon::import_lexicon(user, std::string_view(reinterpret_cast<const char*>(data), size));
  if (user.words.size() > report.imported) __builtin_trap();
  if (report.rejected > 0 && report.first_error.empty()) __builtin_trap();
  for (const auto& [word, entry] : user.words) {
    if (utf8::count(word) > lexicon::kMaxWordChars || text::holds_hidden_character(word) ||
        std::any_of(entry.readings.begin(), entry.readings.end(), text::holds_hidden_character)) {
      __builtin_trap();
    }
  }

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
