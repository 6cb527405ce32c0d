// The built word indexes as flat sorted arrays: key bytes with their end offsets, and for each
// key a run of word ids into the engine's word pool. A few bytes a word instead of a string, a
// vector and a tree node per key; lookups are a binary search and prefix scans walk in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "word_pool.h"

namespace pinyin {

// A word list as the indexes hand it out: a built run of ids into the word pool, or a list a
// copy of the engine changed. Valid until the next update of the engine.
class WordList {
 public:
  WordList(const std::uint32_t* ids, std::size_t size, const word_pool::WordPool& pool)
      : ids_(ids), size_(size), pool_(&pool) {}
  explicit WordList(const std::vector<std::string>& words) : size_(words.size()), words_(&words) {}

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view operator[](std::size_t i) const {
    return words_ != nullptr ? std::string_view((*words_)[i]) : pool_->word(ids_[i]);
  }
  std::string_view front() const { return (*this)[0]; }
  std::vector<std::string> to_vector() const;

  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;
    iterator() = default;
    iterator(const WordList* list, std::size_t at) : list_(list), at_(at) {}
    std::string_view operator*() const { return (*list_)[at_]; }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++at_;
      return before;
    }
    bool operator==(const iterator& other) const { return at_ == other.at_; }

   private:
    const WordList* list_ = nullptr;
    std::size_t at_ = 0;
  };
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, size_); }

 private:
  const std::uint32_t* ids_ = nullptr;
  std::size_t size_ = 0;
  const word_pool::WordPool* pool_ = nullptr;
  const std::vector<std::string>* words_ = nullptr;
};

struct FlatIndex {
  std::string key_bytes;                 // every key back to back, in byte order
  std::vector<std::uint32_t> key_ends;   // key i ends here in key_bytes
  std::vector<std::uint32_t> list_ends;  // the ids of key i end here in word_ids
  std::vector<std::uint32_t> word_ids;

  std::size_t size() const { return key_ends.size(); }
  std::string_view key(std::size_t i) const {
    const std::uint32_t begin = i == 0 ? 0 : key_ends[i - 1];
    return std::string_view(key_bytes).substr(begin, key_ends[i] - begin);
  }
  // The ids of key i.
  std::uint32_t* ids_begin(std::size_t i) {
    return word_ids.data() + (i == 0 ? 0 : list_ends[i - 1]);
  }
  const std::uint32_t* ids_begin(std::size_t i) const {
    return word_ids.data() + (i == 0 ? 0 : list_ends[i - 1]);
  }
  std::size_t list_size(std::size_t i) const {
    return list_ends[i] - (i == 0 ? 0 : list_ends[i - 1]);
  }
  WordList list(std::size_t i, const word_pool::WordPool& pool) const {
    return WordList(ids_begin(i), list_size(i), pool);
  }
  // Position of the first key not ordered before `text`.
  std::size_t lower_bound(std::string_view text) const;
  std::optional<std::size_t> find(std::string_view key) const;
  // Appends a key ordered after every held key, with its word ids.
  void append(std::string_view key, const std::vector<std::uint32_t>& ids);
};

}  // namespace pinyin
