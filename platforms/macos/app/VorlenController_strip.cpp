// The strip's actions and the association suggestions: reading buttons for a single captured
// character and one automatic re-annotation for several, the replacement of the captured text
// in the document, the strip's context menu, and the words that commonly follow a commit,
// offered in the candidate window or, when it cannot show, on the strip.
#include <algorithm>

#include "VLCapturedText.h"
#include "VLTrace.h"
#include "VorlenCandWindow.h"
#include "VorlenController.h"
#include "VorlenPanelWindow.h"
#include "VorlenSettingsWindow.h"
#include "front_state.h"

namespace {

// Strip action keys: a reading button's key is this prefix followed by the reading, and a
// suggestion's key is kSuggestKey followed by the word. The single auto-correction button uses
// kAutoKey. handleStripAction dispatches on all three.
constexpr const char* kReadingKey = "reading:";
constexpr const char* kSuggestKey = "suggest:";
constexpr const char* kAutoKey = "auto";
constexpr const char* kAutoTitle = "自动纠音";
// At most this many suggestion words are appended to the strip's existing buttons.
constexpr std::size_t kStripSuggestionsMax = 3;
// Only this many trailing code points of the recent output are sent to the engine as suggestion
// context.
constexpr std::size_t kRecentContextMax = 8;

// Empty fields are kept, including a trailing one: "a\t\tb\t" splits into "a", "", "b", "". An
// empty text gives one empty part, never none.
std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t at = text.find(sep);
    parts.push_back(text.substr(0, at));
    if (at == text.npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// The code points of a UTF-16 text, a surrogate pair counting as one.
std::vector<std::u16string> codePoints(std::u16string_view text) {
  std::vector<std::u16string> cps;
  for (std::size_t i = 0; i < text.size();) {
    // An unpaired surrogate, or a high surrogate in the last position, is kept alone as a one-unit
    // code point.
    const bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() &&
                      text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
    const std::size_t len = pair ? 2 : 1;
    cps.emplace_back(text.substr(i, len));
    i += len;
  }
  return cps;
}

std::uint32_t scalarOf(std::u16string_view cp) {
  // Expects a non-empty piece as produced by codePoints. For example, the pair D840 DC00 gives
  // 0x10000 + (0x40 << 10) + 0 = 0x20000.
  if (cp.size() == 2) return 0x10000 + ((std::uint32_t(cp[0]) - 0xD800) << 10) + (cp[1] - 0xDC00);
  return cp[0];
}

const std::string& capturedText() {
  static const std::string kNone;
  // When nothing was captured this returns a static empty string, so callers only need to test
  // empty(). The reference follows lastCommitRaw, so callers that later replace the commit take a
  // copy.
  const auto& raw = front_state().captured.lastCommitRaw;
  return raw ? *raw : kNone;
}

}  // namespace

ImeHandle* VorlenController::menuHandle() const {
  auto active = front_state().active.lock();
  // Prefers the active session's engine, and falls back to this controller's own when no session
  // is alive or it has no engine.
  return active && active->ime() ? active->ime() : _ime.get();
}

void VorlenController::updateStripActions() {
  std::vector<VLStripAction> actions;
  const std::string& captured = capturedText();
  // Buttons appear only while nothing is being composed, something was captured and the engine
  // allows correction. Otherwise the empty list clears the strip.
  if (_ime && preedit().empty() && !captured.empty() && vorlen_ime_correct_allowed(_ime.get())) {
    const std::u16string units = plat::to_utf16(captured);
    const std::vector<std::uint32_t> codes = hanziCpsIn(units);
    // Two or more Han characters get the single auto-correction button, and exactly one gets a
    // button per reading.
    if (codes.size() >= 2) {
      actions.push_back({kAutoTitle, kAutoKey, false});
    } else if (codes.size() == 1) {
      const char* lines = vorlen_ime_menu_readings(menuHandle(), codes[0]);
      // The unit the captured character is drawn with: its reading's glyph is highlighted.
      const auto first = std::find_if(units.begin(), units.end(),
                                      [](char16_t u) { return VLIsPuaUnit(u) || VLIsHanUnit(u); });
      for (std::string_view line : split(lines ? lines : "", '\n')) {
        const auto fields = split(line, '\t');
        // A reading line has five tab-separated fields: the reading goes into the key, field 1 is
        // the title and field 2 is the glyph. Lines of another shape, or without a glyph, are
        // skipped.
        if (fields.size() != 5 || fields[2].empty()) continue;
        const std::u16string glyph = plat::to_utf16(fields[2]);
        // A button is marked when its glyph's first UTF-16 unit equals the first private-use or
        // Han unit of the captured text.
        actions.push_back({std::string(fields[1]), kReadingKey + std::string(fields[0]),
                           first != units.end() && glyph[0] == *first});
      }
      // A single reading offers no choice, so fewer than two buttons means none are shown.
      if (actions.size() < 2) actions.clear();
    }
  }
  VorlenPanelWindow::sharedPanel()->setStripActions(std::move(actions));
}

void VorlenController::handleStripAction(const std::string& key) {
  // Suggestion keys return before syncSelectionToStrip, which only the auto and reading keys go
  // through.
  if (key.starts_with(kSuggestKey)) {
    acceptSuggestion(key.substr(std::string_view(kSuggestKey).size()));
    return;
  }
  syncSelectionToStrip();
  if (key == kAutoKey) {
    autoCorrectStrip();
    return;
  }
  if (!key.starts_with(kReadingKey)) return;
  const std::string reading = key.substr(std::string_view(kReadingKey).size());
  const std::string captured = capturedText();
  const std::vector<std::uint32_t> codes = hanziCpsIn(plat::to_utf16(captured));
  // This re-checks that the captured text still holds exactly one Han character, because a reading
  // button only applies to one.
  if (reading.empty() || codes.size() != 1) return;
  const char* fixed =
      vorlen_ime_menu_fix(menuHandle(), captured.c_str(), codes[0], 0, reading.c_str());
  // A null or empty result from the engine leaves the document and the strip untouched.
  if (fixed && *fixed) replaceLastCommitWith(fixed);
}

void VorlenController::autoCorrectStrip() {
  const std::string captured = capturedText();
  if (captured.empty()) return;
  const char* result = vorlen_ime_menu_auto_correct(menuHandle(), captured.c_str());
  // As with a reading fix, a null or empty result changes nothing.
  if (result && *result) replaceLastCommitWith(result);
}

void VorlenController::replaceLastCommitWith(const std::string& text) {
  VLCapturedText& captured = front_state().captured;
  // Read before lastCommitRaw is overwritten below. Its UTF-16 length is the length of the range
  // that gets replaced.
  const std::u16string old = plat::to_utf16(capturedText());
  if (text.empty() || old.empty()) return;
  // A strip press with no session active would edit a document the user is not in.
  auto active = front_state().active.lock();
  if (!active) return;
  auto target = active->client.lock();
  // Without a live client, the stored commit and the strip still change, and the location stays
  // kNotFound.
  std::uint64_t location = plat::kNotFound;
  if (target) {
    // Replace only where the document still holds the captured text: the selection, else the
    // recorded location. Anywhere else (or a client that cannot be read) the text goes in at
    // the caret, so nothing the user wrote since is overwritten.
    const auto holdsCaptured = [&](std::uint64_t at) {
      const auto found = clientTextForRange(at, old.size(), *target);
      return found && *found == old;
    };
    plat::Range range;
    // A client that raises while reporting its selection falls through to the recorded location.
    try {
      if (target->responds_to(plat::ClientCall::SelectedRange)) {
        const plat::Range sel = target->selected_range();
        if (sel.found() && sel.length == old.size() && holdsCaptured(sel.location)) range = sel;
      }
    } catch (const plat::ClientRaised&) {
    }
    // For example, two captured units recorded at 10 that still read the same give the range {10,
    // 2}.
    if (!range.found() && captured.lastCommitLocation != plat::kNotFound &&
        holdsCaptured(captured.lastCommitLocation))
      range = {captured.lastCommitLocation, old.size()};
    // The new commit's location is the start of the replaced range, or VLCommitLocation's answer
    // when the text goes in at the caret.
    location = range.found() ? range.location : VLCommitLocation(target.get());
    auto attributed = attributedCommitText(text, target.get());
    // The plain UTF-16 text is used when attributedCommitText gives nothing. A range that was not
    // found inserts at the caret.
    VLInsertText(*target, attributed ? *attributed : plat::AttributedText{plat::to_utf16(text), {}},
                 range);
  }
  // The replacement becomes the captured text, so a further strip press corrects it in turn. The
  // strip text and its buttons are rebuilt to match.
  captured.lastCommitRaw = text;
  captured.lastCommitLocation = location;
  VorlenPanelWindow::sharedPanel()->setStripText(text);
  updateStripActions();
  VLArmPrivacyTimer();
}

void VorlenController::copyStrip() {
  const std::string& captured = capturedText();
  if (captured.empty()) return;
  plat::Pasteboard& pasteboard = plat::platform().pasteboard;
  // The pasteboard is cleared first so that the captured text is its only content.
  pasteboard.clear_contents();
  pasteboard.set_string(captured);
}

void VorlenController::popStripMenuAt(const plat::Event& event, plat::View&) {
  if (!_ime) return;
  syncSelectionToStrip();
  plat::Menu menu{{}, "Vorlen"};
  // The menu items capture weak references, so a click after the controller is gone does nothing.
  const auto self = shared_from_this();
  if (!capturedText().empty()) {
    menu.items.push_back({"复制文本", true, false, [weak = std::weak_ptr(self)] {
                            if (auto s = weak.lock()) s->copyStrip();
                          }});
    menu.items.push_back({});
  }
  menu.items.push_back({"设置…", true, false, [weak = std::weak_ptr(self)] {
                          if (auto s = weak.lock()) s->openSettings();
                        }});
  plat::platform().ui.pop_up_menu(menu, event.location);
}

void VorlenController::openSettings() {
  VorlenSettingsWindow::showSettings();
}

std::string VorlenController::tonelessPinyinForWord(const std::string& word) {
  if (!_ime) return "";
  std::string key;
  // Each code point contributes the reading whose fourth field is "1". Failing that, it
  // contributes the first reading from a line with at least five fields. Digits are dropped, so
  // "zhong1" and "guo2" give "zhongguo". Code points without readings add nothing.
  for (const std::u16string& cp : codePoints(plat::to_utf16(word))) {
    const char* lines = vorlen_ime_menu_readings(_ime.get(), scalarOf(cp));
    if (!lines || !*lines) continue;
    std::string_view reading, fallback;
    for (std::string_view line : split(lines, '\n')) {
      const auto fields = split(line, '\t');
      if (fields.size() >= 4 && fields[3] == "1") {
        reading = fields[0];
        break;
      }
      if (fields.size() >= 5 && fallback.empty()) fallback = fields[0];
    }
    if (reading.empty()) reading = fallback;
    for (char ch : reading)
      if (ch < '0' || ch > '9') key += ch;
  }
  return key;
}

std::string VorlenController::recentOutputText() {
  std::u16string all;
  for (const std::string& piece : front_state().captured.recentOutput) all += plat::to_utf16(piece);
  const std::vector<std::u16string> cps = codePoints(all);
  std::u16string tail;
  // Keeps the last kRecentContextMax whole code points, so a surrogate pair is never split. With
  // 11 code points, indexes 3 to 10 remain.
  for (std::size_t i = cps.size() > kRecentContextMax ? cps.size() - kRecentContextMax : 0;
       i < cps.size(); ++i)
    tail += cps[i];
  return plat::to_utf8(tail);
}

void VorlenController::showSuggestionsWithClient(plat::Client* client) {
  if (!_ime) return;
  const std::string previous = recentOutputText();
  std::vector<std::string> rows;
  if (!previous.empty()) {
    const char* lines = vorlen_ime_suggest(_ime.get(), previous.c_str());
    // Suggestion lines are kept in engine order, with empty lines and duplicates dropped.
    for (std::string_view line : split(lines ? lines : "", '\n'))
      if (!line.empty() && std::find(rows.begin(), rows.end(), line) == rows.end())
        rows.emplace_back(line);
  }
  // An empty context, or no lines at all, hides any suggestions that are showing.
  if (rows.empty()) {
    clearSuggestions();
    return;
  }
  _suggestRows = rows;
  _pageStart = 0;
  renderPanel(client);
  // When the candidate window shows the rows they stay there. Otherwise they are dropped from the
  // window state and offered as strip buttons instead.
  if (_candWin && _candWin->isPanelVisible()) return;
  _suggestRows.clear();
  showSuggestionsOnStrip(rows);
}

void VorlenController::showSuggestionsOnStrip(const std::vector<std::string>& rows) {
  auto panel = VorlenPanelWindow::sharedPanel();
  std::vector<VLStripAction> actions = panel->stripActions();
  std::size_t added = 0;
  for (const std::string& row : rows) {
    // Existing buttons are kept, and words already titled on the strip are skipped. If no word is
    // new, the strip is not touched.
    if (added == kStripSuggestionsMax) break;
    const bool present = std::any_of(actions.begin(), actions.end(),
                                     [&](const VLStripAction& a) { return a.title == row; });
    if (present) continue;
    actions.push_back({row, kSuggestKey + row, false});
    ++added;
  }
  if (added > 0) panel->setStripActions(std::move(actions));
}

void VorlenController::clearSuggestions() {
  _suggestRows.clear();
  _pageStart = 0;
  if (_candWin) _candWin->hideSoon();
}

void VorlenController::acceptSuggestion(const std::string& word) {
  auto target = client.lock();
  // Nothing happens without a word, an engine and a live client.
  if (word.empty() || !_ime || !target) return;
  // Recorded before the insertion, so that the captured text's location is where the word
  // goes, as for any commit; it starts a run of its own.
  front_state().captured.preeditSession += 1;
  recordCommit(word, target.get(), true);
  auto attributed = attributedCommitText(word, target.get());
  VLInsertText(*target, attributed ? *attributed : plat::AttributedText{plat::to_utf16(word), {}},
               plat::Range{});
  // The word is learned under its toneless pinyin key and the user data is saved. A word whose key
  // comes out empty is not learned.
  if (const std::string key = tonelessPinyinForWord(word); !key.empty()) {
    vorlen_ime_learn(_ime.get(), key.c_str(), word.c_str());
    persistUserData();
  }
  // Suggestions are refreshed for the context that now ends with the accepted word.
  showSuggestionsWithClient(target.get());
}
