// The trace log: one timestamped line per call in Library/Logs/Quorvantel/ime_trace.log, kept
// below 4 MiB by cutting off its oldest part. Callable from the main thread and the save queue.
#pragma once

#include <cstdint>
#include <string>

#include "foundation.h"

inline constexpr std::uint64_t kTraceMaxBytes = 4'194'304;
inline constexpr std::uint64_t kTraceKeepBytes = 2'097'152;

// Appends "<unix seconds> <text>\n". Never fails visibly: a line that cannot be written is
// dropped.
void VLTraceText(const std::string& text);

template <class... A>
void VLTrace(std::string_view fmt, A&&... args) {
  VLTraceText(plat::format(fmt, std::forward<A>(args)...));
}
