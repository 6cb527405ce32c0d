// The bigram table as a session keeps it: every word once in a pool, the table's words by id,
// and each key's followers as a run of ids in file order. Built once from the loaded table and
// shared by every copy of the session.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data.h"
#include "flat_array.h"
#include "image_io.h"
#include "loaded.h"
#include "word_pool.h"

namespace data {

struct BigramTable {
  word_pool::WordPool words;                 // the keys first (ids below key_count), then the rest
  flat::Array<std::uint32_t> follower_ends;  // by key id: where its followers end
  flat::Array<std::uint32_t> followers;      // word ids

  static BigramTable build(const Bigrams& table);
  // The table that build(load_bigrams(path).value) gives, with the same error, read without
  // holding the follower lists as strings: a fraction of the memory and time.
  static json::Loaded<BigramTable> load(const std::string& path);
  void write_image(image_io::Writer& out) const;
  // Refuses follower runs out of order or past the ids, more keys than words, and ids not in
  // the pool.
  static std::optional<BigramTable> read_image(image_io::Reader& in);
  bool empty() const { return follower_ends.empty(); }
  // The followers of `key` in file order; none when the table has no such key.
  std::optional<word_pool::WordList> followers_of(std::string_view key) const;
};

}  // namespace data
