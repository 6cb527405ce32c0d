// The input controller's set-up, activation and deactivation, its wiring of the status panel,
// its timers (selection poll, idle fade), and its side of the user data file: saving after a
// change and reloading after another window saved.
#include "VorlenController.h"

#include <unistd.h>

#include <chrono>

#include "VLCapturedText.h"
#include "VLKeyState.h"
#include "VLState.h"
#include "VLTrace.h"
#include "VorlenCandWindow.h"
#include "VorlenPanelWindow.h"
#include "VorlenSessionWatch.h"
#include "VorlenSettingsWindow.h"
#include "VorlenUpdateChecker.h"
#include "VorlenUserData.h"
#include "front_state.h"

namespace {

// The bundled font's base name and extension; registerVorlenFont looks the file up in the bundle
// with them and joins them with a dot for its log messages.
constexpr const char* kFontFile = "Selmaru-Pinyin-Kai-Simplified";
constexpr const char* kFontType = "ttf";
constexpr double kStripFontSize = 20;
// Seconds between selection-poll ticks, which repeat while the poll runs.
constexpr double kPollInterval = 0.3;
// Seconds between idle-fade checks, so a fade starts up to this long after the engine's auto-hide
// time has passed.
constexpr double kIdleInterval = 0.3;
// Microseconds at or above which the snapshot or the write is traced as slow: 1000 us, one
// millisecond.
constexpr std::int64_t kSlowPersistUs = 1000;

}  // namespace

namespace {

// Elapsed microseconds on the steady clock, which wall-clock changes do not move.
std::int64_t elapsedUs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                               since)
      .count();
}

}  // namespace

// The stored factory builds a set-up controller through initWithServer and returns it as its
// InputController base.
void VorlenController::registerClass() {
  plat::platform().controller_classes[kVorlenControllerClass] =
      [](plat::Server& server, const std::shared_ptr<plat::Client>& client) {
        return std::static_pointer_cast<plat::InputController>(initWithServer(server, client));
      };
}

// Every server callback captures only a weak pointer, because the callbacks are stored in the
// controller itself and a strong capture would keep it alive through a cycle. Once it is gone,
// candidates returns an empty list, handle_event returns false so the key passes to the client,
// and the others do nothing.
std::shared_ptr<VorlenController> VorlenController::initWithServer(
    plat::Server& server, const std::shared_ptr<plat::Client>& client) {
  // Built with new because the default constructor is private, which std::make_shared cannot
  // reach.
  std::shared_ptr<VorlenController> self(new VorlenController());
  self->server = &server;
  self->client = client;
  std::weak_ptr<VorlenController> weak = self;
  self->activate = [weak](plat::Client& c) {
    if (auto s = weak.lock()) s->activateServer(c);
  };
  self->deactivate = [weak](plat::Client& c) {
    if (auto s = weak.lock()) s->deactivateServer(c);
  };
  self->InputController::candidates = [weak](plat::Client& c) {
    auto s = weak.lock();
    return s ? s->candidates(c) : std::vector<std::u16string>();
  };
  self->commit_composition = [weak](plat::Client& c) {
    if (auto s = weak.lock()) s->commitComposition(c);
  };
  self->handle_event = [weak](const plat::Event& e, plat::Client& c) {
    auto s = weak.lock();
    return s && s->handleEvent(e, c);
  };
  // setUp runs only after the shared_ptr owns the object, since it calls weak_from_this, which is
  // empty before then.
  self->setUp();
  return self;
}

void VorlenController::setUp() {
  // Without the dictionary files no engine is created and _ime stays null, leaving the controller
  // inert.
  if (auto paths = VLDictionaryResources()) {
    _packsJSON = VorlenEnabledPacksJSON();
    _ime = VLCreateEngine(*paths, _packsJSON);
  } else {
    plat::log("Vorlen: data files missing in %@", plat::platform().bundle.resource_dir.string());
  }
  // The candidate window, user data, idle timer and user-data observer are set up only for a
  // controller with an engine; the font is registered in both cases.
  if (_ime) {
    _candWin = VorlenCandWindow::sharedPanel();
    VorlenLoadUserData(_ime.get());
    scheduleFloatIdleTimer();
    std::weak_ptr<VorlenController> weak = weak_from_this();
    _userDataObserver = plat::platform().default_center.add_observer(
        VorlenUserDataChangedNotification, nullptr, [weak](const plat::Notification&) {
          if (auto s = weak.lock()) s->userDataChanged();
        });
  } else {
    plat::log("Vorlen: engine failed to start - input will pass through");
  }
  registerVorlenFont();
}

