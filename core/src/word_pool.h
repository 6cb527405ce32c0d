// Distinct words stored once, back to back in one text, each named by a 32-bit id in the order
// they were added; a flat open-addressing table finds a word's id. Tables of per-word facts are
// then plain arrays indexed by id: a few bytes a word instead of a hash node and a string each.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace word_pool {

struct WordPool {
  std::string bytes;                // every word back to back
  std::vector<std::uint32_t> ends;  // ends[id]: where word id ends in bytes
  // Power-of-two open-addressing table of id + 1, 0 for an empty slot; at most half full.
  std::vector<std::uint32_t> slots;

  std::size_t size() const { return ends.size(); }
  std::string_view word(std::uint32_t id) const {
    const std::uint32_t begin = id == 0 ? 0 : ends[id - 1];
    return std::string_view(bytes).substr(begin, ends[id] - begin);
  }
  std::optional<std::uint32_t> find(std::string_view word) const;
  // The word's id, adding it after the others when it is new.
  std::uint32_t add(std::string_view word);
  // Room for this many words without growing the slot table.
  void reserve(std::size_t words);
};

}  // namespace word_pool
