// Checks that the tables read from a compiled image run on their arrays before any lookup uses
// them: an image is input like any file, and a damaged one must be refused, never read past.
#pragma once

#include <cstddef>
#include <cstdint>

#include "flat_array.h"

namespace image_checks {

// Whether `ends` (where each item ends, the first starting at 0) never decreases and its last
// value is exactly `total`; no ends fit only a total of 0.
inline bool ends_fit(const flat::Array<std::uint32_t>& ends, std::size_t total) {
  std::uint32_t last = 0;
  for (std::uint32_t end : ends) {
    if (end < last) return false;
    last = end;
  }
  return last == total;
}

// Whether every id is below `count`.
inline bool ids_below(const flat::Array<std::uint32_t>& ids, std::size_t count) {
  for (std::uint32_t id : ids) {
    if (id >= count) return false;
  }
  return true;
}

}  // namespace image_checks
