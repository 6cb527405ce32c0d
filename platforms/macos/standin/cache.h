// A cache of values by text key with a count limit, as the system's object cache: when full it
// drops an entry of its own choice (here the least recently used), so a caller must be able to
// make any value again. Main thread only.
#pragma once

#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace plat {

template <class V>
struct Cache {
  explicit Cache(std::size_t count_limit) : limit_(count_limit > 0 ? count_limit : 1) {}

  // The value stored under `key`, which becomes the most recently used; none when it was never
  // stored or has been dropped.
  std::optional<V> get(const std::string& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return std::nullopt;
    order_.splice(order_.begin(), order_, it->second);
    return it->second->second;
  }

  void set(const std::string& key, V value) {
    if (auto it = index_.find(key); it != index_.end()) {
      it->second->second = std::move(value);
      order_.splice(order_.begin(), order_, it->second);
      return;
    }
    if (order_.size() >= limit_) {
      index_.erase(order_.back().first);
      order_.pop_back();
    }
    order_.emplace_front(key, std::move(value));
    index_.emplace(key, order_.begin());
  }

  std::size_t size() const { return order_.size(); }

 private:
  using Entries = std::list<std::pair<std::string, V>>;
  std::size_t limit_;
  Entries order_;  // most recently used first
  std::unordered_map<std::string, typename Entries::iterator> index_;
};

}  // namespace plat
