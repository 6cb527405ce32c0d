// Association: after a commit, the words that commonly follow its end, from the bigram table
// the session installs once per engine build.
#include <utility>

#include "ime.h"
#include "utf8.h"

namespace ime {

// Contexts of up to four characters: "中华人民" can lead to "共和国".
constexpr std::size_t kMaxContextChars = 4;

void Ime::set_bigrams(data::Bigrams table) {
  // The engine ranks the table's words first among equals; an empty table leaves it as it was.
  // The table's pool holds each of its words once: no set of them is built first.
  auto built = std::make_shared<const data::BigramTable>(data::BigramTable::build(table));
  pinyin.set_corpus_word_pool(built->words);
  bigrams = std::move(built);
  update_candidates();
}

std::vector<std::string> Ime::suggest(std::string_view previous, std::size_t limit) const {
  if (previous.empty() || (features & kSuggest) == 0) return {};
  // starts[t - 1] is where the last t characters begin.
  std::vector<std::size_t> starts;
  for (std::size_t at = previous.size(); at > 0 && starts.size() < kMaxContextChars;) {
    at = utf8::prev_boundary(previous, at);
    starts.push_back(at);
  }
  for (auto start = starts.rbegin(); start != starts.rend(); ++start) {
    const auto found = bigrams->followers_of(previous.substr(*start));
    if (!found) continue;
    std::vector<std::string> kept;
    for (std::string_view follower : *found) {
      if (kept.size() == limit) break;
      // After "谢谢" the table of "谢" may list "谢" again: it is not offered.
      if (previous.ends_with(follower)) continue;
      kept.emplace_back(follower);
    }
    if (!kept.empty()) return kept;
  }
  return {};
}

}  // namespace ime
