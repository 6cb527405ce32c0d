// The engine's version text, reading the published version out of a version service reply,
// and comparing two version texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace version {

// The engine's own version; the front end's bundle version is the same build constant.
std::string_view ime_version();

// The text after the last `"version":"` in the body up to the next double quote, as it stands
// (no unescaping, no trimming; it may be empty). None without the marker or the closing quote.
std::optional<std::string> published_version(std::string_view body);

// Whether `a` is newer than `b`: dot-separated numbers compared position by position, a
// missing position or a piece that is not a 32-bit decimal number counting as 0.
bool is_newer(std::string_view a, std::string_view b);

}  // namespace version
