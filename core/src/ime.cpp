// The input session: construction, the keystroke operations on the composition, the scheme
// switch and the candidate rebuild.
#include "ime.h"

#include <future>
#include <utility>

#include "background.h"

namespace ime {

std::atomic<bool> AFTER_DIGITS{false};

namespace {

// Frees the container whole: assigning {} to a hash map keeps its bucket array.
template <class T>
void release(T& container) {
  T().swap(container);
}

}  // namespace

Ime Ime::new_with_wubi(data::CorrectorData record, wubi86::WubiEngine wubi) {
  return new_with_wubi(std::move(record), std::move(wubi), nullptr);
}

Ime Ime::new_with_wubi(data::CorrectorData record, wubi86::WubiEngine wubi,
                       std::shared_ptr<const data::BigramTable> bigrams) {
  Ime session;
  // Sealing the record only reads its phrase map until the map is dropped, and so does the
  // pinyin build: the flat phrase table is made beside the build, the map dropped after both.
  std::future<data::PhraseTable> phrases;
  if (!record.phrase_readings.empty()) {
    phrases =
        background::start([&record] { return data::PhraseTable::build(record.phrase_readings); });
  }
  // The table's words rank first among equals from the build on; an empty table installs none.
  static const word_pool::WordPool kNoWords;
  session.pinyin = ::pinyin::PinyinEngine::build(record, bigrams ? bigrams->words : kNoWords);
  // The pinyin tables hold the frequencies, the packs and what the alternatives gave; the
  // record's copies would go unread.
  record.corpus_freq = data::WordFreq();
  release(record.word_pack);
  release(record.word_alternatives);
  if (phrases.valid()) record.phrases = phrases.get();
  release(record.phrase_readings);
  session.corrector_data = std::make_shared<const data::CorrectorData>(std::move(record));
  session.wubi = std::move(wubi);
  if (bigrams) {
    session.bigrams = std::move(bigrams);
    session.update_candidates();  // as set_bigrams does
  }
  return session;
}

void Ime::on_char(char32_t c) {
  AFTER_DIGITS = false;
  composer.push(c);
  update_candidates();
}

void Ime::backspace() {
  AFTER_DIGITS = false;
  if (!composer.backspace()) {
    // Backspace at the start of "nihao" throws the whole composition away.
    reset();
  } else if (composer.text.empty()) {
    candidates.clear();
  } else {
    update_candidates();
  }
}

void Ime::caret_home() {
  composer.caret = 0;
  update_candidates();
}

void Ime::caret_end() {
  composer.caret = composer.text.size();
  update_candidates();
}

bool Ime::caret_left() {
  if (!composer.left()) return false;
  update_candidates();
  return true;
}

bool Ime::caret_right() {
  if (!composer.right()) return false;
  update_candidates();
  return true;
}

void Ime::reset() {
  composer.clear();
  candidates.clear();
}

void Ime::set_scheme(std::uint8_t s) {
  const auto& settings = user_data.settings;
  if (s == kSchemePinyin && settings.scheme_pinyin == false) return;
  if (s == kSchemeWubi && settings.scheme_wubi == false) return;
  scheme = s;
  user_data.settings.scheme = s;
  update_candidates();
}

}  // namespace ime
