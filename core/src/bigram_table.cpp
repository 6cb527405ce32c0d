// Flattening the loaded bigram table and looking its keys up.
#include "bigram_table.h"

#include "distinct_words.h"
#include "image_checks.h"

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
