// Distinct words stored once, back to back in one text, each named by a 32-bit id in the order
// they were added; a flat open-addressing table finds a word's id. Tables of per-word facts are
// then plain arrays indexed by id: a few bytes a word instead of a hash node and a string each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "flat_array.h"
#include "image_io.h"

namespace word_pool {

struct WordPool {
  flat::Text bytes;                 // every word back to back
  flat::Array<std::uint32_t> ends;  // ends[id]: where word id ends in bytes
  // Power-of-two open-addressing table of id + 1, 0 for an empty slot; at most half full.
  flat::Array<std::uint32_t> slots;

  std::size_t size() const { return ends.size(); }
  std::string_view word(std::uint32_t id) const {
    const std::uint32_t begin = id == 0 ? 0 : ends[id - 1];
    return std::string_view(bytes.data() + begin, ends[id] - begin);
  }
  std::optional<std::uint32_t> find(std::string_view word) const;
  // The word's id, adding it after the others when it is new.
  std::uint32_t add(std::string_view word);
  // Room for this many words without growing the slot table.
  void reserve(std::size_t words);
  // Adds the word after the others without looking it up, for a loader that indexes all its
  // words at once: find() and add() see none of them until index_appended().
  void append(std::string_view word);
  // Builds the slot table anew for every word, region by region instead of one random probe a
  // word; false, and a table that finds nothing, when a word is held twice.
  bool index_appended();

  void write_image(image_io::Writer& out) const;
  // Refuses ends that run backwards or past the bytes, and a slot table that is not a power of
  // two at most half full of ids below the pool's size (a probe then always meets a free slot).
  static std::optional<WordPool> read_image(image_io::Reader& in);
};

// A set of distinct texts kept as a word pool: a few bytes a text instead of a hash node.
struct WordSet {
  WordPool pool;

  // False when the text was held already.
  bool insert(std::string_view text) {
    const std::size_t before = pool.size();
    pool.add(text);
    return pool.size() != before;
  }
  bool contains(std::string_view text) const { return pool.find(text).has_value(); }
  bool empty() const { return pool.size() == 0; }
  std::size_t size() const { return pool.size(); }
  void reserve(std::size_t texts) { pool.reserve(texts); }

  void write_image(image_io::Writer& out) const { pool.write_image(out); }
  static std::optional<WordSet> read_image(image_io::Reader& in) {
    auto pool = WordPool::read_image(in);
    if (!pool) return std::nullopt;
    return WordSet{std::move(*pool)};
  }
};

// A list of words as a table hands it out: a run of ids into a pool, or a vector of words (a
// list a copy of an engine changed). Valid while both stay unchanged.
class WordList {
 public:
  WordList(const std::uint32_t* ids, std::size_t size, const WordPool& pool)
      : ids_(ids), size_(size), pool_(&pool) {}
  explicit WordList(const std::vector<std::string>& words) : size_(words.size()), words_(&words) {}

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view operator[](std::size_t i) const {
    return words_ != nullptr ? std::string_view((*words_)[i]) : pool_->word(ids_[i]);
  }
  std::string_view front() const { return (*this)[0]; }
  // The pool id of word i; none in a list of words.
  std::optional<std::uint32_t> id(std::size_t i) const {
    if (words_ != nullptr) return std::nullopt;
    return ids_[i];
  }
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
  const WordPool* pool_ = nullptr;
  const std::vector<std::string>* words_ = nullptr;
};

}  // namespace word_pool
