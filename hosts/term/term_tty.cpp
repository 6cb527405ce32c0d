// Raw terminal input for the interactive host, and the restoring of the terminal on exit. The
// signals that end a terminal program (SIGINT, SIGTERM, SIGHUP when the terminal is closed) end
// the read loop instead, so that the host quits its usual way and saves what it has not saved.
#include "term_tty.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <utility>

#include "utf8.h"

namespace term {

namespace {

termios g_saved;
volatile std::sig_atomic_t g_raw = 0;
volatile std::sig_atomic_t g_quit_signal = 0;
// The signal handler writes a byte here: a wait for a key that began just before the signal
// came would otherwise go on until the next key.
int g_wake[2] = {-1, -1};

constexpr char kEnterScreen[] = "\x1b[?1049h";
constexpr char kLeaveScreen[] = "\x1b[?25h\x1b[?1049l";

void restore_terminal() {
  if (g_raw == 0) return;
  g_raw = 0;
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
  [[maybe_unused]] const ssize_t ignored =
      write(STDOUT_FILENO, kLeaveScreen, sizeof kLeaveScreen - 1);
}

// Only async-signal-safe calls: the quit itself runs in the read loop.
void on_signal(int signal_number) {
  g_quit_signal = signal_number;
  const char byte = 0;
  [[maybe_unused]] const ssize_t ignored = write(g_wake[1], &byte, 1);
}

bool open_wake_pipe() {
  if (pipe(g_wake) != 0) return false;
  for (const int fd : g_wake) {
    // Never blocking the handler, even after a burst of signals filled the pipe.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  return true;
}

enum class Input { Ready, None, Ended };

// Waits until standard input can be read (Ready), at most `timeout_ms` (-1: no bound; None when
// nothing came in time); Ended once a signal asked to quit or the wait itself fails.
Input wait_for_input(int timeout_ms) {
  pollfd fds[] = {{STDIN_FILENO, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
  for (;;) {
    if (g_quit_signal != 0) return Input::Ended;
    const int ready = poll(fds, 2, timeout_ms);
    if (ready > 0) return g_quit_signal != 0 ? Input::Ended : Input::Ready;
    if (ready == 0) return Input::None;
    if (errno != EINTR) return Input::Ended;
  }
}

// One byte of standard input once it can be read; none at the end of input.
std::optional<unsigned char> read_ready_byte() {
  unsigned char byte = 0;
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, &byte, 1);
    if (got == 1) return byte;
    if (got < 0 && errno == EINTR) continue;
    return std::nullopt;
  }
}

// One byte within `timeout_ms`; none at the end of input, once a signal asked to quit, or when
// nothing came in time.
std::optional<unsigned char> read_byte(int timeout_ms) {
  if (wait_for_input(timeout_ms) != Input::Ready) return std::nullopt;
  return read_ready_byte();
}

// After ESC: a lone Escape when nothing follows at once, else "[" or "O" and a final byte, or
// "[" digits "~" (Home 1/7, End 4/8). None for a sequence that names no key of ours.
std::optional<Key> escape_sequence() {
  const auto introducer = read_byte(30);
  if (!introducer) return Key{KeyName::Escape, {}};
  if (*introducer != '[' && *introducer != 'O') return std::nullopt;
  std::string body;
  for (;;) {
    const auto byte = read_byte(30);
    if (!byte) return std::nullopt;
    body += static_cast<char>(*byte);
    if (*byte >= 0x40 && *byte <= 0x7e) break;
  }
  if (body == "A") return Key{KeyName::Up, {}};
  if (body == "B") return Key{KeyName::Down, {}};
  if (body == "C") return Key{KeyName::Right, {}};
  if (body == "D") return Key{KeyName::Left, {}};
  if (body == "H" || body == "1~" || body == "7~") return Key{KeyName::Home, {}};
  if (body == "F" || body == "4~" || body == "8~") return Key{KeyName::End, {}};
  return std::nullopt;
}

// The rest of a UTF-8 character whose first byte is `lead`.
std::string utf8_character(unsigned char lead) {
  std::string text(1, static_cast<char>(lead));
  const int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  for (int i = 0; i < more; ++i) {
    const auto byte = read_byte(30);
    if (!byte) break;
    text += static_cast<char>(*byte);
  }
  return utf8::sanitize(text);
}

// The key that the byte `first` begins; none for bytes that make no key.
std::optional<Key> key_from(unsigned char first) {
  switch (first) {
    case 0x03:  // Ctrl-C
    case 0x04:  // Ctrl-D
      return Key{KeyName::Quit, {}};
    case 0x10:  // Ctrl-P
      return Key{KeyName::SwitchScheme, {}};
    case 0x14:  // Ctrl-T
      return Key{KeyName::ToggleAnnotation, {}};
    case 0x08:
    case 0x7f:
      return Key{KeyName::Backspace, {}};
    case '\r':
    case '\n':
      return Key{KeyName::Return, {}};
    case ' ':
      return Key{KeyName::Space, {}};
    case 0x1b:
      return escape_sequence();
    default:
      break;
  }
  if (first < 0x20 || (first >= 0x80 && first < 0xC0)) return std::nullopt;
  return Key{KeyName::Text, utf8_character(first)};
}

}  // namespace

bool on_terminal() {
  return isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0;
}

bool enter_raw_mode() {
  if (!on_terminal()) return false;
  if (tcgetattr(STDIN_FILENO, &g_saved) != 0) return false;
  termios raw = g_saved;
  // Ctrl-C, Ctrl-Z and Ctrl-S come in as keys; output keeps its processing.
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (!open_wake_pipe()) return false;
  struct sigaction quit {};
  quit.sa_handler = on_signal;
  sigemptyset(&quit.sa_mask);
  // Writes and sleeps of a save under way go on; the wait for a key is woken by the pipe.
  quit.sa_flags = SA_RESTART;
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &quit, nullptr);
  if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) != 0) return false;
  g_raw = 1;
  std::atexit(restore_terminal);
  [[maybe_unused]] const ssize_t ignored =
      write(STDOUT_FILENO, kEnterScreen, sizeof kEnterScreen - 1);
  return true;
}

void leave_raw_mode() {
  restore_terminal();
}

int quit_signal() {
  return g_quit_signal;
}

KeyWait read_key(int wait_ms) {
  for (;;) {
    const Input input = wait_for_input(wait_ms);
    if (input == Input::None) return {};
    const auto byte = input == Input::Ready ? read_ready_byte() : std::nullopt;
    if (!byte) return {std::nullopt, true};
    std::optional<Key> key = key_from(*byte);
    // A key cut short by the quit (an Escape that began an arrow's sequence) is not run.
    if (g_quit_signal != 0) return {std::nullopt, true};
    if (key) return {std::move(key), false};
  }
}

}  // namespace term
