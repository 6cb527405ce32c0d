// A key (a code point, a word id, a pair of them) -> value as two flat arrays: the keys ascending,
// each once, and the values alongside. Some 36,000 characters cost 8 to 12 bytes each instead of a
// hash node, and a lookup is a binary search over one array of 140 KB.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "flat_array.h"
#include "image_io.h"

namespace flat {

template <class T, class Key = std::uint32_t>
struct SortedMap {
  Array<Key> keys;  // ascending, each once
  Array<T> values;  // values[i] belongs to keys[i]

  std::size_t size() const { return keys.size(); }
  bool empty() const { return keys.empty(); }

  // The position of the key, none when it is not held.
  std::optional<std::size_t> index_of(Key key) const {
    const auto at = std::lower_bound(keys.begin(), keys.end(), key);
    if (at == keys.end() || *at != key) return std::nullopt;
    return static_cast<std::size_t>(at - keys.begin());
  }
  // The value of the key, nullptr when it is not held; valid while the map lives.
  const T* find(Key key) const {
    const auto at = index_of(key);
    return at ? &values[*at] : nullptr;
  }

  // From pairs in any order; of pairs with the same key the last one given wins.
  static SortedMap build(std::vector<std::pair<Key, T>> pairs) {
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Key> keys;
    std::vector<T> values;
    keys.reserve(pairs.size());
    values.reserve(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      if (i + 1 < pairs.size() && pairs[i + 1].first == pairs[i].first) continue;
      keys.push_back(pairs[i].first);
      values.push_back(pairs[i].second);
    }
    return SortedMap{Array<Key>(std::move(keys)), Array<T>(std::move(values))};
  }

  void write_image(image_io::Writer& out) const {
    out.array(keys);
    out.array(values);
  }
  // Refuses arrays of different lengths and keys that do not ascend.
  static std::optional<SortedMap> read_image(image_io::Reader& in) {
    SortedMap map{in.array<Key>(), in.array<T>()};
    if (!in.ok()) return std::nullopt;
    const bool ascending = std::adjacent_find(map.keys.begin(), map.keys.end(), [](Key a, Key b) {
                             return a >= b;
                           }) == map.keys.end();
    if (map.values.size() != map.keys.size() || !ascending) {
      in.refuse();
      return std::nullopt;
    }
    return map;
  }
};

}  // namespace flat
