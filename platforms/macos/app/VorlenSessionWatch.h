// The process-wide checks that hide the status panel once the user has left this input method:
// the backstop after a deactivation and the observer of keyboard input-source switches.
#pragma once

// Input-source identifiers of this input method and of its sister input method: a source
// whose identifier starts with either is ours.
inline constexpr const char* kVorlenSourcePrefix = "com.quorvantel.inputmethod.Vorlen";
inline constexpr const char* kVorlenSisterSourcePrefix = "com.quorvantel.inputmethod.Selmaru";

// Whether the current keyboard input source is ours. No current source counts as ours (the
// panel stays); a source without an identifier does not.
bool VLInputSourceIsOurs();

// Observes switches of the selected keyboard input source; a switch to a foreign source hides
// the panel 0.35 s later unless a session is active by then. Once per process.
void VLInstallInputSourceObserver();

// 0.35 s after a deactivation: nothing when a session is active again, else hides the panel
// when the input source is foreign.
void VLScheduleDeactivateBackstop();
