// Opening and reading files that may be anything at all: whatever a user or a broken install
// left at a path. A FIFO would block the reader forever, a link to /dev/zero would be read until
// memory runs out, and a folder fails only once it is read. Only regular files are opened, and
// nothing here throws.
#pragma once

#include <cstddef>
#include <string>

#include "result.h"

namespace file_read {

// The refusal of a path that is a FIFO, a device, a socket or a folder.
inline constexpr const char* kNotRegular = "not a regular file";

// A read-only descriptor of the regular file at `path` (symbolic links followed), opened
// without ever waiting on a FIFO; the caller closes it. Fails with kNotRegular or the system's
// error text ("No such file or directory", "Permission denied").
Result<int> open_regular(const std::string& path);

// The bytes of the regular file at `path` when it holds at most `max_bytes`; the size is
// checked before anything is read. Fails like open_regular, when the file is larger, or with
// the system's read error.
Result<std::string> read_regular(const std::string& path, std::size_t max_bytes);

}  // namespace file_read
