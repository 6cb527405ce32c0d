// Index keys grouped by byte length, each group sorted bytewise, so that the keys extending a
// typed prefix come out shorter first and then bytewise at a cost that follows the answer, not
// the index: "sh" reaches "sha", "shi", ..., "shang" by one binary search per length.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "flat_array.h"
#include "image_io.h"

namespace pinyin {

struct KeyLengthIndex {
  // groups[n] holds the keys of n bytes back to back in byte order. Plain text with no pointers,
  // so a copied engine's index stays valid and costs only the key bytes.
  std::vector<flat::Text> groups;

  // Adds the key unless it is held already; the empty key is never held.
  void insert(std::string_view key);

  // No held key is longer than this.
  std::size_t longest() const { return groups.empty() ? 0 : groups.size() - 1; }

  // How many held keys are longer than `prefix` and begin with it.
  std::size_t count_longer(std::string_view prefix) const;

  // Calls f(key) for every key longer than `prefix` that begins with it, held here or in
  // `other` (which holds none of these keys), shorter first and then bytewise, until f returns
  // false. The views live until the next insert into either.
  template <class F>
  void for_each_longer_merged(const KeyLengthIndex& other, std::string_view prefix, F&& f) const {
    const std::size_t end = std::max(groups.size(), other.groups.size());
    for (std::size_t n = prefix.size() + 1; n < end; ++n) {
      const std::string_view mine =
          n < groups.size() ? flat::text_of(groups[n]) : std::string_view();
      const std::string_view theirs =
          n < other.groups.size() ? flat::text_of(other.groups[n]) : std::string_view();
      std::size_t at = n < groups.size() ? first_not_below(n, prefix) : 0;
      std::size_t other_at = n < other.groups.size() ? other.first_not_below(n, prefix) : 0;
      for (;;) {
        std::string_view key;
        const bool have_mine = at < mine.size();
        const bool have_theirs = other_at < theirs.size();
        if (!have_mine && !have_theirs) break;
        if (have_mine && (!have_theirs || mine.substr(at, n) < theirs.substr(other_at, n))) {
          key = mine.substr(at, n);
          at += n;
        } else {
          key = theirs.substr(other_at, n);
          other_at += n;
        }
        if (!key.starts_with(prefix)) break;
        if (!f(key)) return;
      }
    }
  }

  // Calls f(key) for every held key longer than `prefix` that begins with it, shorter first and
  // then bytewise, until f returns false. The views live until the next insert.
  template <class F>
  void for_each_longer(std::string_view prefix, F&& f) const {
    for_each_longer_merged(KeyLengthIndex{}, prefix, f);
  }

  void write_image(image_io::Writer& out) const;
  // Refuses a group whose bytes are not whole keys of its length.
  static std::optional<KeyLengthIndex> read_image(image_io::Reader& in);

 private:
  // Byte offset in groups[n] of the first key not ordered before `text`.
  std::size_t first_not_below(std::size_t n, std::string_view text) const;
  // Byte offset in groups[n] of the first key after every key beginning with `prefix`.
  std::size_t first_past_prefix(std::size_t n, std::string_view prefix) const;
};

}  // namespace pinyin
