// The limits and names of the user data file (userdata.json) that every reader and writer of it
// shares: the engine, the C interface's save, the terminal host and the front end.
#pragma once

#include <cstddef>
#include <string>

namespace userdata {

// A userdata.json larger than this is refused unread, as one that is not user data: a heavy
// user's file is a few megabytes, and a file without end (a link to /dev/zero) must not be read
// until memory runs out.
inline constexpr std::size_t kMaxFileBytes = std::size_t{256} << 20;

// A save keeps an unreadable user data file at `path` under the first free one of these names:
// attempt 0 is "{path}.unreadable", attempt n "{path}.unreadable.{n}", up to kMaxAsideAttempts.
inline constexpr int kMaxAsideAttempts = 1000;
std::string aside_path(const std::string& path, int attempt);

}  // namespace userdata