// The observer is removed before the engine is freed, so no later notification reaches this
// object. The idle timer is not invalidated here: its weak pointer fails on the next tick and it
// invalidates itself.
VorlenController::~VorlenController() {
  cancelShiftTap();
  stopSelectionPolling();
  if (_userDataObserver) plat::platform().default_center.remove_observer(*_userDataObserver);
  _ime.reset();
}

// Registration happens once per process. The flag is also set when registering the file fails but
// a font of that name can already be created.
void VorlenController::registerVorlenFont() {
  FrontState& state = front_state();
  if (state.font_registered) return;
  const std::string file = std::string(kFontFile) + "." + kFontType;
  const auto path = plat::platform().bundle.path_for_resource(kFontFile, kFontType);
  if (!path) {
    plat::log("Vorlen: bundled font %@ not found - strip falls back to system font", file);
    return;
  }
  if (plat::register_font_file(*path) || plat::font_named(kVorlenFontPostScriptName, 12)) {
    state.font_registered = true;
    return;
  }
  plat::log("Vorlen: font registration failed: %@", file + " cannot be read as a font");
}

// The wipe callback refreshes the strip actions of whichever session is active when it fires,
// which need not be this one.
void VorlenController::activateServer(plat::Client&) {
  FrontState& state = front_state();
  state.active = weak_from_this();
  state.last_active = weak_from_this();
  state.captured.afterWipe = [] {
    if (auto active = front_state().active.lock()) active->updateStripActions();
  };
  VLClearCapturedText();
  // The caret may be anywhere in the new session: the converter takes nothing back.
  VLResetPunctuation();
  // The privacy, input-source and shift observers are installed once per process, at the first
  // activation of any controller.
  if (!state.session_observers_installed) {
    state.session_observers_installed = true;
    VLInstallPrivacyObservers();
    VLInstallInputSourceObserver();
    VLInstallShiftMonitors();
  }
  // The shared state is reloaded from this engine's toggles. The scheme is masked to its low byte,
  // and the engine's input mode passes through VLValidInputMode before it is stored.
  if (ImeHandle* ime = _ime.get()) {
    VorlenLoadTogglesInto(ime);
    VLStateSetScheme(vorlen_ime_get_scheme(ime) & 0xFF);
    VLStateSetSchemeLocked(vorlen_ime_scheme_locked(ime) != 0);
    VLStateSetInputMode(
        VLValidInputMode(vorlen_ime_get_mode(ime, std::uint8_t(VLStateInputMode()))));
    VLStateSetFullWidth(vorlen_ime_get_full_width(ime, VLStateFullWidth()) != 0);
    VLStateSetCnPunct(vorlen_ime_get_cn_punct(ime, VLStateCnPunct()) != 0);
    VLStateSetCorrect(vorlen_ime_get_correct(ime, VLStateCorrect()) != 0);
  }
  wirePanelForActiveSession();
  VorlenUpdateChecker::checkForNewVersionIfDue();
}

