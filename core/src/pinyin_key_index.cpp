// The length-grouped key index: binary search over fixed-width keys and in-order insertion.
#include "pinyin_key_index.h"

namespace pinyin {

namespace {

// Byte offset of the first key of the n-byte `group` for which `after` holds; `after` must be
// false for a prefix of the keys and true for the rest.
template <class After>
std::size_t partition_point(std::string_view group, std::size_t n, After after) {
  std::size_t low = 0;
  std::size_t high = group.size() / n;
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (after(std::string_view(group.data() + mid * n, n))) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  return low * n;
}

}  // namespace

std::size_t KeyLengthIndex::first_not_below(std::size_t n, std::string_view text) const {
  return partition_point(flat::text_of(groups[n]), n,
                         [&](std::string_view key) { return key >= text; });
}

std::size_t KeyLengthIndex::first_past_prefix(std::size_t n, std::string_view prefix) const {
  return partition_point(flat::text_of(groups[n]), n, [&](std::string_view key) {
    return key.substr(0, prefix.size()) > prefix;
  });
}

std::size_t KeyLengthIndex::count_longer(std::string_view prefix) const {
  std::size_t count = 0;
  for (std::size_t n = prefix.size() + 1; n < groups.size(); ++n) {
    count += (first_past_prefix(n, prefix) - first_not_below(n, prefix)) / n;
  }
  return count;
}

void KeyLengthIndex::insert(std::string_view key) {
  const std::size_t n = key.size();
  if (n == 0) return;
  if (groups.size() <= n) groups.resize(n + 1);
  const std::size_t at = first_not_below(n, key);
  std::vector<char>& group = groups[n].edit();
  if (at < group.size() && std::string_view(group.data() + at, n) == key) return;
  group.insert(group.begin() + static_cast<std::ptrdiff_t>(at), key.begin(), key.end());
}

void KeyLengthIndex::write_image(image_io::Writer& out) const {
  out.number(groups.size());
  for (const flat::Text& group : groups) out.array(group);
}

std::optional<KeyLengthIndex> KeyLengthIndex::read_image(image_io::Reader& in) {
  // Keys are typed letters: far fewer than this many bytes.
  constexpr std::uint64_t kMaxKeyLength = 4096;
  const std::uint64_t count = in.number();
  if (!in.ok() || count > kMaxKeyLength) {
    in.refuse();
    return std::nullopt;
  }
  KeyLengthIndex index;
  index.groups.reserve(count);
  for (std::size_t n = 0; n < count; ++n) {
    flat::Text group = in.text();
    if (!in.ok() || (n == 0 ? !group.empty() : group.size() % n != 0)) {
      in.refuse();
      return std::nullopt;
    }
    index.groups.push_back(std::move(group));
  }
  return index;
}

}  // namespace pinyin
