// The UI state's getters and setters over the front end's state record.
#include "VLState.h"

#include "front_state.h"
#include "platform.h"

int VLStateInputMode() {
  return front_state().ui.mode;
}
// A stored value from Chinese through tone-marked pinyin passes unchanged; any value outside that
// range becomes Chinese.
int VLValidInputMode(int stored) {
  return stored >= VORLEN_IME_MODE_CHINESE && stored <= VORLEN_IME_MODE_TONE_PINYIN
             ? stored
             : VORLEN_IME_MODE_CHINESE;
}
// The setters store whatever they are given without a range check, so stored modes go through
// VLValidInputMode before they are used.
void VLStateSetInputMode(int mode) {
  front_state().ui.mode = mode;
}
int VLStateScheme() {
  return front_state().ui.scheme;
}
void VLStateSetScheme(int scheme) {
  front_state().ui.scheme = scheme;
}
bool VLStateSchemeLocked() {
  return front_state().ui.scheme_locked;
}
void VLStateSetSchemeLocked(bool locked) {
  front_state().ui.scheme_locked = locked;
}
bool VLStateFullWidth() {
  return front_state().ui.full_width;
}
void VLStateSetFullWidth(bool full_width) {
  front_state().ui.full_width = full_width;
}
bool VLStateCnPunct() {
  return front_state().ui.cn_punct;
}
void VLStateSetCnPunct(bool cn_punct) {
  front_state().ui.cn_punct = cn_punct;
}
bool VLStateCorrect() {
  return front_state().ui.correct;
}
void VLStateSetCorrect(bool correct) {
  front_state().ui.correct = correct;
}

// The panel's idle clock is the last-input time, so showing the panel restarts the fade as input
// would.
void VLNotePanelShown() {
  front_state().last_input_at = plat::platform().main.wall_seconds();
}
