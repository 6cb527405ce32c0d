// Flattening the loaded bigram table and looking its keys up.
#include "bigram_table.h"

#include <unordered_map>

#include "distinct_words.h"
#include "image_checks.h"
#include "json.h"

namespace data {

BigramTable BigramTable::build(const Bigrams& table) {
  BigramTable out;
  word_pool::DistinctWords keys(out.words, table.size());
  std::vector<const std::vector<std::string>*> lists;
  lists.reserve(table.size());
  for (const auto& [key, list] : table) {
    keys.append(key);  // key i gets id i
    lists.push_back(&list);
  }
  keys.finish();
  std::size_t follower_count = 0;
  for (const std::vector<std::string>* list : lists) follower_count += list->size();
  std::vector<std::uint32_t>& followers = out.followers.edit();
  std::vector<std::uint32_t>& ends = out.follower_ends.edit();
  followers.reserve(follower_count);
  ends.reserve(lists.size());
  for (const std::vector<std::string>* list : lists) {
    for (const std::string& word : *list) followers.push_back(out.words.add(word));
    ends.push_back(static_cast<std::uint32_t>(followers.size()));
  }
  // The room the arrays grew into would stay resident with the table.
  out.followers.shrink_to_fit();
  out.words.bytes.shrink_to_fit();
  out.words.ends.shrink_to_fit();
  return out;
}

json::Loaded<BigramTable> BigramTable::load(const std::string& path) {
  json::Loaded<BigramTable> out;
  out.value = build({});
  if (!file_exists(path)) return out;
  // Every word once, in the order first read; each list as a run of those words' ids.
  word_pool::WordPool seen;
  std::vector<std::uint32_t> seen_ids;
  struct List {
    std::uint32_t key;  // in `seen`
    std::size_t begin;
    std::size_t end;  // in seen_ids
  };
  std::vector<List> lists;
  // Key -> its list: a map of the same key type and room, given the keys in the same order as
  // the one load_bigrams fills, lists its keys in the same order, which build() gives ids in.
  std::unordered_map<std::string, std::size_t> list_of;
  if (const std::size_t entries = likely_entries(path, kBigramBytesPerEntry)) {
    list_of.reserve(entries);
    // A follower takes at least 4 bytes ("的",); room not written to costs no memory.
    seen_ids.reserve(room_for_file(path) / 4);
  }
  std::string word;
  out.error = json::read_file(path, [&](json::Reader& r) {
    return r.read_object([&](std::string_view key) {
      const std::size_t begin = seen_ids.size();
      if (!r.read_array([&](std::size_t) {
            if (!r.read_string(word)) return false;
            seen_ids.push_back(seen.add(word));
            return true;
          })) {
        return false;
      }
      list_of.insert_or_assign(std::string(key), lists.size());
      lists.push_back({seen.add(key), begin, seen_ids.size()});
      return true;
    });
  });
  if (out.error) return out;

  // As build() numbers them: the keys in the map's order, then each new follower in turn.
  constexpr std::uint32_t kNone = UINT32_MAX;
  std::vector<std::uint32_t> id_of(seen.size(), kNone);
  BigramTable& table = out.value = BigramTable();
  word_pool::DistinctWords words(table.words, seen.size(), seen.bytes.size());
  std::uint32_t next = 0;
  std::vector<const List*> ordered;
  ordered.reserve(list_of.size());
  std::size_t follower_count = 0;
  for (const auto& [key, at] : list_of) {
    const List& list = lists[at];
    id_of[list.key] = next++;
    words.append(key);
    ordered.push_back(&list);
    follower_count += list.end - list.begin;
  }
  std::vector<std::uint32_t>& followers = table.followers.edit();
  std::vector<std::uint32_t>& ends = table.follower_ends.edit();
  followers.reserve(follower_count);
  ends.reserve(ordered.size());
  for (const List* list : ordered) {
    for (std::size_t at = list->begin; at < list->end; ++at) {
      std::uint32_t& id = id_of[seen_ids[at]];
      if (id == kNone) {
        id = next++;
        words.append(seen.word(seen_ids[at]));
      }
      followers.push_back(id);
    }
    ends.push_back(static_cast<std::uint32_t>(followers.size()));
  }
  words.finish();
  table.words.bytes.shrink_to_fit();
  table.words.ends.shrink_to_fit();
  return out;
}

std::optional<word_pool::WordList> BigramTable::followers_of(std::string_view key) const {
  const auto id = words.find(key);
  if (!id || *id >= follower_ends.size()) return std::nullopt;
  const std::uint32_t begin = *id == 0 ? 0 : follower_ends[*id - 1];
  return word_pool::WordList(followers.data() + begin, follower_ends[*id] - begin, words);
}

void BigramTable::write_image(image_io::Writer& out) const {
  words.write_image(out);
  out.array(follower_ends);
  out.array(followers);
}

std::optional<BigramTable> BigramTable::read_image(image_io::Reader& in) {
  auto words = word_pool::WordPool::read_image(in);
  if (!words) return std::nullopt;
  BigramTable table;
  table.words = std::move(*words);
  table.follower_ends = in.array<std::uint32_t>();
  table.followers = in.array<std::uint32_t>();
  if (!in.ok() || table.follower_ends.size() > table.words.size() ||
      !image_checks::ends_fit(table.follower_ends, table.followers.size()) ||
      !image_checks::ids_below(table.followers, table.words.size())) {
    in.refuse();
    return std::nullopt;
  }
  return table;
}

}  // namespace data
