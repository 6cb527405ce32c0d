// Trace log writing: the one-time path set-up with the move from the old folder, the size rule
// and the append, serialised by one lock per line.
//
// File states and the call that moves between them (append_locked):
//   size <= 4 MiB          -> the line is appended.
//   size  > 4 MiB, a line boundary within the last 2 MiB and a non-empty tail after it
//                          -> the file becomes that tail, then the trim note, then the line.
//   size  > 4 MiB otherwise (unreadable, no LF after the cut, empty tail, replace failed)
//                          -> the file is emptied and the line becomes its first line.
#include "VLTrace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "front_state.h"
#include "platform.h"

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> set_up_trace_path() {
  const auto& library = plat::platform().folders.library;
  if (!library) return std::nullopt;
  std::error_code ec;
  fs::path dir = *library / "Logs" / "Quorvantel";
  fs::create_directories(dir, ec);
  fs::path path = dir / "ime_trace.log";

  // Logs written before the folder was renamed move over once, and only when the new place
  // is still free; the old folder goes when nothing else is left in it.
  fs::path old_dir = *library / "Logs" / "Vorlen";
  fs::path old_path = old_dir / "ime_trace.log";
  if (fs::exists(old_path, ec) && !fs::exists(path, ec)) {
    fs::rename(old_path, path, ec);
    if (!ec) {
      std::error_code list_ec;
      fs::directory_iterator it(old_dir, list_ec);
      if (!list_ec && it == fs::directory_iterator()) fs::remove(old_dir, ec);
    }
  }
  // A log made before files were created owner-only is closed to others now.
  if (fs::exists(path, ec))
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace,
                    ec);
  return path;
}

bool write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Makes `bytes` the whole file: a private temporary file renamed over the log, so a crash
// mid-way leaves the old log rather than half a tail.
bool replace_file(const fs::path& path, const std::string& bytes) {
  fs::path tmp = path;
  tmp += ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = write_all(fd, bytes);
  ok = ::close(fd) == 0 && ok;
  std::error_code ec;
  if (ok) fs::rename(tmp, path, ec);
  if (!ok || ec) {
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

// The tail to keep of an oversized file: everything after the first LF at or after
// size - 2 MiB; none when the file cannot be read or holds no such LF.
std::optional<std::string> trace_tail(const fs::path& path, std::uint64_t size) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  std::uint64_t cut = size - kTraceKeepBytes;
  if (cut >= data.size()) return std::nullopt;
  std::size_t lf = data.find('\n', cut);
  if (lf == std::string::npos) return std::nullopt;
  return data.substr(lf + 1);
}

// Opens for appending; a missing file is created empty (owner-only: the log records what the
// user does). An existing file is never truncated here.
int open_for_append(const fs::path& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  return fd;
}

// One line, with the trace lock held. The trim note is written by calling this again, not
// VLTraceText, since the lock is not re-entrant.
void append_locked(const fs::path& path, const std::string& text) {
  struct stat st {};
  std::uint64_t size = ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  if (size > kTraceMaxBytes) {
    auto tail = trace_tail(path, size);
    if (tail && !tail->empty() && replace_file(path, *tail)) {
      append_locked(path, plat::format("--- trace log trimmed: %lu -> %lu bytes, tail kept", size,
                                       tail->size()));
    } else {
      replace_file(path, "");
    }
  }
  auto secs = static_cast<long>(std::trunc(plat::platform().main.wall_seconds()));
  std::string line = plat::format("%ld %@\n", secs, text);
  int fd = open_for_append(path);
  if (fd < 0) return;
  write_all(fd, line);  // a failed write loses this line only
  ::close(fd);
}

}  // namespace

void VLTraceText(const std::string& text) {
  FrontState& state = front_state();
  state.trace_setup.call([&] { state.trace_path = set_up_trace_path(); });
  if (!state.trace_path) return;
  std::lock_guard lock(state.trace_mutex);
  append_locked(*state.trace_path, text);
}
