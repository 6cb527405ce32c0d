// The controller's key handling: secure input, the shortcuts, the keys of each input mode and
// composition state, converted punctuation and full-width characters, the whole-sentence key,
// the toggles (also run by the status panel's buttons) and the Shift taps that switch between
// Chinese and English.
#include <cctype>

#include "VLCapturedText.h"
#include "VLKeyState.h"
#include "VLState.h"
#include "VLTrace.h"
#include "VorlenCandWindow.h"
#include "VorlenController.h"
#include "VorlenPanelWindow.h"
#include "front_state.h"

namespace {

namespace kc = plat::keycode;

// Key codes compared with event.key_code for the Control shortcuts in handleEvent.
constexpr std::uint16_t kKeyP = 35;
constexpr std::uint16_t kKeyPeriod = 47;
// Any of these bits makes a key a shortcut. Shift is left out so that shifted letters and
// punctuation still count as typing.
constexpr std::uint64_t kShortcutMask =
    plat::modifier::kControl | plat::modifier::kOption | plat::modifier::kCommand;
// A Shift press released within this many seconds counts as a tap that switches mode.
constexpr double kShiftTapMaxSecs = 0.6;
// How long after its last key a controller still counts as "fresh" for Shift routing.
constexpr double kFreshKeySecs = 10;
// Mouse events matching this mask cancel a pending Shift tap and reset the punctuation converter.
constexpr plat::EventMask kMouseActivityMask = 0x240004A;

// Wall-clock seconds, used only for differences in Shift timing and key freshness.
double now() {
  return plat::platform().main.wall_seconds();
}

// ASCII letters only. Any other character counts as "other".
bool isLetter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

// The keys the handling names; only their codes go into the trace, as the code of a letter
// key tells what was typed.
bool isNamedKey(std::uint16_t code) {
  switch (code) {
    case kKeyP:
    case kc::kReturn:
    case kKeyPeriod:
    case kc::kSpace:
    case kc::kDelete:
    case kc::kEscape:
    case kc::kShift:
    case kc::kRightShift:
    case kc::kKeypadEnter:
    case kc::kHome:
    case kc::kEnd:
    case kc::kLeftArrow:
    case kc::kRightArrow:
    case kc::kDownArrow:
    case kc::kUpArrow:
      return true;
    default:
      return false;
  }
}

// How a key appears in the trace: "kc=36" for the keys above, "class=letter", "class=digit"
// or "class=other" for any other.
std::string keyLabel(std::uint16_t code, char16_t c) {
  if (isNamedKey(code)) return plat::format("kc=%d", code);
  return isLetter(c) ? "class=letter" : isDigit(c) ? "class=digit" : "class=other";
}

// Only ASCII letters reach this (it is called after an isLetter check), so lowercasing each byte
// of the UTF-8 text is enough.
std::string lowerAscii(std::u16string_view chars) {
  std::string out = plat::to_utf8(chars);
  for (char& ch : out) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

// The controller a Shift event concerns: the active one, else the one that saw a key in the
// last 10 s, else the one activated last.
struct ShiftTarget {
  std::shared_ptr<VorlenController> active, fresh, last;
  std::shared_ptr<VorlenController> chosen() const {
    return active ? active : fresh ? fresh : last;
  }
};

ShiftTarget shiftTarget() {
  FrontState& state = front_state();
  ShiftTarget t{state.active.lock(), state.keys.lastKeyController.lock(), state.last_active.lock()};
  // A stale key no longer makes its controller fresh. With lastKeyAt 100 and now 111, the
  // difference of 11 s is over the limit, so fresh is dropped.
  if (t.fresh && now() - state.keys.lastKeyAt > kFreshKeySecs) t.fresh.reset();
  return t;
}

}  // namespace

// Resets the converter and forgets the text it wrote, so a later conversion cannot replace
// anything written earlier.
void VLResetPunctuation() {
  vorlen_punct_reset();
  front_state().keys.punctWritten.clear();
}

// Each handler is registered as both a global and a local monitor. The local ones hand the event
// back unchanged, so it is still delivered normally.
void VLInstallShiftMonitors() {
  plat::EventMonitors& monitors = plat::platform().monitors;
  const plat::EventMask flags = plat::mask_of(plat::EventType::FlagsChanged);
  monitors.add_global(flags, VLShiftMonitorHandler);
  monitors.add_local(flags, [](const plat::Event& e) {
    VLShiftMonitorHandler(e);
    return std::optional<plat::Event>(e);
  });
  monitors.add_global(kMouseActivityMask, [](const plat::Event&) { VLShiftMouseHandler(); });
  monitors.add_local(kMouseActivityMask, [](const plat::Event& e) {
    VLShiftMouseHandler();
    return std::optional<plat::Event>(e);
  });
}

// The label serves only the trace. The event goes to whichever controller chosen() picks, if any.
void VLShiftMonitorHandler(const plat::Event& event) {
  const ShiftTarget t = shiftTarget();
  const auto target = t.chosen();
  const char* label = t.active ? "active" : t.fresh ? "fresh" : t.last ? "last" : "nobody";
  VLTrace("shift route: active=%d fresh=%d last=%d -> %@", t.active ? 1 : 0, t.fresh ? 1 : 0,
          t.last ? 1 : 0, label);
  if (target) target->shiftFlagsChanged(event);
}

void VLShiftMouseHandler() {
  // A click may have moved the caret: the converter must not take back what is before it now.
  VLResetPunctuation();
  if (const auto target = shiftTarget().chosen()) target->shiftMouseActivity();
}

// Returns true when the key is consumed. While secure input is on, every event passes through.
// Only the first such event cancels the composition, hides the panel and resets punctuation, and
// the panel comes back once secure input ends.
bool VorlenController::handleEvent(const plat::Event& event, plat::Client& client) {
  ImeHandle* ime = _ime.get();
  if (!ime) return false;
  VLKeyState& keys = front_state().keys;
  auto panel = VorlenPanelWindow::sharedPanel();
  if (plat::platform().input_sources.secure_event_input) {
    if (!keys.secureInput) {
      keys.secureInput = true;
      vorlen_ime_cancel(ime);
      refreshWithClient(&client);
      panel->hidePanel();
      VLResetPunctuation();
      VLTrace("secure input: pass-through engaged, composition discarded");
    }
    return false;
  }
  if (keys.secureInput) {
    keys.secureInput = false;
    VLTrace("secure input: pass-through released, float panel restored");
    panel->showPanel();
  }
  noteInput();
  if (event.type == plat::EventType::FlagsChanged) {
    shiftFlagsChanged(event);
    return false;
  }
  if (event.type != plat::EventType::KeyDown) return false;

  // Recorded here so that later Shift events can be routed to this controller as the fresh one.
  keys.lastKeyController = weak_from_this();
  keys.lastKeyAt = now();
  syncSelectionToStrip();
  const std::uint64_t flags = event.modifier_flags;
  const std::uint16_t code = event.key_code;
  const bool composing = !preedit().empty();

  // A pending composition is inserted as its typed letters, and then a tap is armed. false lets
  // the Shift itself through.
  if (code == kc::kShift || code == kc::kRightShift) {
    if (composing) commitIndex(-1, &client);
    armShiftTapWithClient(this->client.lock());
    return false;
  }
  // Any other key cancels a pending tap, so Shift held with a letter never switches mode.
  cancelShiftTap();
  const bool control = flags & plat::modifier::kControl;
  const bool shift = flags & plat::modifier::kShift;
  const bool shortcut = flags & kShortcutMask;
  if (control && code == kKeyP) {
    toggleSchemeWithClient(&client);
    return true;
  }
  if (control && code == kKeyPeriod) {
    toggleCnPunct();
    return true;
  }
  // Shift+Space needs the shortcut bits clear. Control+Shift+Space fails that test and reaches the
  // sentence key below.
  if (shift && !shortcut && code == kc::kSpace) {
    toggleFullWidth();
    return true;
  }
  // With no composition this returns false and the key goes on to the client.
  if (control && shift && code == kc::kSpace) return composing && handleSentenceKey(&client);
  if (handleArrowKey(code, &client)) return true;
  if (event.characters.empty()) {
    VLTrace("key %@ mods=%lu chars=<empty> suggest=%lu", keyLabel(code, 0), flags,
            _suggestRows.size());
    return false;
  }

  const char16_t c = event.characters[0];
  VLTrace("key %@ mods=%lu mode=%d punct=%d full=%d pre=%lu suggest=%lu candVis=%d panelVis=%d",
          keyLabel(code, c), flags, VLStateInputMode(), VLStateCnPunct() ? 1 : 0,
          VLStateFullWidth() ? 1 : 0, preedit().size(), _suggestRows.size(),
          _candWin && _candWin->isPanelVisible() ? 1 : 0, panel->isPanelVisible() ? 1 : 0);
  const bool digit19 = c >= u'1' && c <= u'9';
  // Only Space and digits 1 to 9 can pick a suggestion. Any other key drops the suggestions before
  // it is handled.
  if (!_suggestRows.empty() && code != kc::kSpace && !digit19) clearSuggestions();

  const int mode = VLStateInputMode();
  if (mode == VORLEN_IME_MODE_TONE_PINYIN)
    return handlePinyinModeKey(c, code, isLetter(c), shortcut, &client);
  if (mode == VORLEN_IME_MODE_ENGLISH) {
    if (shortcut) return false;
    // In English mode, pending letters are inserted as typed before the key itself is handled.
    if (composing) {
      commitRawOnModeSwitch(&client);
      refreshWithClient(&client);
    }
    return insertConverted(c, &client);
  }
  if (composing) return handleComposingKey(event, c, shortcut, &client);

  if (!_suggestRows.empty()) {
    std::int64_t index = -1;
    // Picks a suggestion on the current page: with _pageStart 0, the key '3' gives index 2. An
    // index out of range clears the suggestions and the key is handled normally.
    if (digit19) index = _pageStart + (c - u'1');
    if (code == kc::kSpace) index = selectedIndex();
    if (index >= 0 && index < std::int64_t(_suggestRows.size())) {
      acceptSuggestion(std::string(_suggestRows[std::size_t(index)]));
      return true;
    }
    clearSuggestions();
  }
  if (shortcut) return false;
  // Only lowercase letters start a composition; uppercase goes to insertConverted.
  // noteCompositionStart must run before the engine gets the key, since it tests for an empty
  // preedit.
  if (c >= u'a' && c <= u'z') {
    noteCompositionStart();
    vorlen_ime_key(ime, plat::to_utf8(event.characters).c_str());
    refreshWithClient(&client);
    return true;
  }
  return insertConverted(c, &client);
}

// A shortcut cancels the composition and passes the key on. Return commits the typed letters,
// Space commits the highlighted candidate, and letters extend the composition in lowercase. Any
// key not handled here commits the highlighted candidate and is then inserted converted.
bool VorlenController::handleComposingKey(const plat::Event& event, char16_t c, bool shortcut,
                                          plat::Client* client) {
  ImeHandle* ime = _ime.get();
  const std::uint16_t code = event.key_code;
  if (shortcut) {
    vorlen_ime_cancel(ime);
    refreshWithClient(client);
    return false;
  }
  switch (code) {
    case kc::kReturn:
    case kc::kKeypadEnter:
      commitIndex(-1, client);
      return true;
    case kc::kSpace:
      commitIndex(selectedIndex(), client);
      return true;
    case kc::kDelete:
    case kc::kEscape:
      return deleteOrCancel(code, client);
    default:
      break;
  }
  if (isLetter(c)) {
    vorlen_ime_key(ime, lowerAscii(event.characters).c_str());
    refreshWithClient(client);
    return true;
  }
  if (c == u'+' || c == u'=') {
    pageNext(client);
    return true;
  }
  if (c == u'-' || c == u'_') {
    pagePrev(client);
    return true;
  }
  if (c >= u'1' && c <= u'9') {
    // Picks a row on the current page: with _pageStart 9, the key '2' gives index 10. A digit past
    // the end is still consumed, so it is never typed into the document.
    const std::int64_t index = _pageStart + (c - u'1');
    const std::vector<std::string>& list = candidateList();
    if (index < std::int64_t(list.size())) {
      if (!_suggestRows.empty())
        acceptSuggestion(std::string(list[std::size_t(index)]));
      else
        commitIndex(index, client);
    }
    return true;
  }
  switch (code) {
    case kc::kHome:
      vorlen_ime_caret_home(ime);
      refreshWithClient(client);
      return true;
    case kc::kEnd:
      vorlen_ime_caret_end(ime);
      refreshWithClient(client);
      return true;
    case kc::kLeftArrow:
    case kc::kRightArrow: {
      // The arrow is consumed only when the engine says the caret moved. Otherwise it reaches the
      // client.
      const bool moved = code == kc::kLeftArrow ? vorlen_ime_caret_left(ime) != 0
                                                : vorlen_ime_caret_right(ime) != 0;
      if (moved) refreshWithClient(client);
      return moved;
    }
    case kc::kDownArrow:
    case kc::kUpArrow: {
      const bool moved = moveCandidateSelection(code == kc::kDownArrow);
      if (moved) updateStripForSelection();
      return moved;
    }
    default:
      break;
  }
  // Punctuation and other characters end the composition with the highlighted candidate, then go
  // through conversion.
  commitIndex(selectedIndex(), client);
  return insertConverted(c, client);
}

// Runs before the composing branch. Any Up or Down drops the suggestions, and without a
// composition the arrow returns false and reaches the document.
bool VorlenController::handleArrowKey(std::uint16_t keyCode, plat::Client*) {
  if (keyCode != kc::kDownArrow && keyCode != kc::kUpArrow) return false;
  if (!_suggestRows.empty()) clearSuggestions();
  if (preedit().empty() || !moveCandidateSelection(keyCode == kc::kDownArrow)) return false;
  updateStripForSelection();
  return true;
}

// Letters and digits both go to the pinyin engine in lowercase. Return, Space and Enter commit,
// and any other key commits and is then inserted converted.
bool VorlenController::handlePinyinModeKey(char16_t c, std::uint16_t keyCode, bool anyLetter,
                                           bool shortcut, plat::Client* client) {
  ImeHandle* ime = _ime.get();
  const bool composing = !preedit().empty();
  if (shortcut) {
    if (composing) {
      vorlen_ime_cancel(ime);
      refreshWithClient(client);
    }
    return false;
  }
  if (isDigit(c) || anyLetter) {
    noteCompositionStart();
    const char lowered[] = {char(std::tolower(int(c))), '\0'};
    vorlen_ime_pinyin_key(ime, lowered);
    refreshWithClient(client);
    return true;
  }
  switch (keyCode) {
    case kc::kReturn:
    case kc::kSpace:
    case kc::kKeypadEnter:
      // With no composition, these keys go through conversion, which may return false and let the
      // client handle them.
      if (!composing) return insertConverted(c, client);
      commitPinyin(client);
      return true;
    case kc::kDelete:
    case kc::kEscape:
      return deleteOrCancel(keyCode, client);
    default:
      commitPinyin(client);
      return insertConverted(c, client);
  }
}

// Delete asks the engine first: 0 passes the key to the client and 2 removes from the composition.
// Any other value, like Escape, cancels the whole composition.
bool VorlenController::deleteOrCancel(std::uint16_t keyCode, plat::Client* client) {
  ImeHandle* ime = _ime.get();
  if (keyCode == kc::kDelete) {
    const std::uint8_t decision = vorlen_ime_backspace_decision(ime);
    if (decision == 0) return false;
    if (decision == 2) {
      vorlen_ime_backspace(ime);
      refreshWithClient(client);
      return true;
    }
  }
  vorlen_ime_cancel(ime);
  refreshWithClient(client);
  return true;
}

void VorlenController::noteCompositionStart() {
  // Counts compositions: the session number goes up only when a key arrives while nothing is being
  // composed.
  if (preedit().empty()) front_state().captured.preeditSession += 1;
}

bool VorlenController::handleSentenceKey(plat::Client* client) {
  ImeHandle* ime = _ime.get();
  if (!ime) return false;
  // The engine's whole-sentence text is inserted without being learned. An empty sentence falls
  // back to committing the highlighted candidate.
  const char* sentence = vorlen_ime_sentence(ime);
  const std::string text = sentence ? sentence : "";
  if (text.empty()) {
    commitIndex(selectedIndex(), client);
    return true;
  }
  if (_candWin) _candWin->hideSoon();
  insertCommit(text, client, false);
  return true;
}

// Returns true only when it inserted something; false lets the client insert the key itself. With
// Chinese punctuation on, the converter may replace the last count units it wrote. For example,
// with count 1 and the caret at 10, range {9,1} is replaced only if it still equals the last unit
// of punctWritten.
bool VorlenController::insertConverted(char16_t c, plat::Client* client) {
  if (!client) return false;
  VLKeyState& keys = front_state().keys;
  if (VLStateCnPunct()) {
    std::int32_t count = 0;
    if (const char* converted = vorlen_punct_apply(c, &count)) {
      const std::u16string text = plat::to_utf16(converted);
      plat::Range replace;
      if (count > 0) {
        // Take back only what the converter wrote just before and the document still holds
        // before the caret; a caret moved elsewhere gets the text inserted where it is.
        const std::u16string written = keys.punctWritten;
        const auto n = std::uint64_t(count);
        try {
          const plat::Range sel = client->responds_to(plat::ClientCall::SelectedRange)
                                      ? client->selected_range()
                                      : plat::Range{};
          if (sel.found() && sel.location >= n && written.size() >= n) {
            const auto before = clientTextForRange(sel.location - n, n, *client);
            if (before && *before == written.substr(written.size() - n))
              replace = {sel.location - n, n};
          }
        } catch (const plat::ClientRaised&) {
        }
        // The units taken back are trimmed from punctWritten, so that it keeps matching what stays
        // in the document.
        if (replace.found()) keys.punctWritten.resize(written.size() - n);
      }
      VLInsertText(*client, plat::AttributedText{text, {}}, replace);
      keys.punctWritten += text;
      return true;
    }
  }
  // A key that was not converted gets its ASCII character noted, and then the converter is reset.
  if (c <= 127) vorlen_punct_note_commit(c);
  VLResetPunctuation();
  if (VLStateFullWidth()) {
    // A result of 0 means there is no full-width form. Only results that fit in one UTF-16 unit
    // are inserted.
    if (const std::uint32_t wide = vorlen_fullwidth_of(c); wide != 0 && wide <= 0xFFFF) {
      VLInsertText(*client, plat::AttributedText{std::u16string(1, char16_t(wide)), {}},
                   plat::Range{});
      return true;
    }
  }
  return false;
}

void VorlenController::toggleInputModeWithClient(plat::Client* client) {
  VLClearCapturedText();
  vorlen_ime_shift_reset();
  // Cycles through the three modes with (mode + 1) % 3. English forces Chinese punctuation off and
  // Chinese forces it on. A pending composition is cancelled, not inserted.
  const int mode = (VLStateInputMode() + 1) % 3;
  VLStateSetInputMode(mode);
  if (mode == VORLEN_IME_MODE_ENGLISH) VLStateSetCnPunct(false);
  if (mode == VORLEN_IME_MODE_CHINESE) VLStateSetCnPunct(true);
  if (ImeHandle* ime = _ime.get()) {
    vorlen_ime_set_mode(ime, std::uint8_t(mode));
    vorlen_ime_set_cn_punct(ime, VLStateCnPunct());
    persistUserData();
    if (!preedit().empty()) {
      vorlen_ime_cancel(ime);
      refreshWithClient(client);
    }
  }
  VorlenPanelWindow::sharedPanel()->refreshButtons();
  refreshStripForModeChange();
}

void VorlenController::toggleSchemeWithClient(plat::Client* client) {
  VLClearCapturedText();
  if (!vorlen_ime_scheme_allowed(std::uint32_t(VLStateInputMode())) || VLStateSchemeLocked())
    return;
  std::uint32_t count = vorlen_ime_scheme_count();
  // A count of 0 is replaced by 2, so the modulo never divides by zero. Scheme 1 with count 2
  // wraps to 0.
  if (count == 0) count = 2;
  const int scheme = int((std::uint32_t(VLStateScheme()) + 1) % count);
  VLStateSetScheme(scheme);
  if (ImeHandle* ime = _ime.get()) {
    vorlen_ime_set_scheme(ime, std::uint8_t(scheme));
    persistUserData();
    if (!preedit().empty()) refreshWithClient(client);
  }
  VorlenPanelWindow::sharedPanel()->refreshButtons();
}

void VorlenController::toggleFullWidth() {
  VLClearCapturedText();
  // The shared state is flipped first and the engine then takes its new value, so the two stay
  // equal.
  VLStateSetFullWidth(!VLStateFullWidth());
  if (ImeHandle* ime = _ime.get()) {
    vorlen_ime_set_full_width(ime, VLStateFullWidth());
    persistUserData();
  }
  VorlenPanelWindow::sharedPanel()->refreshButtons();
}

void VorlenController::toggleCnPunct() {
  VLClearCapturedText();
  // As with full width, the shared state changes first and the engine is set from it.
  VLStateSetCnPunct(!VLStateCnPunct());
  if (ImeHandle* ime = _ime.get()) {
    vorlen_ime_set_cn_punct(ime, VLStateCnPunct());
    persistUserData();
  }
  VorlenPanelWindow::sharedPanel()->refreshButtons();
}

void VorlenController::toggleCorrect() {
  VLStateSetCorrect(!VLStateCorrect());
  if (ImeHandle* ime = _ime.get()) {
    vorlen_ime_set_correct(ime, VLStateCorrect());
    persistUserData();
    // A pending composition is redrawn so that its candidates reflect the new setting.
    if (!preedit().empty()) refreshWithClient(client.lock().get());
  }
  VorlenPanelWindow::sharedPanel()->refreshButtons();
  updateStripActions();
}

// Outside tone-pinyin mode, the strip goes back to the captured text.
void VorlenController::refreshStripForModeChange() {
  if (VLStateInputMode() == VORLEN_IME_MODE_TONE_PINYIN) {
    updateStripForSelection();
    return;
  }
  showCapturedOnStrip();
}

void VorlenController::shiftFlagsChanged(const plat::Event& event) {
  const bool down = event.modifier_flags & plat::modifier::kShift;
  const bool other = event.modifier_flags & kShortcutMask;
  VLTrace("shift flags=%lu down=%d other=%d pending=%d", event.modifier_flags, down ? 1 : 0,
          other ? 1 : 0, front_state().keys.shiftDownAt != 0 ? 1 : 0);
  // Any shortcut modifier cancels the tap, Shift down arms it, and Shift up with no others may
  // fire it.
  if (other)
    cancelShiftTap();
  else if (down)
    armShiftTapWithClient(client.lock());
  else
    shiftTapReleased();
}

void VorlenController::armShiftTapWithClient(const std::shared_ptr<plat::Client>& client) {
  VLKeyState& keys = front_state().keys;
  keys.shiftDownAt = now();
  keys.shiftTapClient = client;
}

void VorlenController::shiftTapReleased() {
  VLKeyState& keys = front_state().keys;
  // shiftDownAt 0 means no tap is pending. The state is cleared before firing, so a release cannot
  // fire twice. A hold of 0.4 s fires and one of 0.8 s does not.
  if (keys.shiftDownAt == 0) return;
  const double held = now() - keys.shiftDownAt;
  auto tapClient = keys.shiftTapClient.lock();
  keys.shiftDownAt = 0;
  keys.shiftTapClient.reset();
  const bool tap = held <= kShiftTapMaxSecs;
  VLTrace("shift release held=%.3fs tap=%d", held, tap ? 1 : 0);
  if (tap) shiftTapFiredWithClient(std::move(tapClient));
}

void VorlenController::shiftMouseActivity() {
  // Only a pending tap is cancelled. Mouse activity with no Shift held does nothing here.
  if (front_state().keys.shiftDownAt == 0) return;
  VLTrace("shift: mouse activity ended the pending tap");
  cancelShiftTap();
}

void VorlenController::cancelShiftTap() {
  VLKeyState& keys = front_state().keys;
  keys.shiftDownAt = 0;
  keys.shiftTapClient.reset();
  vorlen_ime_shift_note_other_key();
}

void VorlenController::shiftTapFiredWithClient(std::shared_ptr<plat::Client> client) {
  clearSuggestions();
  const ShiftTarget t = shiftTarget();
  // The client is kept only when this controller is the active or the fresh one. Otherwise no
  // composition is committed.
  if (t.active.get() != this && t.fresh.get() != this) client.reset();
  const int mode = VLStateInputMode();
  if (client && mode != VORLEN_IME_MODE_ENGLISH) commitRawOnModeSwitch(client.get());
  // The engine decides the next mode from the current one, instead of the fixed cycle of
  // toggleInputModeWithClient.
  const int next = int(vorlen_ime_shift_tap(std::uint32_t(mode)));
  VLStateSetInputMode(next);
  VLTrace("shift tap: mode %ld -> %ld", mode, next);
  if (next == VORLEN_IME_MODE_ENGLISH) VLStateSetCnPunct(false);
  if (next == VORLEN_IME_MODE_CHINESE) VLStateSetCnPunct(true);
  if (ImeHandle* ime = _ime.get()) {
    vorlen_ime_set_mode(ime, std::uint8_t(next));
    vorlen_ime_set_cn_punct(ime, VLStateCnPunct());
    persistUserData();
  }
  VorlenPanelWindow::sharedPanel()->refreshButtons();
  refreshStripForModeChange();
}

// Inserts the typed letters as plain text and cancels the engine's composition. Marked text is not
// redrawn here, which is why handleEvent calls refreshWithClient afterwards.
void VorlenController::commitRawOnModeSwitch(plat::Client* client) {
  ImeHandle* ime = _ime.get();
  const std::string typed = preedit();
  if (typed.empty()) return;
  vorlen_ime_shift_note_other_key();
  vorlen_ime_cancel(ime);
  _pageStart = 0;
  if (_candWin) _candWin->hideSoon();
  if (client) VLInsertText(*client, plat::AttributedText{plat::to_utf16(typed), {}}, plat::Range{});
}
