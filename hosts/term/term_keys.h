// The keys of the terminal host as a person presses them, and the notation that spells a key
// sequence in one argument for the batch mode: every character stands for itself (a space is the
// Space key) and the other keys are named in angle brackets, e.g. "nihao<space>" or "ni<bs><esc>".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace term {

enum class KeyName {
  Text,  // a printable character, in Key::text
  Space,
  Return,
  Escape,
  Backspace,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  SwitchScheme,      // Ctrl-P
  ToggleAnnotation,  // Ctrl-T
  Quit,              // Ctrl-C or Ctrl-D; only at the terminal
};

struct Key {
  KeyName name = KeyName::Text;
  std::string text;  // one UTF-8 character for KeyName::Text, else empty
};

// The keys spelled by a notation text. Names: <space> <ret> <esc> <bs> <left> <right> <up> <down>
// <home> <end> <ctrl-p> <ctrl-t>, and <lt> for the character "<". An unknown or unclosed name
// fails with its position.
Result<std::vector<Key>> parse_key_notation(std::string_view notation);

// The key as the notation spells it ("n", "<space>"); Quit, which has no spelling, is "<quit>".
std::string key_label(const Key& key);

}  // namespace term
