// Synchronous notification delivery; observers may add or remove observers while running.
#include "notifications.h"

#include <algorithm>

#include "runloop.h"

namespace plat {

ObserverId NotificationCenter::add_observer(std::string name, const void* sender,
                                            std::function<void(const Notification&)> fn,
                                            Delivery delivery, MainLoop* main) {
  std::lock_guard lock(mutex_);
  ObserverId id = next_id_++;
  observers_.push_back(Observer{id, std::move(name), sender, std::move(fn), delivery, main});
  return id;
}

void NotificationCenter::remove_observer(ObserverId id) {
  std::lock_guard lock(mutex_);
  std::erase_if(observers_, [&](const Observer& o) { return o.id == id; });
}

std::size_t NotificationCenter::observer_count() const {
  std::lock_guard lock(mutex_);
  return observers_.size();
}

void NotificationCenter::post(const Notification& n) {
  // Copy the matching observers first: a handler that removes itself or adds another must
  // not invalidate the walk, and the lock is not held while handlers run.
  std::vector<Observer> matching;
  {
    std::lock_guard lock(mutex_);
    for (const auto& o : observers_)
      if (o.name == n.name && (!o.sender || o.sender == n.object)) matching.push_back(o);
  }
  for (const auto& o : matching) {
    {
      std::lock_guard lock(mutex_);
      bool still = std::any_of(observers_.begin(), observers_.end(),
                               [&](const Observer& x) { return x.id == o.id; });
      if (!still) continue;
    }
    if (o.delivery == Delivery::MainQueue && o.main)
      o.main->async([fn = o.fn, n] { fn(n); });
    else
      o.fn(n);
  }
}

}  // namespace plat
