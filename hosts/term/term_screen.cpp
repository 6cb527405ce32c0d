// The terminal host's screen and the batch mode's lines, both drawn from the session.
#include "term_screen.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "text.h"
#include "utf8.h"

namespace term {

namespace {

constexpr std::string_view kHelp =
    "Space/1-9 commit  +/- page  Up/Down select  Left/Right caret\r\n"
    "Return letters  Esc cancel  Ctrl-P scheme  Ctrl-T annotation  Ctrl-C quit";

constexpr std::size_t kShownText = 240;

std::string composition_with_caret(const TermSession& session) {
  std::string text = vorlen_ime_preedit(session.ime.get());
  const std::uint32_t caret = vorlen_ime_caret(session.ime.get());
  text.insert(std::min<std::size_t>(caret, text.size()), "|");
  return visible(text);
}

std::string row_text(const CandidateRow& row) {
  return visible(row.badge.empty() ? row.text : row.text + " [" + row.badge + "]");
}

// The committed characters from `first` on, a Return's line break written as `line_break`.
std::string shown_text(const TermSession& session, std::size_t first, std::string_view line_break) {
  std::string out;
  for (std::size_t i = first; i < session.text.size(); ++i) {
    out += session.text[i] == "\n" ? std::string(line_break) : visible(session.text[i]);
  }
  return out;
}

}  // namespace

std::string visible(std::string_view text) {
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    // Written again from the decoded character: a stray byte 0x9B, which a terminal reading
    // 8-bit controls takes for CSI, comes out as U+FFFD.
    const char32_t cp = utf8::decode(text, pos);
    if (!text::is_invisible_control(cp)) {
      utf8::append(out, cp);
      continue;
    }
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(cp));
    out += escape;
  }
  return out;
}

std::string committed_text(const TermSession& session) {
  return shown_text(session, 0, "\n");
}

std::string draw_screen(const TermSession& session) {
  ImeHandle* ime = session.ime.get();
  const std::string composition = vorlen_ime_preedit(ime);
  std::string out = "\x1b[H\x1b[2J\x1b[1mVorlen\x1b[0m  scheme: ";
  out += vorlen_ime_get_scheme(ime) == VORLEN_IME_SCHEME_WUBI86 ? "wubi86" : "pinyin";
  out += "  annotation: ";
  out += vorlen_ime_correct_allowed(ime) != 0 ? "on" : "off";
  out += "\r\nComposition: " + visible(composition) + "\r\n";
  const std::vector<CandidateRow> page = current_page(session);
  for (std::size_t i = 0; i < page.size(); ++i) {
    const bool selected = i == session.selected;
    out += selected ? "\x1b[7m" : "";
    out += " " + std::to_string(i + 1) + ". " + row_text(page[i]) + " ";
    out += selected ? "\x1b[0m\r\n" : "\r\n";
  }
  if (!page.empty()) {
    out += "\x1b[2mpage " + std::to_string(page_number(session)) + "/" +
           std::to_string(page_total(session)) + "\x1b[0m\r\n";
  }
  out += "\r\nText: ";
  // Only the end of a long text, so that the screen never scrolls the composition's row away.
  const std::size_t first = session.text.size() > kShownText ? session.text.size() - kShownText : 0;
  if (first > 0) out += "...";
  out += shown_text(session, first, "\r\n");
  // Saved cursor: the end of the text, where the cursor rests while nothing is composed.
  out +=
      "\x1b"
      "7\r\n\r\n";
  if (!session.message.empty()) out += visible(session.message) + "\r\n";
  out += "\x1b[2m" + std::string(kHelp) + "\x1b[0m";
  if (composition.empty())
    return out +
           "\x1b"
           "8";
  // The composition is ASCII letters on the second row, so its caret's byte offset is its column.
  return out + "\x1b[2;" + std::to_string(14 + vorlen_ime_caret(ime)) + "H";
}

std::string batch_lines(const TermSession& session, const Key& key) {
  std::string out = "key: " + visible(key_label(key)) + "\n";
  for (const std::string& commit : session.commits) out += "commit: " + visible(commit) + "\n";
  if (!session.message.empty()) out += "message: " + visible(session.message) + "\n";
  if (!is_composing(session)) return out;
  out += "composition: " + composition_with_caret(session) + "\n";
  const std::vector<CandidateRow> page = current_page(session);
  if (page.empty()) return out;
  out += "page " + std::to_string(page_number(session)) + "/" +
         std::to_string(page_total(session)) + ":";
  for (std::size_t i = 0; i < page.size(); ++i) {
    out += i == session.selected ? " *" : " ";
    out += std::to_string(i + 1) + "." + row_text(page[i]);
  }
  return out + "\n";
}

}  // namespace term
