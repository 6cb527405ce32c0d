// The deactivate backstop and the input-source switch observer. Both wait 0.35 s because a
// switch between two applications deactivates one session just before activating the next:
// hiding at once would make the panel blink on every window change.
#include "VorlenSessionWatch.h"

#include "VLCapturedText.h"
#include "VLTrace.h"
#include "VorlenPanelWindow.h"
#include "front_state.h"
#include "platform.h"

namespace {

constexpr double kRecheckDelay = 0.35;

bool anySessionActive() {
  return !front_state().active.expired();
}

}  // namespace

bool VLInputSourceIsOurs() {
  const auto& current = plat::platform().input_sources.current;
  if (!current) return true;
  if (!current->id) return false;
  return current->id->starts_with(kVorlenSourcePrefix) ||
         current->id->starts_with(kVorlenSisterSourcePrefix);
}

void VLInstallInputSourceObserver() {
  plat::Platform& p = plat::platform();
  p.distributed_center.add_observer(
      plat::kSelectedKeyboardInputSourceChanged, nullptr, [](const plat::Notification&) {
        if (!plat::platform().input_sources.current || VLInputSourceIsOurs()) return;
        VLClearCapturedText();
        plat::platform().main.after(kRecheckDelay, [] {
          const bool active = anySessionActive();
          const bool ours = VLInputSourceIsOurs();
          VLTrace("tis-notify defer active=%d recheck=%d -> %@", int(active), int(ours),
                  ours ? "keep" : "HIDE");
          if (!ours && !active) VorlenPanelWindow::sharedPanel()->hidePanel();
        });
      });
}

void VLScheduleDeactivateBackstop() {
  plat::platform().main.after(kRecheckDelay, [] {
    // Another session became active meanwhile, whether or not the deactivated one still
    // exists: it owns the panel now.
    const bool active = anySessionActive();
    if (active) return;
    const bool ours = VLInputSourceIsOurs();
    VLTrace("deactivate backstop active=%d recheck=%d -> %@", int(active), int(ours),
            ours ? "keep" : "HIDE");
    if (!ours) VorlenPanelWindow::sharedPanel()->hidePanel();
  });
}
