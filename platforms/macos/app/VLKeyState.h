// The key handling's process-wide state: secure input, the controller that saw the last key,
// the pending Shift press, and what the punctuation converter inserted since its last reset.
#pragma once

#include <memory>
#include <string>

#include "platform.h"

class VorlenController;

// Process-wide; lives in FrontState.
struct VLKeyState {
  // The previous event saw secure input on.
  bool secureInput = false;
  // The controller that saw the last key down, and when (wall-clock seconds).
  std::weak_ptr<VorlenController> lastKeyController;
  double lastKeyAt = 0;
  // The pending Shift press (0: none) and the client it was pressed in.
  double shiftDownAt = 0;
  std::weak_ptr<plat::Client> shiftTapClient;
  // The converted punctuation inserted since the converter's history was last reset: a
  // replacement may only take back text that is still this.
  std::u16string punctWritten;
};

// Empties the punctuation converter's history, and ours with it.
void VLResetPunctuation();
// The flags-changed and mouse-activity monitors that Shift taps need. Once per process.
void VLInstallShiftMonitors();
// A flags change seen by a monitor, handed to the session it concerns.
void VLShiftMonitorHandler(const plat::Event& event);
// A mouse press, drag or scroll: a pending Shift press is no tap, and the caret may have moved.
void VLShiftMouseHandler();
