// The input session: definitions of its process-wide state.
#include "ime.h"

namespace ime {

std::atomic<bool> AFTER_DIGITS{false};

}  // namespace ime
