// Work of a creation started beside the calling thread. Where no thread can be started (the
// process can have no more, EAGAIN, or a sandbox refuses new threads, EPERM) the work runs at
// get() on the caller's thread instead: a slower creation, never a failed one.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <system_error>
#include <tuple>
#include <type_traits>
#include <utility>

namespace background {

template <class F, class... Args>
auto start(F&& work, Args&&... args) {
  // Held apart from both launches: a launch that cannot start its thread has not run the work,
  // and the deferred one takes the same work over.
  auto bound = std::make_shared<std::tuple<std::decay_t<F>, std::decay_t<Args>...>>(
      std::forward<F>(work), std::forward<Args>(args)...);
  auto run = [bound] {
    return std::apply(
        [](auto& f, auto&... a) { return std::invoke(std::move(f), std::move(a)...); }, *bound);
  };
  // libstdc++'s own fallback of launch::async | launch::deferred covers EAGAIN only.
  try {
    return std::async(std::launch::async, run);
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, run);
  }
}

}  // namespace background
