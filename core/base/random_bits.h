// Numbers nobody can foresee, for names and marks that others must not guess or repeat: the
// user file's lineage ids, the temporary files of a replacement.
#pragma once

#include <cstdint>

namespace random_bits {

// 64 bits from the system's random source. Where it gives none (a sandbox that refuses
// getrandom and /dev/urandom), the process, the moment and a count mixed: a save must not fail
// for want of one, and no two calls of one process give the same.
std::uint64_t draw();

}  // namespace random_bits
