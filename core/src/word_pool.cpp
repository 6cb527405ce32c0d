// The word pool's lookup table: FNV-1a over the bytes, linear probing, doubled when half full.
#include "word_pool.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "image_checks.h"

namespace word_pool {
namespace {

std::uint32_t hash_of(std::string_view word) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : word) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

// Puts id into the first free slot of its probe run; the word is known to be absent.
void place(std::vector<std::uint32_t>& slots, std::uint32_t hash, std::uint32_t id) {
  // Masking works because the slot count is a power of two, and the loop ends because the table is
  // kept at most half full, so a free slot always exists.
  const std::size_t mask = slots.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    if (slots[at] == 0) {
      // The id is stored plus one, so that 0 stays the mark of an empty slot: id 0 is held as 1.
      slots[at] = id + 1;
      return;
    }
  }
}

void rehash(WordPool& pool, std::size_t slot_count) {
  std::vector<std::uint32_t>& slots = pool.slots.edit();
  // All old slots are dropped, and every id is placed again in id order, the new word included.
  slots.assign(slot_count, 0);
  for (std::uint32_t id = 0; id < pool.size(); ++id) place(slots, hash_of(pool.word(id)), id);
}

}  // namespace

std::optional<std::uint32_t> WordPool::find(std::string_view word) const {
  // A pool that was never added to or reserved has no table: it finds nothing, and this also keeps
  // the mask from being taken of size 0.
  if (slots.empty()) return std::nullopt;
  const std::size_t mask = slots.size() - 1;
  for (std::size_t at = hash_of(word) & mask;; at = (at + 1) & mask) {
    const std::uint32_t held = slots[at];
    // Nothing is ever deleted from the table, so a word never lies beyond a free slot of its probe
    // run: meeting one means the word is absent.
    if (held == 0) return std::nullopt;
    if (this->word(held - 1) == word) return held - 1;
  }
}

std::uint32_t WordPool::add(std::string_view word) {
  if (const auto id = find(word)) return *id;
  const auto id = static_cast<std::uint32_t>(ends.size());
  append(word);
  // ends already counts the new word. With 32 words in 64 slots, the 33rd gives 66 > 64 and a
  // rehash to 128. The first add gives 2 > 0 and 64 slots. The rehash places the new word itself.
  if (2 * ends.size() > slots.size()) {
    rehash(*this, slots.empty() ? 64 : 2 * slots.size());
  } else {
    place(slots.edit(), hash_of(word), id);
  }
  return id;
}

void WordPool::reserve(std::size_t words) {
  ends.edit().reserve(words);
  // This finds the smallest power of two from 64 that is at least twice the words: 100 words give
  // 256. The table only ever grows here.
  std::size_t slot_count = 64;
  while (slot_count < 2 * words) slot_count *= 2;
  if (slot_count > slots.size()) rehash(*this, slot_count);
}

void WordPool::append(std::string_view word) {
  // Ids and offsets are 32 bits; the shipped dictionary uses a few hundred thousand and a
  // few megabytes.
  if (ends.size() >= std::numeric_limits<std::uint32_t>::max() / 2 ||
      bytes.size() + word.size() > std::numeric_limits<std::uint32_t>::max()) {
    // Past these limits the 32-bit ends, and id + 1, would wrap, so the process stops instead.
    std::abort();
  }
  std::vector<char>& text = bytes.edit();
  text.insert(text.end(), word.begin(), word.end());
  ends.edit().push_back(static_cast<std::uint32_t>(text.size()));
}

bool WordPool::index_appended() {
  const std::size_t count = size();
  std::size_t slot_count = std::max<std::size_t>(slots.size(), 64);
  while (slot_count < 2 * count) slot_count *= 2;
  std::vector<std::uint32_t>& table = slots.edit();
  table.assign(slot_count, 0);
  // Hashes are computed once so that the grouping, the probes and the duplicate test all reuse
  // them.
  std::vector<std::uint32_t> hashes(count);
  for (std::uint32_t id = 0; id < count; ++id) hashes[id] = hash_of(word(id));
  // Ids grouped by the 4 KB region of the table where their probes start, so that each
  // region's inserts stay in a few cache lines; ids keep their order within a region.
  const std::size_t mask = slot_count - 1;
  const std::size_t region_slots = std::min<std::size_t>(slot_count, 1024);
  std::vector<std::uint32_t> region_ends(slot_count / region_slots + 1, 0);
  // This is a counting sort. Each id is counted under its region plus one, and the running sum
  // below turns region_ends[r] into the first position of region r.
  for (const std::uint32_t h : hashes) ++region_ends[(h & mask) / region_slots + 1];
  for (std::size_t r = 1; r < region_ends.size(); ++r) region_ends[r] += region_ends[r - 1];
  std::vector<std::uint32_t> by_region(count);
  for (std::uint32_t id = 0; id < count; ++id) {
    // The post-increment moves each region's start on to its next free position, keeping ids in id
    // order within a region.
    by_region[region_ends[(hashes[id] & mask) / region_slots]++] = id;
  }
  for (const std::uint32_t id : by_region) {
    for (std::size_t at = hashes[id] & mask;; at = (at + 1) & mask) {
      const std::uint32_t held = table[at];
      if (held == 0) {
        table[at] = id + 1;
        break;
      }
      if (hashes[held - 1] == hashes[id] && word(held - 1) == word(id)) {
        // A repeat leaves an empty table, so find() sees nothing. WordFreq::index_appended then
        // rebuilds its table by insert_or_assign.
        table.assign(slot_count, 0);
        return false;
      }
    }
  }
  return true;
}

void WordPool::write_image(image_io::Writer& out) const {
  out.array(bytes);
  out.array(ends);
  out.array(slots);
}

std::optional<WordPool> WordPool::read_image(image_io::Reader& in) {
  WordPool pool;
  pool.bytes = in.text();
  pool.ends = in.array<std::uint32_t>();
  pool.slots = in.array<std::uint32_t>();
  const std::size_t count = pool.ends.size();
  const std::size_t slot_count = pool.slots.size();
  bool fits = in.ok() && count < std::numeric_limits<std::uint32_t>::max() / 2 &&
              image_checks::ends_fit(pool.ends, pool.bytes.size()) &&
              (slot_count & (slot_count - 1)) == 0 && (count == 0 || 2 * count <= slot_count);
  std::size_t used = 0;
  for (std::size_t i = 0; fits && i < slot_count; ++i) {
    if (pool.slots[i] > count) fits = false;
    if (pool.slots[i] != 0) ++used;
  }
  // Used slots must number the words exactly: each id may be held once, and none may be missing.
  if (!fits || used != count) {
    in.refuse();
    return std::nullopt;
  }
  return pool;
}

std::vector<std::string> WordList::to_vector() const {
  std::vector<std::string> out;
  out.reserve(size_);
  for (std::string_view word : *this) out.emplace_back(word);
  return out;
}

}  // namespace word_pool
