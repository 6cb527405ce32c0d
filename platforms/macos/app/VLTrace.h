// The trace log: one timestamped line per call in Library/Logs/Quorvantel/ime_trace.log, kept
// below 4 MiB by cutting off its oldest part. Callable from the main thread and the save queue.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation.h"

inline constexpr std::uint64_t kTraceMaxBytes = 4'194'304;
inline constexpr std::uint64_t kTraceKeepBytes = 2'097'152;

// Appends "<unix seconds> <text>\n". Never fails visibly: a line that cannot be written is
// dropped.
void VLTraceText(const std::string& text);

// What the user typed, committed or selected never goes into the trace: lines give its length
// in UTF-16 units instead.
inline std::uint64_t VLUtf16Length(std::string_view utf8) {
  return plat::to_utf16(utf8).size();
}

template <class... A>
void VLTrace(std::string_view fmt, A&&... args) {
  VLTraceText(plat::format(fmt, std::forward<A>(args)...));
}
