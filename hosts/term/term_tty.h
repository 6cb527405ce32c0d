// The terminal in raw mode for the interactive host: keys read one at a time, with the escape
// sequences of the arrows, Home and End decoded, on the alternate screen; the terminal is given
// back as it was on every way out. SIGINT, SIGTERM and SIGHUP (the terminal closed) end the input
// as Ctrl-D does, so that the host quits its usual way and saves what it has not saved yet.
#pragma once

#include <optional>

#include "term_keys.h"

namespace term {

// Whether standard input and output are both a terminal.
bool on_terminal();

// Switches standard input to raw mode and standard output to the alternate screen; false when
// either is not a terminal or the mode cannot be set.
bool enter_raw_mode();

// Restores the terminal; nothing when raw mode is not on.
void leave_raw_mode();

// What a wait for the next key brought: a key, nothing within the wait, or the end.
struct KeyWait {
  std::optional<Key> key;
  bool ended = false;  // the end of input, or a signal asked to quit
};

// Waits for the next key, sleeping in poll, at most `wait_ms` milliseconds for its first byte
// (-1: as long as it takes). Bytes that make no key (an unknown escape sequence, a control
// character without a meaning here) are skipped.
KeyWait read_key(int wait_ms);

// The signal (SIGINT, SIGTERM or SIGHUP) that asked the host to quit since raw mode was entered;
// 0 when none did.
int quit_signal();

}  // namespace term
