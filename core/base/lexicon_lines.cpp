// Splitting a lexicon text into numbered lines and keeping those that hold a word: the one
// reading of the lines that the import and the settings window's count of refused lines share.
#include "lexicon_lines.h"

#include "utf8.h"

namespace lexicon_lines {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::vector<Line> word_lines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t number = 0;
  for (std::size_t begin = 0; begin < text.size();) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(begin, end - begin);
    begin = end + 1;
    ++number;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    if (raw.starts_with(kByteOrderMark)) raw.remove_prefix(kByteOrderMark.size());
    const std::string_view content = utf8::trim(raw);
    if (content.empty() || content.front() == '#') continue;
    lines.push_back({number, content});
  }
  return lines;
}

}  // namespace lexicon_lines
