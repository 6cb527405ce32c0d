// Engine construction for the front end: the owning handle type, the bundle's dictionary files,
// an engine built on them, and the parser of the engine's candidate text. Every owner of an
// engine handle (the controllers, the update checker, the settings window) holds it here.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorlen_ime.h"

struct VorlenImeFree {
  void operator()(ImeHandle* handle) const { vorlen_ime_free(handle); }
};
using VorlenImePtr = std::unique_ptr<ImeHandle, VorlenImeFree>;

// The bundle's dictionary files in the order the engine takes them; none when one is missing.
std::optional<std::array<std::filesystem::path, 4>> VLDictionaryResources();
// An engine on those files with the enabled packs (none: no packs); null when it fails.
VorlenImePtr VLCreateEngine(const std::array<std::filesystem::path, 4>& paths,
                            const std::optional<std::string>& packs);

// Splits the engine's candidate text into display texts and their pack badges (empty for a
// candidate that is no pack word); lines without a display text are skipped.
void VLParseCandidateText(std::string_view text, std::vector<std::string>& list,
                          std::vector<std::string>& tags);
