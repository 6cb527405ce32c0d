// The UI state: six process-wide values that mirror the active session's settings, for the
// status panel's buttons and the key handling, and the idle-fade clock the panel restarts each
// time it is shown. Main thread only.
#pragma once

// Input mode: 0 Chinese, 1 English, 2 tone-marked pinyin.
int VLStateInputMode();
// A stored mode as the key handling can use it: one it has no keys for is Chinese.
int VLValidInputMode(int stored);
void VLStateSetInputMode(int mode);
// Scheme: 0 pinyin, 1 wubi86.
int VLStateScheme();
void VLStateSetScheme(int scheme);
// Only one scheme is enabled, so the scheme toggle does nothing.
bool VLStateSchemeLocked();
void VLStateSetSchemeLocked(bool locked);
bool VLStateFullWidth();
void VLStateSetFullWidth(bool full_width);
bool VLStateCnPunct();
void VLStateSetCnPunct(bool cn_punct);
// Pronunciation annotation.
bool VLStateCorrect();
void VLStateSetCorrect(bool correct);

// The status panel was shown: the idle clock starts again from now.
void VLNotePanelShown();
