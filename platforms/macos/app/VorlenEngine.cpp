// Engine construction from the bundle's resources, and the candidate text's lines:
// "<display>\t<source tag>", where a pack word's tag is "py@<pack badge>".
#include "VorlenEngine.h"

#include "platform.h"

namespace fs = std::filesystem;

std::optional<std::array<fs::path, 4>> VLDictionaryResources() {
  const plat::Bundle& bundle = plat::platform().bundle;
  std::array<fs::path, 4> paths;
  // The four JSON resources, in the order VLCreateEngine passes them to the engine. The first
  // missing one makes the result empty.
  const char* names[] = {"index", "phrases", "words", "wubi86_min"};
  for (std::size_t i = 0; i < paths.size(); ++i) {
    auto path = bundle.path_for_resource(names[i], "json");
    if (!path) return std::nullopt;
    paths[i] = std::move(*path);
  }
  return paths;
}

VorlenImePtr VLCreateEngine(const std::array<fs::path, 4>& paths,
                            const std::optional<std::string>& packs) {
  // Null is passed for the packs when none are given.
  return VorlenImePtr(vorlen_ime_create(paths[0].c_str(), paths[1].c_str(), paths[2].c_str(),
                                        paths[3].c_str(), packs ? packs->c_str() : nullptr));
}

void VLParseCandidateText(std::string_view text, std::vector<std::string>& list,
                          std::vector<std::string>& tags) {
  list.clear();
  tags.clear();
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    const std::string_view line = text.substr(0, lf);
    // The last line needs no trailing newline, and a trailing newline adds no empty entry.
    text = lf == text.npos ? std::string_view() : text.substr(lf + 1);
    const std::size_t tab = line.find('\t');
    const std::string_view display = line.substr(0, tab);
    // A line is skipped before anything is appended, so list and tags always stay the same length.
    if (display.empty()) continue;
    std::string_view tag;
    if (tab != line.npos) {
      const std::string_view rest = line.substr(tab + 1);
      const std::size_t at = rest.find('@');
      // The tag is the text after the first '@' following the tab: "X\tpy@B" gives "B". A source
      // without '@' gives an empty tag.
      if (at != rest.npos) tag = rest.substr(at + 1);
    }
    list.emplace_back(display);
    tags.emplace_back(tag);
  }
}
