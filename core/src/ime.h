// The input session. For now only the process-wide after-digits flag that commits set and the
// punctuation converter reads: after committing "3" the user expects "3.5", not "3。5".
#pragma once

#include <atomic>

namespace ime {

// True when the last committed text ended with an ASCII digit 0-9. Shared by every session and
// by the punctuation functions; all of them run on the thread that drives the sessions, so the
// atomic only keeps a stray caller on another thread well defined.
extern std::atomic<bool> AFTER_DIGITS;

}  // namespace ime
