// The batch key notation: characters as themselves, other keys named in angle brackets.
#include "term_keys.h"

#include <algorithm>
#include <array>
#include <utility>

#include "utf8.h"

namespace term {

namespace {

// Read both ways: parse_key_notation looks up a bracketed name here, key_label looks up a KeyName,
// and the error for an unknown name lists the spellings in this order; Text, Quit and <lt> have no
// entry.
constexpr std::array<std::pair<std::string_view, KeyName>, 12> kNamedKeys = {{
    {"space", KeyName::Space},
    {"ret", KeyName::Return},
    {"esc", KeyName::Escape},
    {"bs", KeyName::Backspace},
    {"left", KeyName::Left},
    {"right", KeyName::Right},
    {"up", KeyName::Up},
    {"down", KeyName::Down},
    {"home", KeyName::Home},
    {"end", KeyName::End},
    {"ctrl-p", KeyName::SwitchScheme},
    {"ctrl-t", KeyName::ToggleAnnotation},
}};

}  // namespace

Result<std::vector<Key>> parse_key_notation(std::string_view notation) {
  std::vector<Key> keys;
  for (std::size_t pos = 0; pos < notation.size();) {
    if (notation[pos] != '<') {
      // decode moves pos past one whole character; a plain space becomes the Space key, not Text.
      const char32_t cp = utf8::decode(notation, pos);
      if (cp == U' ') {
        keys.push_back({KeyName::Space, {}});
      } else {
        keys.push_back({KeyName::Text, utf8::encode(cp)});
      }
      continue;
    }
    // The name runs from just after "<" to the first ">": in "ni<bs>", pos 2 gives close 5, name
    // "bs", and the scan resumes at 6.
    const std::size_t close = notation.find('>', pos);
    if (close == std::string_view::npos) {
      // Positions are 1-based and count bytes.
      return Error{"unclosed \"<\" at position " + std::to_string(pos + 1) +
                   " (write <lt> for the character itself)"};
    }
    const std::string_view name = notation.substr(pos + 1, close - pos - 1);
    const auto named = std::find_if(kNamedKeys.begin(), kNamedKeys.end(),
                                    [&](const auto& entry) { return entry.first == name; });
    // "lt" is checked apart from the table; an empty "<>" falls through to the unknown-key error.
    if (name == "lt") {
      keys.push_back({KeyName::Text, "<"});
    } else if (named != kNamedKeys.end()) {
      keys.push_back({named->second, {}});
    } else {
      std::string known;
      for (const auto& entry : kNamedKeys) known += " <" + std::string(entry.first) + ">";
      return Error{"unknown key <" + std::string(name) + "> at position " +
                   std::to_string(pos + 1) + "; known:" + known + " <lt>"};
    }
    pos = close + 1;
  }
  return keys;
}

std::string key_label(const Key& key) {
  // "<" is spelled back as "<lt>", so a label can be parsed again.
  if (key.name == KeyName::Text) return key.text == "<" ? "<lt>" : key.text;
  if (key.name == KeyName::Quit) return "<quit>";
  for (const auto& [spelling, name] : kNamedKeys) {
    if (name == key.name) return "<" + std::string(spelling) + ">";
  }
  return "<?>";
}

}  // namespace term