// The panel is shared, so each activation replaces the previous session's callbacks with this
// session's. Each callback calls noteInput first, so a click counts as input for the idle fade.
void VorlenController::wirePanelForActiveSession() {
  auto panel = VorlenPanelWindow::sharedPanel();
  std::weak_ptr<VorlenController> weak = weak_from_this();
  panel->setOnButton([weak](const std::string& key) {
    auto self = weak.lock();
    if (!self) return;
    self->noteInput();
    // The client may be gone, and the mode and scheme toggles then get a null pointer. An unknown
    // key only notes input.
    auto target = self->client.lock();
    if (key == "mode")
      self->toggleInputModeWithClient(target.get());
    else if (key == "scheme")
      self->toggleSchemeWithClient(target.get());
    else if (key == "width")
      self->toggleFullWidth();
    else if (key == "punct")
      self->toggleCnPunct();
    else if (key == "correct")
      self->toggleCorrect();
    else if (key == "settings")
      VorlenSettingsWindow::showSettings();
  });
  panel->setOnStripAction([weak](const std::string& key) {
    auto self = weak.lock();
    if (!self) return;
    self->noteInput();
    self->handleStripAction(key);
  });
  panel->setStripMenuBlock([weak](const plat::Event& event, plat::View& view) {
    if (auto self = weak.lock()) self->popStripMenuAt(event, view);
  });
  // A click on the strip takes the document's selection first.
  panel->setStripClickBlock([weak] {
    if (auto self = weak.lock()) self->syncSelectionToStrip();
  });
  panel->refreshButtons();
  auto font = plat::font_named(kVorlenFontPostScriptName, kStripFontSize);
  panel->setStripFont(font ? *font : plat::system_font(kStripFontSize, plat::FontWeight::Regular));
  // A selection the user made before switching to this input method shows at once, not only at
  // the first poll tick 0.3 s later; without one the strip is empty (activation wiped the
  // captured text).
  if (!syncSelectionToStrip()) showCapturedOnStrip();
  panel->showPanel();
  startSelectionPolling();
}

// The engine's cancel discards any composition before the strip is reset and the candidate window
// is hidden. _pageStart returns to the first page for the next composition.
void VorlenController::deactivateServer(plat::Client&) {
  stopSelectionPolling();
  VLClearCapturedText();
  cancelShiftTap();
  VLResetPunctuation();
  if (_ime) {
    vorlen_ime_cancel(_ime.get());
    // The wipe empties the strip only when something was captured: the preview of the
    // composition just discarded goes too.
    showCapturedOnStrip();
  }
  VorlenCandWindow::sharedPanel()->hidePanel();
  _pageStart = 0;
  // A client switch may activate the next session before it deactivates this one: only the
  // active session's own deactivation leaves no session active.
  FrontState& state = front_state();
  // Example: when session B activates before A deactivates, active already points at B, so A's
  // deactivation leaves it unchanged.
  if (state.active.lock().get() == this) state.active.reset();
  VLScheduleDeactivateBackstop();
}

// A second call keeps the existing timer. The timer invalidates itself on its first tick after the
// controller is gone.
void VorlenController::startSelectionPolling() {
  if (_selPollTimer) return;
  std::weak_ptr<VorlenController> weak = weak_from_this();
  _selPollTimer = plat::platform().main.schedule_timer(kPollInterval, true, plat::LoopMode::Default,
                                                       [weak](const plat::Timer& timer) {
                                                         if (auto self = weak.lock())
                                                           self->selectionPollTick();
                                                         else
                                                           timer.invalidate();
                                                       });
}

void VorlenController::stopSelectionPolling() {
  if (!_selPollTimer) return;
  _selPollTimer->invalidate();
  _selPollTimer.reset();
}

// A tick reads nothing unless this is the active session and the panel is visible.
void VorlenController::selectionPollTick() {
  if (front_state().active.lock().get() != this) return;
  if (!VorlenPanelWindow::sharedPanel()->isPanelVisible()) return;
  syncSelectionToStrip();
}

// Rescheduling invalidates the previous timer first, so one idle check runs per controller.
void VorlenController::scheduleFloatIdleTimer() {
  if (_floatIdleTimer) _floatIdleTimer->invalidate();
  std::weak_ptr<VorlenController> weak = weak_from_this();
  _floatIdleTimer = plat::platform().main.schedule_timer(
      kIdleInterval, true, plat::LoopMode::Common, [weak](const plat::Timer& timer) {
        if (auto self = weak.lock())
          self->floatIdleCheck();
        else
          timer.invalidate();
      });
}

// An auto-hide setting of zero disables the fade. Example: with 5 s set and the last input 5.2 s
// ago, 5.2 > 5 starts the fade. A fade already running or a hidden panel is left alone.
void VorlenController::floatIdleCheck() {
  ImeHandle* ime = _ime.get();
  if (!ime) return;
  const std::uint32_t secs = vorlen_ime_get_auto_hide(ime);
  if (secs == 0) return;
  auto panel = VorlenPanelWindow::sharedPanel();
  if (!panel->isPanelVisible() || panel->isFading()) return;
  // A composition in progress keeps the panel: the user is typing, only slowly.
  if (*vorlen_ime_preedit(ime) != '\0') return;
  const double idle = plat::platform().main.wall_seconds() - front_state().last_input_at;
  if (idle > secs) panel->startFade();
}

