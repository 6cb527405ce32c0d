// The controller's composition and candidate paging: the engine's composition mirrored in the
// client as marked text with its caret, the candidates shown nine to a page in the candidate
// window under the caret, the selected row, page turns, and the commit of a candidate.
#include "VorlenController.h"

#include <algorithm>
#include <chrono>

#include "VLState.h"
#include "VLTrace.h"
#include "VorlenCandWindow.h"
#include "VorlenPanelWindow.h"
#include "front_state.h"

namespace {

// Rows per candidate page. The paging steps keep _pageStart a multiple of it, because
// lastPageStart rounds down to one and pageNext and pagePrev move by exactly this many rows.
constexpr std::int64_t kPageSize = 9;
// Shown on the status strip in tone-pinyin mode whenever the engine's pinyin preview is empty (see
// updateStripForSelection).
constexpr const char* kEmptyPinyinHint = "请输入拼音字母，并用数字表示声调";

// Reads steady_clock, so the values only make sense as differences. They feed the perf traces and
// the candidate-list counters, never a time of day.
std::uint64_t monotonicUs() {
  return std::uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count());
}

// The first row of the last page of a list of n > 0 entries.
std::int64_t lastPageStart(std::size_t n) {
  // Integer division rounds down to a page boundary. For n = 20 it gives 19 / 9 * 9 = 18, so the
  // last page holds rows 18 and 19. For n = 9 it gives 0, a single page.
  return (std::int64_t(n) - 1) / kPageSize * kPageSize;
}

// Sets (or, with an empty text, clears) the client's marked text; a client that raises keeps
// what it had.
void setMarked(plat::Client& client, const plat::AttributedText& text, plat::Range selection) {
  // A ClientRaised from the client is caught here so that a failing client cannot abort the
  // refresh that called this.
  try {
    client.set_marked_text(text, selection, plat::Range{});
  } catch (const plat::ClientRaised&) {
  }
}

}  // namespace

// With no engine the result is empty, and every caller treats an empty preedit as "not composing".
std::string VorlenController::preedit() {
  return _ime ? vorlen_ime_preedit(_ime.get()) : "";
}

// Suggestions win over engine candidates: while _suggestRows has entries, the engine is not asked
// at all. kNone is static so that a reference can still be returned when there is nothing.
const std::vector<std::string>& VorlenController::candidateList() {
  static const std::vector<std::string> kNone;
  if (!_suggestRows.empty()) return _suggestRows;
  if (!_ime) return kNone;
  const std::uint64_t start = monotonicUs();
  const char* text = vorlen_ime_candidates(_ime.get());
  if (!text) return kNone;
  // Read many times per key: the text is parsed again only when the engine's changed.
  if (_candBlob != text) {
    // The parsed list and tags are kept in members, so the references handed out stay valid until
    // the engine's text differs.
    _candBlob = text;
    VLParseCandidateText(_candBlob, _candList, _candTags);
  }
  // Time and calls are summed across a whole refresh and reported, then zeroed, by
  // refreshWithClient.
  FrontState& state = front_state();
  state.cand_list_us += monotonicUs() - start;
  state.cand_list_n += 1;
  return _candList;
}

// Besides returning the rows, this clamps _pageStart and rebuilds _curPageTags for the page.
// Anything that reads _curPageTags, such as renderPanel, must call it first.
std::vector<std::string> VorlenController::currentPage() {
  const std::vector<std::string>& list = candidateList();
  const std::size_t n = list.size();
  if (n == 0) {
    _pageStart = 0;
    _curPageTags.clear();
    return {};
  }
  const std::int64_t last = lastPageStart(n);
  // A start that is negative, or past the end after the list shrank, snaps to the last page rather
  // than the first. For example, a list that shrank from 30 to 12 rows with _pageStart 27 gets
  // last = 9 and shows rows 9 to 11.
  if (_pageStart < 0 || _pageStart > last) _pageStart = last;
  const auto from = std::size_t(_pageStart);
  // The final page may be short: with n = 20 and from = 18 the length is 2.
  const std::size_t len = std::min<std::size_t>(n - from, kPageSize);
  // Suggestions have no tags; candidates have one each.
  if (_suggestRows.empty() && _candTags.size() == n)
    _curPageTags.assign(_candTags.begin() + from, _candTags.begin() + from + len);
  else
    _curPageTags.clear();
  return {list.begin() + from, list.begin() + from + len};
}

std::int64_t VorlenController::selectedIndex() {
  const std::vector<std::string> page = currentPage();
  if (page.empty()) return 0;
  if (_selectedLine >= 1 && _selectedLine <= std::int64_t(page.size())) {
    drawSelectedRow(_selectedLine, page);
    return _pageStart + _selectedLine - 1;
  }
  return _pageStart;
}

