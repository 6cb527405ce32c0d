// Learning in the session: the user's candidate order and user words from what is committed,
// their loading into the engines, and taking over loaded user data.
#include <algorithm>
#include <limits>
#include <string_view>
#include <unordered_set>

#include "correct.h"
#include "ime.h"
#include "utf8.h"

namespace ime {

namespace {

constexpr std::size_t kMaxWordChars = 8;
constexpr std::size_t kMaxLoadedWords = 2000;
constexpr std::size_t kSequencePieces = 4;
// Learned words enter the live lexicon at their third use.
constexpr std::uint32_t kLiveCount = 3;

bool holds(const std::vector<std::string>* list, std::string_view word) {
  return list != nullptr && std::find(list->begin(), list->end(), word) != list->end();
}

bool holds(const std::optional<pinyin::WordList>& list, std::string_view word) {
  return list && std::find(list->begin(), list->end(), word) != list->end();
}

}  // namespace

std::string Ime::plain_text(std::string_view text) const {
  return correct::plain_text(text, *corrector_data);
}

std::string Ime::order_key(std::string_view typed) const {
  return scheme == kSchemeWubi ? std::string(typed) : pinyin.canonical_key(typed);
}

bool Ime::learn(std::string_view typed, std::string_view word) {
  const std::string plain = plain_text(word);
  bool learned = false;
  if (!typed.empty() && (features & kFreqOrder) != 0) {
    // A wubi86 code lists only its own words: promoting another word there would lift nothing.
    if (scheme != kSchemeWubi || holds(wubi.words_of(typed), plain)) {
      user_data.promote(order_key(typed), plain);
      learned = true;
    }
  }
  if ((features & kUserWords) != 0 && learn_phrase_inner(plain, false)) learned = true;
  return learned;
}

bool Ime::learn_phrase_inner(std::string_view word, bool immediate) {
  const data::CorrectorData& record = *corrector_data;
  const std::size_t chars = utf8::count(word);
  if (chars < userdata::kMinWordChars || chars > kMaxWordChars || !record.has_chars()) {
    return false;
  }
  std::vector<std::string> readings;
  readings.reserve(chars);
  for (std::size_t pos = 0; pos < word.size();) {
    const auto info = record.char_entry(utf8::decode(word, pos));
    if (!info) return false;
    readings.emplace_back(info->default_reading());
  }
  const std::string text(word);
  const bool known = user_data.words.contains(text);
  // The dictionary's own words are found already; learning them would only fill the file.
  if (!known &&
      (record.phrase_readings_of(text).has_value() ||
       holds(pinyin.list_of(::pinyin::IndexName::main, ::pinyin::toneless_key(readings)), word))) {
    return false;
  }
  const bool added = user_data.learn_word(text, readings);
  const auto learned = user_data.words.find(text);
  if (learned == user_data.words.end()) return false;
  if ((added && immediate) || learned->second.count == kLiveCount) {
    pinyin.add_word(text, readings);
    indexed_words.insert(text);
  }
  return added;
}

bool Ime::learn_sequence_immediate(const std::vector<std::string>& pieces) {
  if ((features & kUserWords) == 0) return false;
  const std::size_t first = pieces.size() > kSequencePieces ? pieces.size() - kSequencePieces : 0;
  std::string joined;
  for (std::size_t i = first; i < pieces.size(); ++i) joined += plain_text(pieces[i]);
  if (utf8::count(joined) < userdata::kMinWordChars) return false;
  return learn_phrase_inner(joined, true);
}

std::optional<OrderEntry> Ime::unlearn(std::string_view typed, std::string_view word) {
  if ((features & kFreqOrder) == 0) return std::nullopt;
  OrderEntry entry{order_key(typed), plain_text(word)};
  if (!holds(user_data.order_for(entry.key), entry.word)) return std::nullopt;
  user_data.demote(entry.key, entry.word);
  return entry;
}

void Ime::reindex_user_words() {
  if ((features & kUserWords) == 0) return;
  user_data.decay();
  // Pinned words (an imported lexicon) come first whatever their count, a count of 0 included.
  const auto sort_count = [](const userdata::LearnedWord& w) {
    return w.pinned ? std::numeric_limits<std::uint32_t>::max() : w.count;
  };
  std::vector<std::pair<const std::string*, const userdata::LearnedWord*>> kept;
  for (const auto& [word, learned] : user_data.words) {
    if (learned.pinned || learned.count > 0) kept.emplace_back(&word, &learned);
  }
  std::sort(kept.begin(), kept.end(), [&](const auto& a, const auto& b) {
    const std::uint32_t ca = sort_count(*a.second);
    const std::uint32_t cb = sort_count(*b.second);
    return ca != cb ? ca > cb : *a.first < *b.first;
  });
  if (kept.size() > kMaxLoadedWords) kept.resize(kMaxLoadedWords);
  // The engines hold exactly the words kept here. A word cleared, replaced, decayed away or
  // beyond the first 2000 leaves their lists: left there, it stayed offered first, and typing it
  // again learned nothing, its key's list making it look like a dictionary word. The lists are
  // emptied of learned words only then: filing 2000 words into fresh copies of the built lists
  // took a load of them from 4 to 13 ms, where moving them to the front again costs nothing new.
  std::unordered_set<std::string_view> kept_words;
  for (const auto& [word, learned] : kept) kept_words.insert(*word);
  if (std::any_of(indexed_words.begin(), indexed_words.end(),
                  [&](const std::string& word) { return !kept_words.contains(word); })) {
    pinyin.forget_added_words();
    wubi.forget_added_words();
    indexed_words.clear();
  }
  for (const auto& [word, learned] : kept) {
    pinyin.add_word(*word, learned->readings);
    indexed_words.insert(*word);
  }
  for (const auto& [word, learned] : kept) {
    if (const auto code = wubi.code_for_word(*word)) wubi.add_word(*code, *word);
  }
}

void Ime::apply_user_data(userdata::UserData data) {
  const userdata::Settings& stored = data.settings;
  // Mixed lists are never a live choice: a stored 2 starts in pinyin and stays stored.
  if (stored.scheme == kSchemePinyin || stored.scheme == kSchemeWubi) {
    scheme = *stored.scheme;
  } else if (stored.scheme == kSchemeMixed) {
    scheme = kSchemePinyin;
  }
  if (scheme == kSchemePinyin && stored.scheme_pinyin == false && stored.scheme_wubi != false) {
    scheme = kSchemeWubi;
  } else if (scheme == kSchemeWubi && stored.scheme_wubi == false &&
             stored.scheme_pinyin != false) {
    scheme = kSchemePinyin;
  }
  if (stored.correct) correct = *stored.correct;
  features &= ~(kSuggest | kTypo | kFuzzy);
  if (stored.suggest == true) features |= kSuggest;
  if (stored.typo != false) features |= kTypo;
  if (stored.fuzzy == true) features |= kFuzzy;
  for (const auto& [key, words] : data.freq) pinyin.set_user_promoted(words);
  user_data = std::move(data);
  reindex_user_words();
}

}  // namespace ime
