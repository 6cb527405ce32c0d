// The built word indexes as flat sorted arrays: key bytes with their end offsets, and for each
// key a run of word ids into the engine's word pool. A few bytes a word instead of a string, a
// vector and a tree node per key; lookups are a binary search and prefix scans walk in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "flat_array.h"
#include "image_io.h"
#include "word_pool.h"

namespace pinyin {

using word_pool::WordList;

struct FlatIndex {
  flat::Text key_bytes;                  // every key back to back, in byte order
  flat::Array<std::uint32_t> key_ends;   // key i ends here in key_bytes
  flat::Array<std::uint32_t> list_ends;  // the ids of key i end here in word_ids
  flat::Array<std::uint32_t> word_ids;

  std::size_t size() const { return key_ends.size(); }
  std::string_view key(std::size_t i) const {
    const std::uint32_t begin = i == 0 ? 0 : key_ends[i - 1];
    return std::string_view(key_bytes.data() + begin, key_ends[i] - begin);
  }
  // The ids of key i, for reordering them (a mapped index is first copied out).
  std::uint32_t* ids_begin(std::size_t i) {
    return word_ids.edit().data() + (i == 0 ? 0 : list_ends[i - 1]);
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
  // Appends a key with its word ids. Keys must come in the order the lookups assume: lower_bound
  // and find take bytewise order; other orders bring their own search.
  void append(std::string_view key, const std::vector<std::uint32_t>& ids);
  // Room for appending this many keys, key bytes and word ids without growing.
  void reserve(std::size_t keys, std::size_t key_byte_count, std::size_t ids);

  void write_image(image_io::Writer& out) const;
  // Refuses key or list ends out of order or past their arrays, and word ids not below
  // `word_count` (the size of the pool they name).
  static std::optional<FlatIndex> read_image(image_io::Reader& in, std::size_t word_count);
};

}  // namespace pinyin