void VorlenController::highlightPanelRow(std::int64_t line) {
  drawSelectedRow(line, currentPage());
}

void VorlenController::drawSelectedRow(std::int64_t line, const std::vector<std::string>& page) {
  // Lines are 1-based. A line outside the page is ignored, so _selectedLine is never set past the
  // page here.
  if (line < 1 || line > std::int64_t(page.size())) return;
  _selectedLine = line;
  if (_candWin) _candWin->setSelectedLine(line);
  VLTrace("highlight row %ld: drawn (%lu units)", line, VLUtf16Length(page[std::size_t(line - 1)]));
}

// Returns false when nothing moved, and callers then let the arrow key through. Stepping past
// either edge turns the page. Down from row 9 of a full page goes to row 1 of the next page. Up
// from row 1 at _pageStart 9 goes to the last row of page 0.
bool VorlenController::moveCandidateSelection(bool down) {
  const std::vector<std::string> page = currentPage();
  const auto len = std::int64_t(page.size());
  VLTrace("moveCandidateSelection: down=%d page=%lu line=%ld", down ? 1 : 0, page.size(),
          _selectedLine);
  if (page.empty()) return false;
  std::int64_t line = _selectedLine < 1 || _selectedLine > len ? 1 : _selectedLine;
  line += down ? 1 : -1;
  if (line < 1 || line > len) {
    const std::size_t n = candidateList().size();
    if (n == 0) return false;
    const std::int64_t last = lastPageStart(n);
    if (down) {
      // No wrap: Down on the last page's last row stays there.
      if (_pageStart >= last) return false;
      _pageStart = std::min(_pageStart + kPageSize, last);
      line = 1;
    } else {
      if (_pageStart <= 0) return false;
      _pageStart = std::max<std::int64_t>(_pageStart - kPageSize, 0);
      // currentPage() is called again after _pageStart changed, so line lands on the last row of
      // the earlier page. The max with 1 covers an empty page.
      line = std::max<std::int64_t>(std::int64_t(currentPage().size()), 1);
    }
    // renderPanel redraws the new page's rows and resets _selectedLine to 1, so the highlight is
    // set again only afterwards.
    renderPanel(nullptr);
  }
  highlightPanelRow(line);
  _selectedLine = line;
  const bool onPage = line >= 1 && line <= len;
  if (onPage)
    VLTrace("moveCandidateSelection: row %ld (wanted %lu units)", line,
            VLUtf16Length(page[std::size_t(line - 1)]));
  else
    VLTrace("moveCandidateSelection: row %ld (wanted none)", line);
  return true;
}

// The client parameter is unused: the window is anchored through candAnchorRect, which uses the
// controller's own client. Every render puts the selection back on row 1 and binds the window's
// row-pick callback again.
void VorlenController::renderPanel(plat::Client*) {
  const std::vector<std::string> page = currentPage();
  _selectedLine = 1;
  if (!_candWin) return;
  if (page.empty()) {
    _candWin->hidePanel();
    return;
  }
  _candWin->showRows(page, _curPageTags, 1, candAnchorRect());
  _candWin->setOnRowPick(
      plat::weakly(shared_from_this(),
                   [](VorlenController& self, std::int64_t row) { self.candPanelPickedRow(row); }));
}

// The row here is 0-based, unlike the 1-based _selectedLine. A negative row still hides the window
// but commits nothing.
void VorlenController::candPanelPickedRow(std::int64_t row) {
  if (!_candWin) return;
  _candWin->hideSoon();
  VLTrace("candPanelPickedRow: row0=%ld", row);
  if (row < 0) return;
  // Only a row the window shows now counts: a click that lands after the page changed, or
  // after the suggestions went, would commit a word the user did not pick.
  const std::vector<std::string> page = currentPage();
  const auto& shown = _candWin->rows();
  if (row >= std::int64_t(page.size()) || row >= std::int64_t(shown.size()) ||
      shown[std::size_t(row)]->_text != page[std::size_t(row)])
    return;
  if (!_suggestRows.empty()) {
    // A suggestion is accepted by its text, while a candidate is committed by its absolute index
    // in the engine's list.
    acceptSuggestion(page[std::size_t(row)]);
    return;
  }
  // The commit goes to the controller's stored client, since the window's callback carries none.
  auto target = client.lock();
  commitIndex(_pageStart + row, target.get());
}

