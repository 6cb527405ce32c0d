// The input controller: one per client input session. It builds the session's engine from the
// bundle's dictionary files, loads the user's data into it, drives the shared status panel while
// its session is active, saves after every change and reloads when another window saved.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform.h"
#include "vorlen_ime.h"

struct VorlenCandWindow;

// The controller class name that the bundle's Info.plist gives the input-method server.
inline constexpr const char* kVorlenControllerClass = "VorlenController";

struct VorlenImeFree {
  void operator()(ImeHandle* handle) const { vorlen_ime_free(handle); }
};
using VorlenImePtr = std::unique_ptr<ImeHandle, VorlenImeFree>;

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

  static std::optional<std::string> userDataPath();
  static void loadUserDataInto(ImeHandle* handle);

  // The session's engine; null for an inert controller.
  ImeHandle* ime() const { return _ime.get(); }
  const std::optional<std::string>& packsJSON() const { return _packsJSON; }
  bool isSelectionPolling() const { return _selPollTimer.has_value(); }

 private:
  VorlenController() = default;
  void setUp();

  VorlenImePtr _ime;
  std::optional<std::string> _packsJSON;
  std::shared_ptr<VorlenCandWindow> _candWin;
  // Index of the shown page's first row in the candidate list.
  std::int64_t _pageStart = 0;
  std::optional<plat::Timer> _floatIdleTimer;
  std::optional<plat::Timer> _selPollTimer;
  std::optional<plat::ObserverId> _userDataObserver;
};
