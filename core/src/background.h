// Work of a creation started beside the calling thread. Where the process can have no more
// threads the work runs at get() on the caller's thread instead: a slower creation, never a
// failed one.
#pragma once

#include <future>
#include <utility>

namespace background {

template <class F, class... Args>
auto start(F&& work, Args&&... args) {
  return std::async(std::launch::async | std::launch::deferred, std::forward<F>(work),
                    std::forward<Args>(args)...);
}

}  // namespace background