void VorlenController::pageNext(plat::Client* client) {
  const std::size_t n = candidateList().size();
  // On the last page, or with no list at all, this does nothing, so a page key there leaves the
  // view as it is.
  if (n == 0 || _pageStart >= lastPageStart(n)) return;
  _pageStart = std::min(_pageStart + kPageSize, lastPageStart(n));
  renderPanel(client);
  updateStripForSelection();
}

void VorlenController::pagePrev(plat::Client* client) {
  if (_pageStart <= 0) return;
  // Steps back one page and never goes below 0. From _pageStart 9 it goes to 0.
  _pageStart = _pageStart < kPageSize ? 0 : _pageStart - kPageSize;
  renderPanel(client);
  updateStripForSelection();
}

// The central redraw after any change to the engine: back to page one, suggestions dropped, the
// preedit mirrored as marked text, then the candidate window and strip updated. clearSuggestions
// must come before anything reads candidateList, which prefers _suggestRows.
void VorlenController::refreshWithClient(plat::Client* client) {
  const std::uint64_t start = monotonicUs();
  _pageStart = 0;
  traceDocumentFontOnce();
  clearSuggestions();
  const std::uint64_t clearUs = monotonicUs() - start;

  const std::uint64_t preStart = monotonicUs();
  const std::u16string text = plat::to_utf16(preedit());
  const std::uint64_t preUs = monotonicUs() - preStart;
  FrontState& state = front_state();

  if (!text.empty()) {
    const std::uint64_t markedStart = monotonicUs();
    // The composition is ASCII letters and digits: the engine's byte offset is a unit offset.
    std::uint64_t caret = _ime ? vorlen_ime_caret(_ime.get()) : 0;
    // The caret is clamped to the text. For "nihao" with caret 2, the marks cover converted {0,2}
    // and raw {2,3}, and the selection {2,0} puts the insertion point after "ni".
    caret = std::min<std::uint64_t>(caret, text.size());
    plat::AttributedText marked{text, {}, {}};
    if (caret > 0)
      marked.marks.push_back({{0, caret}, mark_for_style(plat::kStyleConvertedText, {0, caret})});
    if (caret < text.size()) {
      const plat::Range rest{caret, text.size() - caret};
      marked.marks.push_back({rest, mark_for_style(plat::kStyleSelectedRawText, rest)});
    }
    if (client) setMarked(*client, marked, {caret, 0});
    const std::uint64_t markedUs = monotonicUs() - markedStart;

    const std::uint64_t panelStart = monotonicUs();
    // Tone-pinyin mode shows no candidate window. Its preview goes to the strip instead.
    if (VLStateInputMode() == VORLEN_IME_MODE_TONE_PINYIN) {
      if (_candWin) _candWin->hideSoon();
    } else {
      renderPanel(client);
    }
    const std::uint64_t panelUs = monotonicUs() - panelStart;

    const std::uint64_t stripStart = monotonicUs();
    updateStripForSelection();
    const std::uint64_t stripUs = monotonicUs() - stripStart;
    const std::uint64_t total = monotonicUs() - start;
    // The time not accounted for is reported as misc. It is clamped at 0 because the parts come
    // from separate clock reads.
    const std::uint64_t measured = markedUs + panelUs + stripUs + clearUs + preUs;
    VLTrace(
        "perf: total %llu marked %llu panel %llu strip %llu clear %llu pre %llu misc %llu "
        "candList %llu us x %llu",
        total, markedUs, panelUs, stripUs, clearUs, preUs, total > measured ? total - measured : 0,
        state.cand_list_us, state.cand_list_n);
  } else {
    const std::uint64_t markedStart = monotonicUs();
    // An empty AttributedText clears whatever marked text the client had.
    if (client) setMarked(*client, plat::AttributedText{}, {0, 0});
    const std::uint64_t markedUs = monotonicUs() - markedStart;
    if (_candWin) _candWin->hideSoon();
    updateStripForSelection();
    const std::uint64_t total = monotonicUs() - start;
    const std::uint64_t measured = markedUs + clearUs + preUs;
    VLTrace(
        "perf: idle total %llu marked %llu clear %llu pre %llu misc %llu candList %llu us x %llu",
        total, markedUs, clearUs, preUs, total > measured ? total - measured : 0,
        state.cand_list_us, state.cand_list_n);
  }
  // Zeroed here so that each perf trace covers exactly one refresh.
  state.cand_list_us = 0;
  state.cand_list_n = 0;
}

