// The ways the pinyin engine changes after its build: a learned word goes to the front of every
// list it belongs to, the learned words all leave again, and installing the session's corpus
// words re-sorts every list once.
// Learning goes through put_first, which keeps the key indexes in step; the re-sort sorts the
// built lists as word ids and this copy's own lists as words.
#include <algorithm>

#include "pinyin.h"
#include "text.h"

namespace pinyin {
namespace {

// The key and its u-spellings: "lve" with rule (lue, lve) gives lve, lue. Appended spellings are
// walked too, so a key with two v-forms reaches every mix of them.
std::vector<std::string> u_spellings(
    const std::string& key, const std::vector<std::pair<std::string, std::string>>& rules) {
  std::vector<std::string> spellings{key};
  for (std::size_t i = 0; i < spellings.size(); ++i) {
    for (const auto& [u, v] : rules) {
      if (spellings[i].find(v) == std::string::npos) continue;
      std::string spelling = text::replace_all(spellings[i], v, u);
      if (std::find(spellings.begin(), spellings.end(), spelling) == spellings.end()) {
        spellings.push_back(std::move(spelling));
      }
    }
  }
  return spellings;
}

}  // namespace

void PinyinEngine::add_word(const std::string& word, const std::vector<std::string>& readings) {
  if (word.empty() || readings.size() != utf8::count(word)) return;
  const std::string key = toneless_key(readings);
  if (key.empty()) return;
  mark_changed();
  for (const std::string& spelling : u_spellings(key, tables->uv_rules)) {
    put_first(IndexName::main, spelling, word);
  }
  user_promoted.insert(word);

  // Under the split its own readings make: 西安 learned as xi an goes under "xa", where the
  // first split of "xian" would be the one syllable of 先.
  Segmentation own;
  for (std::size_t at = 0, i = 0; i < readings.size(); ++i) {
    const std::size_t length = toneless(readings[i]).size();
    own.push_back(std::string_view(key).substr(at, length));
    at += length;
  }
  for (const std::string& form : mixed_forms(key, own)) put_first(IndexName::mixed, form, word);
  const std::string initials = initials_of(own);
  if (initials.size() > 1 && initials.size() < key.size()) {
    put_first(IndexName::abbrev, initials, word);
  }
}

void PinyinEngine::forget_added_words() {
  mark_changed();
  // Only add_word changes lists after the build (the corpus install sorts the built ones too).
  changed_indexes = WordIndexes{};
}

void PinyinEngine::set_corpus_words(const TextSet& words) {
  word_pool::WordPool pooled;
  pooled.reserve(words.size());
  for (const std::string& word : words) pooled.add(word);
  set_corpus_word_pool(pooled);
}

void PinyinEngine::set_corpus_word_pool(const word_pool::WordPool& words) {
  if (words.size() == 0) return;
  PinyinTables& tables = own_tables();
  for (std::uint8_t& marks : tables.word_marks.edit()) marks &= ~kCorpusWord;
  for (std::uint32_t id = 0; id < words.size(); ++id) tables.mark(words.word(id), kCorpusWord);
  tables.corpus_word_count = words.size();
  tables.release_room();
  sort_built_lists();
  for (auto& [key, list] : changed_indexes.main) sort_main_list(key, list);
  std::vector<ListRank> ranks;
  for (IndexName which : {IndexName::abbrev, IndexName::mixed}) {
    for (auto& [key, list] : changed_indexes.named(which)) {
      ranks.clear();
      for (const std::string& word : list) ranks.push_back(list_rank(word));
      sort_by_list_rank(list, ranks);
    }
  }
}

void PinyinEngine::set_user_promoted(const std::vector<std::string>& words) {
  mark_changed();
  user_promoted.insert(words.begin(), words.end());
}

}  // namespace pinyin
