// What each key does in the terminal host, over the engine's exported functions: letters compose,
// Space and digits commit, "+"/"=" and "-"/"_" turn the page, the arrows move the selection and
// the caret, Return commits the letters, Escape cancels, Backspace deletes; Ctrl-P switches the
// scheme and Ctrl-T turns annotation on or off.
#include "term_session.h"

#include <algorithm>

#include "term_userdata.h"
#include "utf8.h"

namespace term {

namespace {

// The private-use code points that annotation writes for a character with another reading.
constexpr char32_t kFirstGlyph = 0xE000;
constexpr char32_t kLastGlyph = 0xF8FF;

bool is_glyph(char32_t cp) {
  return cp >= kFirstGlyph && cp <= kLastGlyph;
}

bool is_ascii_letter(std::string_view text) {
  return text.size() == 1 &&
         ((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z'));
}

std::size_t last_page_start(const TermSession& session) {
  const std::size_t n = session.candidates.size();
  return n == 0 ? 0 : (n - 1) / kPageSize * kPageSize;
}

std::size_t page_length(const TermSession& session) {
  const std::size_t n = session.candidates.size();
  return session.page_start >= n ? 0 : std::min(kPageSize, n - session.page_start);
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t end = text.find(separator);
    parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return parts;
    text.remove_prefix(end + 1);
  }
}

// The tone-marked reading whose glyph is `glyph`, from reading lines "digits TAB marked TAB glyph
// TAB default TAB code point"; empty when no line has that glyph.
std::string reading_of_glyph(std::string_view lines, std::string_view glyph) {
  if (lines.empty()) return {};
  for (std::string_view line : split(lines, '\n')) {
    const std::vector<std::string_view> fields = split(line, '\t');
    if (fields.size() >= 3 && fields[2] == glyph) return std::string(fields[1]);
  }
  return {};
}

std::vector<std::string> characters(std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    utf8::decode(text, pos);
    out.emplace_back(text.substr(start, pos - start));
  }
  return out;
}

void move_page(TermSession& session, bool forward) {
  const std::size_t last = last_page_start(session);
  if (forward && session.page_start < last) {
    session.page_start = std::min(session.page_start + kPageSize, last);
  } else if (!forward && session.page_start > 0) {
    session.page_start -= std::min(session.page_start, kPageSize);
  } else {
    return;
  }
  session.selected = 0;
}

// Moves the selection one row, onto the next or previous page at a page's edge; no wrap at the
// ends of the list.
void move_selection(TermSession& session, bool down) {
  if (page_length(session) == 0) return;
  if (down && session.selected + 1 < page_length(session)) {
    ++session.selected;
  } else if (!down && session.selected > 0) {
    --session.selected;
  } else if (down && session.page_start < last_page_start(session)) {
    session.page_start += kPageSize;
    session.selected = 0;
  } else if (!down && session.page_start > 0) {
    session.page_start -= kPageSize;
    session.selected = page_length(session) - 1;
  }
}

std::int32_t selected_index(const TermSession& session) {
  return static_cast<std::int32_t>(session.page_start + session.selected);
}

std::function<std::string(std::uint32_t)> engine_readings(ImeHandle* ime) {
  return [ime](std::uint32_t cp) { return std::string(vorlen_ime_menu_readings(ime, cp)); };
}

bool has_glyph(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (is_glyph(utf8::decode(text, pos))) return true;
  }
  return false;
}

// Rows drawn with annotation hold glyphs too; the rows read with it off hold their characters.
void spell_out_row_glyphs(TermSession& session) {
  ImeHandle* ime = session.ime.get();
  const auto has_glyph_row = [](const CandidateRow& row) { return has_glyph(row.text); };
  if (vorlen_ime_correct_allowed(ime) == 0 ||
      std::none_of(session.candidates.begin(), session.candidates.end(), has_glyph_row)) {
    return;
  }
  vorlen_ime_set_correct_for_session(ime, 0);
  const std::vector<CandidateRow> plain = parse_candidate_lines(vorlen_ime_candidates(ime));
  vorlen_ime_set_correct_for_session(ime, 1);
  if (plain.size() != session.candidates.size()) return;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    session.candidates[i].text =
        joined(shown_characters(session.candidates[i].text, plain[i].text, engine_readings(ime)));
  }
}

