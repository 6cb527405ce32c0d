// A map by code point read as a plain array for the index build, which looks up every
// character of some hundred thousand phrases: one load instead of a binary search of fifteen
// steps over the sorted map. Code points past the CJK planes are looked up in the map.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sorted_map.h"

namespace pinyin {

template <class T>
class CharLookup {
 public:
  // Keeps a reference to `map`, which must outlive the lookup.
  explicit CharLookup(const flat::SortedMap<T>& map) : map_(&map) {
    const std::size_t end = map.empty() ? 0 : std::min<std::size_t>(map.keys.back() + 1, kDense);
    values_.resize(end);
    held_.resize(end);
    for (std::size_t i = 0; i < map.size() && map.keys[i] < end; ++i) {
      values_[map.keys[i]] = map.values[i];
      held_[map.keys[i]] = 1;
    }
  }

  // The value of `c`, nullptr when the map holds none; valid while the lookup lives.
  const T* find(char32_t c) const {
    if (c < held_.size()) return held_[c] != 0 ? &values_[c] : nullptr;
    return map_->find(c);
  }

 private:
  static constexpr std::size_t kDense = 0x40000;  // the basic, supplementary and tertiary planes
  const flat::SortedMap<T>* map_;
  std::vector<T> values_;
  std::vector<std::uint8_t> held_;
};

}  // namespace pinyin
