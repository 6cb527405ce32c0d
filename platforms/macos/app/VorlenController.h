// The input controller: one per client input session. It builds the session's engine from the
// bundle's dictionary files, loads the user's data into it, drives the shared status panel while
// its session is active, saves after every change and reloads when another window saved.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "VorlenEngine.h"
#include "platform.h"
#include "vorlen_ime.h"

struct VorlenCandWindow;

// The controller class name that the bundle's Info.plist gives the input-method server.
inline constexpr const char* kVorlenControllerClass = "VorlenController";
// The annotation font: pinyin over each character, glyph tags for the other readings.
inline constexpr const char* kVorlenFontPostScriptName = "Selmaru-Pinyin-Kai-Simplified";

// Lifecycle (the server calls the first three through the InputController callbacks):
//   initWithServer        -> inert (no engine: every key passes) or with an engine
//   activateServer        -> active: front_state().active is this controller, the panel is
//                            wired and shown, the selection poll runs
//   deactivateServer      -> inactive: no poll; the panel stays until the backstop, 0.35 s
//                            later, finds no active session and a foreign input source
//   destruction           -> the engine is freed; the idle timer stops on its next tick
// A controller with an engine whose rebuild fails after a pack change becomes inert for good.
class VorlenController : public plat::InputController,
                         public std::enable_shared_from_this<VorlenController> {
 public:
  // Registers the factory under kVorlenControllerClass, for servers created afterwards.
  static void registerClass();
  // A new controller for the client's session, set up (engine, user data, font).
  static std::shared_ptr<VorlenController> initWithServer(
      plat::Server& server, const std::shared_ptr<plat::Client>& client);
  ~VorlenController();
  VorlenController(const VorlenController&) = delete;
  VorlenController& operator=(const VorlenController&) = delete;

  void activateServer(plat::Client& client);
  void deactivateServer(plat::Client& client);

  void registerVorlenFont();
  void wirePanelForActiveSession();
  void startSelectionPolling();
  void stopSelectionPolling();
  void selectionPollTick();
  void scheduleFloatIdleTimer();
  void floatIdleCheck();
  // Every handled event, panel button and strip action: restarts the idle clock and brings the
  // panel back from an idle fade (or stops a fade in progress).
  void noteInput();

  // Saves the engine's user data: a snapshot now, the write on the save queue.
  void persistUserData();
  // "VorlenUserDataChanged": rebuilds the engine when the enabled packs changed, then reloads.
  void userDataChanged();

  // The session's engine; null for an inert controller.
  ImeHandle* ime() const { return _ime.get(); }
  const std::optional<std::string>& packsJSON() const { return _packsJSON; }
  bool isSelectionPolling() const { return _selPollTimer.has_value(); }

  // Composition and candidate paging: the composition as marked text in `client`, pages of
  // nine candidates in the candidate window, the selected row, and commits of a candidate.
  std::string preedit();
  const std::vector<std::string>& candidateList();
  std::vector<std::string> currentPage();
  std::int64_t selectedIndex();
  void highlightPanelRow(std::int64_t line);
  bool moveCandidateSelection(bool down);
  void renderPanel(plat::Client* client);
  void candPanelPickedRow(std::int64_t row);
  void pageNext(plat::Client* client);
  void pagePrev(plat::Client* client);
  void refreshWithClient(plat::Client* client);
  void updateStripForSelection();
  std::uint64_t caretCharacterIndex();
  plat::Rect candAnchorRect();
  void commitIndex(std::int64_t index, plat::Client* client);
  void commitPinyin(plat::Client* client);
  std::vector<std::u16string> candidates(plat::Client& sender);
  void commitComposition(plat::Client& sender);
  void traceDocumentFontOnce();
  std::int64_t pageStart() const { return _pageStart; }
  std::int64_t selectedLine() const { return _selectedLine; }

  // Commit and captured text: every text inserted into a client as a commit goes through
  // insertCommit; with `record`, it becomes the captured text and joins the run of commits
  // from one composition, which is learned at each commit.
  void insertCommit(const std::string& text, plat::Client* client, bool record);
  void recordCommit(const std::string& text, plat::Client* client, bool updateStrip);
  std::optional<plat::AttributedText> attributedCommitText(const std::string& text,
                                                           plat::Client* client);
  static std::vector<std::string> contiguousCommitRun();
  bool syncSelectionToStrip();
  // The captured text on the strip, or nothing: what it shows when no composition is previewed
  // there, so that a candidate never committed ("你好" while "nihao" was typed) does not stay.
  void showCapturedOnStrip();
  std::optional<std::u16string> clientTextForRange(std::uint64_t location, std::uint64_t length,
                                                   plat::Client& client);
  static std::vector<std::uint32_t> hanziCpsIn(std::u16string_view text);
  static const std::unordered_map<std::uint32_t, std::uint32_t>& puaToCpMap();

  // Key handling: every event of the session's client comes here first; true when the input
  // method took it. The toggles run from the shortcuts and from the panel's buttons.
  bool handleEvent(const plat::Event& event, plat::Client& client);
  bool handleArrowKey(std::uint16_t keyCode, plat::Client* client);
  bool handlePinyinModeKey(char16_t c, std::uint16_t keyCode, bool anyLetter, bool shortcut,
                           plat::Client* client);
  bool handleSentenceKey(plat::Client* client);
  // Inserts `c` as Chinese punctuation or in full width when those are on; false when `c` is
  // left to the client.
  bool insertConverted(char16_t c, plat::Client* client);
  void toggleInputModeWithClient(plat::Client* client);
  void toggleSchemeWithClient(plat::Client* client);
  void toggleFullWidth();
  void toggleCnPunct();
  void toggleCorrect();
  void refreshStripForModeChange();
  // Shift taps: a press of Shift alone released within 0.6 s switches the input mode.
  void shiftFlagsChanged(const plat::Event& event);
  void armShiftTapWithClient(const std::shared_ptr<plat::Client>& client);
  void shiftTapReleased();
  void shiftTapFiredWithClient(std::shared_ptr<plat::Client> client);
  void shiftMouseActivity();
  static void cancelShiftTap();
  void commitRawOnModeSwitch(plat::Client* client);

  // Strip actions and association suggestions: reading buttons for a single captured
  // character, one automatic re-annotation for several, suggestion buttons after a commit,
  // and the suggestions as the candidate list.
  void updateStripActions();
  void handleStripAction(const std::string& key);
  void autoCorrectStrip();
  void replaceLastCommitWith(const std::string& text);
  void copyStrip();
  void popStripMenuAt(const plat::Event& event, plat::View& view);
  void openSettings();
  std::string tonelessPinyinForWord(const std::string& word);
  static std::string recentOutputText();
  void showSuggestionsWithClient(plat::Client* client);
  void showSuggestionsOnStrip(const std::vector<std::string>& rows);
  void clearSuggestions();
  void acceptSuggestion(const std::string& word);
  const std::vector<std::string>& suggestRows() const { return _suggestRows; }

 private:
  VorlenController() = default;
  void setUp();
  // Highlights `line` (1-based) of `page`, the page currently shown, when it is on it.
  void drawSelectedRow(std::int64_t line, const std::vector<std::string>& page);
  // The engine the strip's reading menus ask: the active session's, else this one's.
  ImeHandle* menuHandle() const;
  // The rows of the mode-0 key table for a non-empty composition.
  bool handleComposingKey(const plat::Event& event, char16_t c, bool shortcut,
                          plat::Client* client);
  // Delete (the last letter, or the whole composition when one is left) and Escape; false
  // when there is nothing to delete.
  bool deleteOrCancel(std::uint16_t keyCode, plat::Client* client);
  // A key in Chinese mode, or a digit or letter in tone-marked mode, that starts a
  // composition counts a new run of commits.
  void noteCompositionStart();

  VorlenImePtr _ime;
  std::optional<std::string> _packsJSON;
  std::shared_ptr<VorlenCandWindow> _candWin;
  // Index of the shown page's first row in the candidate list.
  std::int64_t _pageStart = 0;
  // The shown page's selected row, 1-based.
  std::int64_t _selectedLine = 1;
  // Association suggestions: while there are any, they are the candidate list.
  std::vector<std::string> _suggestRows;
  // The engine's candidate text as last parsed, and what it gave.
  std::string _candBlob;
  std::vector<std::string> _candList;
  std::vector<std::string> _candTags;
  std::vector<std::string> _curPageTags;
  std::optional<plat::Timer> _floatIdleTimer;
  std::optional<plat::Timer> _selPollTimer;
  std::optional<plat::ObserverId> _userDataObserver;
};
