// Word -> its corpus frequency, flat: every word once in a word pool, its frequency beside it
// by id. Ids follow first insertion, so the pinyin build takes the pool over as the start of
// its own, and no corpus word is hashed a second time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "word_pool.h"

namespace data {

struct WordFreq {
  word_pool::WordPool words;
  std::vector<std::uint32_t> freqs;  // by word id

  std::size_t size() const { return words.size(); }
  bool empty() const { return words.size() == 0; }
  std::optional<std::uint32_t> find(std::string_view word) const {
    const auto id = words.find(word);
    return id ? std::optional(freqs[*id]) : std::nullopt;
  }
  // Sets the word's frequency, adding the word when new: a word given twice keeps the later.
  void insert_or_assign(std::string_view word, std::uint32_t freq);
  // Adds the word with this frequency unless it is held already; false then.
  bool try_emplace(std::string_view word, std::uint32_t freq);
  // Room for `count` words of about three characters each: the text grown by doubling would
  // touch twice the memory, and fresh pages are a large part of loading.
  void reserve(std::size_t count) {
    words.reserve(count);
    words.bytes.edit().reserve(count * 9);
    freqs.reserve(count);
  }

  // A loader adds its words unchecked and then indexes them all at once: a word given more than
  // once keeps its first place and its last value, as insert_or_assign would give.
  void append(std::string_view word, std::uint32_t freq) {
    words.append(word);
    freqs.push_back(freq);
  }
  void index_appended();

  // Walks (word, frequency) pairs in id order.
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::pair<std::string_view, std::uint32_t>;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = value_type;
    iterator() = default;
    iterator(const WordFreq* table, std::uint32_t id) : table_(table), id_(id) {}
    value_type operator*() const { return {table_->words.word(id_), table_->freqs[id_]}; }
    iterator& operator++() {
      ++id_;
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++id_;
      return before;
    }
    bool operator==(const iterator& other) const { return id_ == other.id_; }

   private:
    const WordFreq* table_ = nullptr;
    std::uint32_t id_ = 0;
  };
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, static_cast<std::uint32_t>(size())); }
};

}  // namespace data
