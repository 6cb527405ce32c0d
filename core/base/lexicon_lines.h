// The lines of a user lexicon text that hold a word, as the engine's import reads them. The
// settings window counts them too (the import reports only the lines it took when some were
// taken), so both read the lines here and cannot come to disagree.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace lexicon_lines {

struct Line {
  std::size_t number = 0;    // from 1; empty and comment lines are numbered too
  std::string_view content;  // trimmed, without its line ending and its byte-order mark
};

// The lines of `text` (split at LF, a CR before the LF dropped) that are neither empty after
// trimming nor "#" comments, in order. A byte-order mark at the start of a line is dropped: an
// editor writes one at the start of each file, and files joined into one text carry theirs
// into the middle of it.
std::vector<Line> word_lines(std::string_view text);

}  // namespace lexicon_lines