// When the panel was hidden by an idle fade it comes back; otherwise any fade in progress is
// cancelled.
void VorlenController::noteInput() {
  front_state().last_input_at = plat::platform().main.wall_seconds();
  auto panel = VorlenPanelWindow::sharedPanel();
  if (!panel->comeBackIfIdleHidden()) panel->cancelFade();
}

// With no engine or no user data folder nothing is saved.
void VorlenController::persistUserData() {
  ImeHandle* ime = _ime.get();
  if (!ime) return;
  const auto folder = VorlenUserDataPath();
  if (!folder) return;

  // A handle is not thread-safe: the snapshot is taken here, only the write moves off. The save
  // merges: a terminal host, or another session of this process, may have saved words since.
  const auto snapshotStart = std::chrono::steady_clock::now();
  // The snapshot is freed by the engine's own free function when the last shared_ptr to it drops,
  // on whichever path that happens.
  std::shared_ptr<VorlenUserSnapshot> snapshot(vorlen_ime_user_snapshot(ime),
                                               vorlen_ime_user_snapshot_free);
  const auto snapshotUs = elapsedUs(snapshotStart);
  if (snapshotUs >= kSlowPersistUs)
    VLTrace("slow persist snapshot: %llu us", std::uint64_t(snapshotUs));
  if (!snapshot) {
    VLTrace("persist: snapshot unavailable -- save skipped");
    return;
  }

  // The write runs on the save queue, and the snapshot is released there right after it. The
  // result returns to the main thread, where a failure is logged only when the folder is not
  // writable; other failures go unlogged.
  plat::platform().save_queue.async([snapshot = std::move(snapshot), folder = *folder]() mutable {
    const auto writeStart = std::chrono::steady_clock::now();
    const std::int32_t rc = vorlen_ime_user_snapshot_save(snapshot.get(), folder.c_str());
    snapshot.reset();
    const auto writeUs = elapsedUs(writeStart);
    if (writeUs >= kSlowPersistUs)
      VLTrace("slow persist write: %llu us saved=%d", std::uint64_t(writeUs), rc);
    plat::platform().main.async([rc, folder] {
      if (rc < 0 && ::access(folder.c_str(), W_OK) != 0)
        plat::log(
            "Vorlen: cannot write %@ -- "
            "纠音开关、输入方案、词频都不会保存（宿主程序可能处于沙盒中）",
            folder);
    });
  });
}

// A missing pack list and an empty one count as equal. Null against "" gives bothEmpty and no
// rebuild, while any other difference in the JSON text rebuilds the engine.
void VorlenController::userDataChanged() {
  if (!_ime) return;
  const auto packs = VorlenEnabledPacksJSON();
  const bool bothEmpty = (!packs || packs->empty()) && (!_packsJSON || _packsJSON->empty());
  const bool packsChanged = !bothEmpty && packs != _packsJSON;
  if (packsChanged) {
    // The old engine is freed before the new one is built. When the dictionary files are missing,
    // the old engine stays and is only reloaded below.
    if (auto paths = VLDictionaryResources()) {
      _ime.reset();
      _packsJSON = packs;
      _ime = VLCreateEngine(*paths, _packsJSON);
      // The session passes every key from now on; its idle timer and observer find no engine.
      if (!_ime) return;
      _candWin = VorlenCandWindow::sharedPanel();
      VorlenLoadUserData(_ime.get());
      VLTrace("pack set changed -> engine rebuilt (%@)", _packsJSON ? *_packsJSON : "none");
    }
  }
  // The reload runs whether or not the packs changed, picking up words another window saved. The
  // scheme and its lock are then re-read into the shared state and the panel's buttons redrawn.
  VorlenLoadUserData(_ime.get());
  VLStateSetScheme(vorlen_ime_get_scheme(_ime.get()) & 0xFF);
  VLStateSetSchemeLocked(vorlen_ime_scheme_locked(_ime.get()) != 0);
  VorlenPanelWindow::sharedPanel()->refreshButtons();
  VLTrace("user data changed: reloaded and re-indexed for this session");
}
