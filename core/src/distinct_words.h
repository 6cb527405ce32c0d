// Filling a new word pool with words known to be distinct, such as the keys of a map: each is
// appended without the lookup that WordPool::add makes, and the lookup table is built once at
// the end. The pool comes out as adding the same words in the same order would leave it.
#pragma once

#include <cstdlib>
#include <limits>
#include <string_view>

#include "word_pool.h"

namespace word_pool {

class DistinctWords {
 public:
  // `pool` must be empty; `count` is how many words will come, `bytes` about how long they are.
  DistinctWords(WordPool& pool, std::size_t count, std::size_t bytes = 0) : _pool(pool) {
    pool.ends.edit().reserve(count);
    pool.bytes.edit().reserve(bytes);
  }

  // Gives the word the next id; the caller knows it is not in the pool.
  void append(std::string_view word) {
    std::vector<char>& bytes = _pool.bytes.edit();
    // The limits WordPool::add keeps: ids and offsets are 32 bits.
    if (_pool.size() >= std::numeric_limits<std::uint32_t>::max() / 2 ||
        bytes.size() + word.size() > std::numeric_limits<std::uint32_t>::max()) {
      std::abort();
    }
    bytes.insert(bytes.end(), word.begin(), word.end());
    _pool.ends.edit().push_back(static_cast<std::uint32_t>(bytes.size()));
  }

  // Builds the lookup table over every word appended.
  void finish() { _pool.reserve(_pool.size()); }

 private:
  WordPool& _pool;
};

}  // namespace word_pool