// Commits the candidate at `index` of the whole list (negative: the typed letters).
void commit(TermSession& session, std::int32_t index) {
  ImeHandle* ime = session.ime.get();
  // With annotation on, the commit holds glyphs; the same commit without annotation holds their
  // base characters at the same places ("银行\uE3A1长" and "银行行长").
  const bool annotating = vorlen_ime_correct_allowed(ime) != 0;
  std::string plain;
  if (annotating) {
    vorlen_ime_set_correct_for_session(ime, 0);
    plain = vorlen_ime_commit_preview(ime, index);
    vorlen_ime_set_correct_for_session(ime, 1);
  }
  const std::string committed = vorlen_ime_commit(ime, index);
  if (!annotating) plain = committed;
  const std::vector<std::string> shown = shown_characters(committed, plain, engine_readings(ime));
  session.text.insert(session.text.end(), shown.begin(), shown.end());
  session.commits.push_back(joined(shown));
  save_user_data(session);
  refresh(session);
}

void insert_text(TermSession& session, std::string text) {
  session.text.push_back(std::move(text));
}

void switch_scheme(TermSession& session) {
  ImeHandle* ime = session.ime.get();
  if (vorlen_ime_scheme_locked(ime) != 0) {
    session.message = "the scheme is locked by the user data settings";
    return;
  }
  const std::uint32_t count = std::max<std::uint32_t>(vorlen_ime_scheme_count(), 1);
  vorlen_ime_set_scheme(ime, static_cast<std::uint8_t>((vorlen_ime_get_scheme(ime) + 1) % count));
  session.message =
      vorlen_ime_get_scheme(ime) == VORLEN_IME_SCHEME_WUBI86 ? "scheme: wubi86" : "scheme: pinyin";
  save_user_data(session);
  refresh(session);
}

void toggle_annotation(TermSession& session) {
  ImeHandle* ime = session.ime.get();
  const bool on = vorlen_ime_correct_allowed(ime) == 0;
  vorlen_ime_set_correct(ime, on ? 1 : 0);
  session.message = on ? "annotation: on" : "annotation: off";
  save_user_data(session);
  refresh(session);
}

void backspace(TermSession& session) {
  ImeHandle* ime = session.ime.get();
  switch (vorlen_ime_backspace_decision(ime)) {
    case 0:
      if (!session.text.empty()) session.text.pop_back();
      return;
    case 1:
      vorlen_ime_cancel(ime);
      break;
    default:
      vorlen_ime_backspace(ime);
  }
  refresh(session);
}

// A character typed while composing: letters extend the composition, the page keys turn the
// page, a digit commits that row of the page; anything else commits the selected candidate and
// then goes into the text.
void composing_text(TermSession& session, const std::string& text) {
  ImeHandle* ime = session.ime.get();
  if (is_ascii_letter(text)) {
    vorlen_ime_key(ime, text.c_str());
    refresh(session);
  } else if (text == "+" || text == "=") {
    move_page(session, true);
  } else if (text == "-" || text == "_") {
    move_page(session, false);
  } else if (text.size() == 1 && text[0] >= '1' && text[0] <= '9') {
    const std::size_t index = session.page_start + static_cast<std::size_t>(text[0] - '1');
    if (index < session.candidates.size()) commit(session, static_cast<std::int32_t>(index));
  } else {
    commit(session, selected_index(session));
    insert_text(session, text);
  }
}

void composing_key(TermSession& session, const Key& key) {
  ImeHandle* ime = session.ime.get();
  switch (key.name) {
    case KeyName::Text:
      composing_text(session, key.text);
      break;
    case KeyName::Space:
      commit(session, selected_index(session));
      break;
    case KeyName::Return:
      commit(session, -1);
      break;
    case KeyName::Escape:
      vorlen_ime_cancel(ime);
      refresh(session);
      break;
    case KeyName::Backspace:
      backspace(session);
      break;
    case KeyName::Left:
      if (vorlen_ime_caret_left(ime) != 0) refresh(session);
      break;
    case KeyName::Right:
      if (vorlen_ime_caret_right(ime) != 0) refresh(session);
      break;
    case KeyName::Home:
      vorlen_ime_caret_home(ime);
      refresh(session);
      break;
    case KeyName::End:
      vorlen_ime_caret_end(ime);
      refresh(session);
      break;
    case KeyName::Up:
    case KeyName::Down:
      move_selection(session, key.name == KeyName::Down);
      break;
    default:
      break;
  }
}

// Without a composition only lower-case letters start one ("A" goes into the text as it is).
void idle_key(TermSession& session, const Key& key) {
  switch (key.name) {
    case KeyName::Text:
      if (is_ascii_letter(key.text) && key.text[0] >= 'a') {
        vorlen_ime_key(session.ime.get(), key.text.c_str());
        refresh(session);
      } else {
        insert_text(session, key.text);
      }
      break;
    case KeyName::Space:
      insert_text(session, " ");
      break;
    case KeyName::Return:
      insert_text(session, "\n");
      break;
    case KeyName::Backspace:
      backspace(session);
      break;
    default:
      break;
  }
}

}  // namespace