// Logs the document's font once. The flag is set only after a name was read, so a failed or empty
// query is tried again on the next refresh. If the caret position gives no attributes, position 0
// is tried.
void VorlenController::traceDocumentFontOnce() {
  FrontState& state = front_state();
  if (state.document_font_traced) return;
  auto target = client.lock();
  if (!target || !target->responds_to(plat::ClientCall::AttributesAtIndex)) return;
  std::string name;
  try {
    const std::uint64_t caret = caretCharacterIndex();
    auto font = target->attributes_at(caret, nullptr);
    if (!font && caret != 0) font = target->attributes_at(0, nullptr);
    if (font) name = font->name;
  } catch (const plat::ClientRaised& e) {
    plat::log("Vorlen: document font query failed: %@", e.what());
  }
  if (name.empty()) return;
  VLTrace("document font: %@ teaching=%d", name, name == kVorlenFontPostScriptName ? 1 : 0);
  state.document_font_traced = true;
}

// Yields 0 when the client is gone, lacks the call or raises. That matches the position-0 fallback
// its callers use.
std::uint64_t VorlenController::caretCharacterIndex() {
  auto target = client.lock();
  if (!target || !target->responds_to(plat::ClientCall::SelectedRange)) return 0;
  try {
    return target->selected_range().location;
  } catch (const plat::ClientRaised&) {
    return 0;
  }
}

// Asks the client for the rect at the caret, falling back to position 0. A client that is missing,
// unable or raising gives an empty Rect.
plat::Rect VorlenController::candAnchorRect() {
  auto target = client.lock();
  if (!target || !target->responds_to(plat::ClientCall::AttributesAtIndex)) return {};
  try {
    const std::uint64_t caret = caretCharacterIndex();
    plat::Rect rect;
    if (!target->attributes_at(caret, &rect) && caret != 0) target->attributes_at(0, &rect);
    return rect;
  } catch (const plat::ClientRaised& e) {
    VLTrace("candAnchorRect: client query failed: %@", e.what());
    return {};
  }
}

// In tone-pinyin mode the strip shows the engine's pinyin preview or the hint. Otherwise it shows
// the commit preview for the selected candidate, or that candidate's own text when the preview is
// null or empty. The early returns skip updateStripActions.
void VorlenController::updateStripForSelection() {
  ImeHandle* ime = _ime.get();
  if (!ime) return;
  auto panel = VorlenPanelWindow::sharedPanel();
  if (VLStateInputMode() == VORLEN_IME_MODE_TONE_PINYIN) {
    const std::string preview = vorlen_ime_pinyin_preview(ime);
    panel->setStripText(preview.empty() ? kEmptyPinyinHint : preview);
  } else {
    // No composition (Escape, the last letter deleted): nothing is previewed any more.
    if (preedit().empty()) {
      showCapturedOnStrip();
      return;
    }
    const std::vector<std::string>& list = candidateList();
    if (list.empty()) return;
    // selectedIndex also redraws the highlight in the window, as a side effect of reading it.
    std::int64_t idx = selectedIndex();
    if (idx < 0 || idx >= std::int64_t(list.size())) idx = 0;
    const char* preview = vorlen_ime_commit_preview(ime, std::int32_t(idx));
    panel->setStripText(preview && *preview ? std::string(preview) : list[std::size_t(idx)]);
  }
  updateStripActions();
}

void VorlenController::commitIndex(std::int64_t index, plat::Client* client) {
  _pageStart = 0;
  // The page is reset before committing, so whatever follows the commit starts on page one.
  const char* committed = _ime ? vorlen_ime_commit(_ime.get(), std::int32_t(index)) : nullptr;
  // Index -1 commits the typed letters: inserted, but neither shown on the strip nor learned.
  insertCommit(committed ? committed : "", client, index >= 0);
  // After a partial commit some letters remain and are redrawn as composition. When none remain,
  // suggestions follow the commit.
  if (!preedit().empty())
    refreshWithClient(client);
  else
    showSuggestionsWithClient(client);
}

// Unlike commitIndex, this does not refresh or show suggestions afterwards. It only hides the
// window and inserts the text.
void VorlenController::commitPinyin(plat::Client* client) {
  _pageStart = 0;
  const char* committed = _ime ? vorlen_ime_pinyin_commit(_ime.get()) : nullptr;
  if (_candWin) _candWin->hideSoon();
  insertCommit(committed ? committed : "", client, true);
}

// Only the current page is returned, converted to UTF-16, not the whole list.
std::vector<std::u16string> VorlenController::candidates(plat::Client&) {
  std::vector<std::u16string> page;
  for (const std::string& text : currentPage()) page.push_back(plat::to_utf16(text));
  return page;
}

// Does nothing when there is no composition. Otherwise it commits the highlighted candidate.
void VorlenController::commitComposition(plat::Client& sender) {
  if (preedit().empty()) return;
  commitIndex(selectedIndex(), &sender);
}
