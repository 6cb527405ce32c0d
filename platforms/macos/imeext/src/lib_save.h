// The atomic save of the user data file userdata.json: a learned word must never be lost, so the
// file on disk is always either the old complete text or the new complete text.
#pragma once

#include <cstdint>
#include <string_view>

namespace lib {

inline constexpr std::int32_t kSaveFailed = -1;
inline constexpr std::int32_t kSaveNothingToDo = 0;
inline constexpr std::int32_t kSaveWritten = 1;

// Writes `text` (valid UTF-8) as userdata.json in `folder` (created with its parents when missing).
// Nothing to do for an empty text or folder, or when the file already holds exactly this text.
// Failure leaves the file as it was. An existing file that cannot be read as user data is kept
// beside it under a new name first (userdata.json.unreadable, .unreadable.1, ...). Saves from every
// thread of the process run one at a time.
std::int32_t save_user_text(std::string_view text, std::string_view folder);

}  // namespace lib
