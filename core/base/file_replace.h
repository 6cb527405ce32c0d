// Replacing a file's contents so that a crash, a kill or a full disk at any moment leaves the old
// file or the new one, never part of one, and so that no other file beside it is ever touched:
// the user data save and the lexicon export both write this way.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace file_replace {

// A replacement writes "{target}.tmp.{pid}.{number}" beside the target, the number random: the
// process id lets a later save tell a leftover of a killed process from a file that is still
// being written.
inline constexpr std::string_view kTemporaryInfix = ".tmp.";

struct Permissions {
  mode_t created = 0600;       // of a new file, less the process's umask
  std::optional<mode_t> kept;  // set exactly when given: the replaced file's, so a chmod stays
};

// Replaces the file at `target` by one that holds `text`: the text goes into a temporary file of
// its own beside the target, created exclusively (a file already there under such a name is
// never written into nor renamed), flushed to the disk and renamed over the target; the folder
// is flushed after. On failure the error of the step that failed: the target is as it was and
// the temporary file is gone.
std::error_code replace(const std::string& target, std::string_view text,
                        const Permissions& permissions);

}  // namespace file_replace