bool is_composing(const TermSession& session) {
  return vorlen_ime_preedit(session.ime.get())[0] != '\0';
}

bool apply_key(TermSession& session, const Key& key) {
  session.message.clear();
  if (key.name == KeyName::Quit) return false;
  // Before the engine sees the key: a load replaces the handle's user data, so it must never come
  // between a commit and its save.
  take_user_file_again(session);
  switch (key.name) {
    case KeyName::SwitchScheme:
      switch_scheme(session);
      return true;
    case KeyName::ToggleAnnotation:
      toggle_annotation(session);
      return true;
    default:
      break;
  }
  if (is_composing(session)) {
    composing_key(session, key);
  } else {
    idle_key(session, key);
  }
  return true;
}

void refresh(TermSession& session) {
  session.candidates = parse_candidate_lines(vorlen_ime_candidates(session.ime.get()));
  spell_out_row_glyphs(session);
  session.page_start = 0;
  session.selected = 0;
}

void read_rows_again(TermSession& session) {
  const std::size_t page_start = session.page_start;
  const std::size_t selected = session.selected;
  refresh(session);
  if (page_start >= session.candidates.size()) return;
  session.page_start = page_start;
  session.selected = std::min(selected, page_length(session) - 1);
}

std::vector<CandidateRow> current_page(const TermSession& session) {
  const auto first = session.candidates.begin() + static_cast<std::ptrdiff_t>(session.page_start);
  return {first, first + static_cast<std::ptrdiff_t>(page_length(session))};
}

std::size_t page_number(const TermSession& session) {
  return session.candidates.empty() ? 0 : session.page_start / kPageSize + 1;
}

std::size_t page_total(const TermSession& session) {
  return (session.candidates.size() + kPageSize - 1) / kPageSize;
}

std::vector<CandidateRow> parse_candidate_lines(std::string_view lines) {
  std::vector<CandidateRow> rows;
  if (lines.empty()) return rows;
  for (std::string_view line : split(lines, '\n')) {
    const std::size_t tab = line.find('\t');
    const std::string_view text = line.substr(0, tab);
    if (text.empty()) continue;
    std::string_view badge;
    if (tab != std::string_view::npos) {
      const std::string_view tag = line.substr(tab + 1);
      const std::size_t at = tag.find('@');
      if (at != std::string_view::npos) badge = tag.substr(at + 1);
    }
    rows.push_back({std::string(text), std::string(badge)});
  }
  return rows;
}

std::vector<std::string> shown_characters(
    std::string_view committed, std::string_view plain,
    const std::function<std::string(std::uint32_t)>& reading_lines) {
  std::vector<std::string> shown = characters(committed);
  const std::vector<std::string> bases = characters(plain);
  // A commit whose plain form has another length cannot be matched place by place.
  if (bases.size() != shown.size()) return shown;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    std::size_t pos = 0;
    if (!is_glyph(utf8::decode(shown[i], pos))) continue;
    pos = 0;
    const char32_t base = utf8::decode(bases[i], pos);
    const std::string reading = reading_of_glyph(reading_lines(base), shown[i]);
    if (!reading.empty()) shown[i] = bases[i] + "(" + reading + ")";
  }
  return shown;
}

std::string joined(const std::vector<std::string>& characters) {
  std::string text;
  for (const std::string& character : characters) text += character;
  return text;
}

void save_user_data(TermSession& session) {
  if (session.user_folder.empty()) return;
  // Another host may share the folder: the merging save keeps the words it saved meanwhile.
  const std::int32_t saved =
      vorlen_ime_save_user_merged(session.ime.get(), session.user_folder.c_str());
  session.unsaved = saved < 0;
  const std::string failure = "could not save the user data in " + session.user_folder;
  if (session.unsaved) {
    session.message = failure;
  } else if (session.message == failure) {
    // Told by an earlier try: the retry while the host waits for a key went through.
    session.message.clear();
  }
  // Stamped after the rename: a save of another process in between passes for this one's. The
  // handle then goes on without what that save wrote until the file changes again, and its own
  // next save, merging onto a file that descends from this one, keeps it.
  if (saved > 0) session.user_file = file_stamp::metadata_of(user_file_path(session.user_folder));
}

std::string save_before_quitting(TermSession& session) {
  if (!session.unsaved) return {};
  save_user_data(session);
  if (!session.unsaved) return {};
  return "could not save the user data in " + session.user_folder +
         " at quitting either: what was learned since the last save is lost";
}

}  // namespace term
