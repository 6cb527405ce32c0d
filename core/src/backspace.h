// What the Delete key does to a composition, decided from its text alone: nothing for an empty
// composition, cancel it when one character is left, else delete one character.
#pragma once

#include <cstdint>
#include <string_view>

namespace backspace {

// 0 for an empty text, 1 for exactly one character ("好" is one, not three bytes), 2 for more.
std::uint8_t backspace_decision(std::string_view text);

}  // namespace backspace
