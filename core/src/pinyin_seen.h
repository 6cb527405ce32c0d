// A set of words seen while gathering a result list, held as views of strings that outlive it.
// Open addressing keeps a 1,000-word answer, rebuilt on every keystroke, free of per-word
// allocations.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace pinyin {

// Words already taken, as views: the strings viewed must stay where they are while the set is in
// use. Linear probing: a node-based set spent most of a 1,024-word query in malloc.
class SeenWords {
 public:
  // Adds the word; false when it was there already.
  bool insert(std::string_view word) {
    if (2 * (size_ + 1) > slots_.size()) grow();
    std::string_view& slot = slots_[find_slot(slots_, word)];
    if (slot.data() != nullptr) return false;
    slot = word;
    ++size_;
    return true;
  }
  bool contains(std::string_view word) const {
    return !slots_.empty() && slots_[find_slot(slots_, word)].data() != nullptr;
  }

 private:
  // A free slot has a null view: a held word, even "", points into its string.
  static std::size_t find_slot(const std::vector<std::string_view>& slots, std::string_view word) {
    const std::size_t mask = slots.size() - 1;
    const std::size_t hash = std::hash<std::string_view>{}(word);
    std::size_t i = hash & mask;
    while (slots[i].data() != nullptr && slots[i] != word) i = (i + 1) & mask;
    return i;
  }
  void grow() {
    std::vector<std::string_view> old(std::max<std::size_t>(32, 2 * slots_.size()));
    old.swap(slots_);
    for (std::string_view word : old) {
      if (word.data() != nullptr) slots_[find_slot(slots_, word)] = word;
    }
  }
  std::vector<std::string_view> slots_;
  std::size_t size_ = 0;
};

}  // namespace pinyin
