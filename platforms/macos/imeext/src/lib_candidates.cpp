// The candidate lines of the C interface.
#include "lib_candidates.h"

#include <optional>
#include <string_view>

#include "data.h"

namespace lib {

namespace {

// The host splits the list at LF and each line at its first TAB: a word "a\tb" must not grow a
// third field, nor a CR start a line of its own in a host that also splits there.
void append_flat(std::string& out, std::string_view text) {
  for (char c : text) out.push_back(c == '\t' || c == '\n' || c == '\r' ? ' ' : c);
}

void append_line(std::string& out, const ime::Ime& session, std::size_t i) {
  const ime::Candidate& candidate = session.candidates[i];
  // The row shows what committing it writes, glyph tags included.
  append_flat(out, session.row_preview(i));
  if (!candidate.note.empty()) {
    out += '(';
    append_flat(out, candidate.note);
    out += ')';
  }
  out += '\t';
  // A wubi86 hit of a pack word shows no badge: the pack was chosen for its pinyin.
  const bool pinyin = candidate.source == "py" || candidate.source == "ab";
  const auto pack = pinyin ? session.pinyin.pack_of(candidate.text) : std::nullopt;
  if (pack) {
    out += "py@";
    append_flat(out, data::pack_badge_label(*pack));
  } else {
    append_flat(out, candidate.source);
  }
}

}  // namespace

std::string candidate_lines(const ime::Ime& session) {
  std::string lines;
  for (std::size_t i = 0; i < session.candidates.size(); ++i) {
    if (i > 0) lines += '\n';
    append_line(lines, session, i);
  }
  return lines;
}

}  // namespace lib
