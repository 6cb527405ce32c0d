// Taking the stored settings of another copy of the user data.
#include "lib_toggles.h"

#include "ime.h"
#include "mode.h"

namespace lib {

void take_toggles(const userdata::Settings& from, userdata::Settings& to) {
  // A mode past kTonePinyin is skipped, so a value written by a newer version never replaces this
  // one's.
  if (from.mode && *from.mode <= mode::kTonePinyin) to.mode = from.mode;
  if (from.scheme && *from.scheme <= ime::kSchemeMixed) to.scheme = from.scheme;
  if (from.full_width) to.full_width = from.full_width;
  if (from.cn_punct) to.cn_punct = from.cn_punct;
  if (from.correct) to.correct = from.correct;
  // Both switches are copied when either is set, so an unset one in `from` clears its partner in
  // `to` too.
  if (from.scheme_pinyin || from.scheme_wubi) {
    to.scheme_pinyin = from.scheme_pinyin;
    to.scheme_wubi = from.scheme_wubi;
  }
  if (from.suggest) to.suggest = from.suggest;
  if (from.typo) to.typo = from.typo;
  if (from.fuzzy) to.fuzzy = from.fuzzy;
  if (from.auto_hide_secs) to.auto_hide_secs = from.auto_hide_secs;
}

userdata::Settings untouched_toggles(const userdata::Settings& from, const userdata::Settings& mine,
                                     const userdata::Settings& saved) {
  // Starts from everything `from` holds, then unsets each setting this handle changed since
  // `saved`, so that take_toggles leaves those alone.
  userdata::Settings out = from;
  const auto keep_own = [](auto& taken, const auto& own, const auto& last) {
    // Example: mine.full_width true, saved.full_width false, so out.full_width becomes unset and
    // the handle keeps true.
    if (own != last) taken.reset();
  };
  keep_own(out.mode, mine.mode, saved.mode);
  keep_own(out.scheme, mine.scheme, saved.scheme);
  keep_own(out.full_width, mine.full_width, saved.full_width);
  keep_own(out.cn_punct, mine.cn_punct, saved.cn_punct);
  keep_own(out.correct, mine.correct, saved.correct);
  // Dropped as a pair to match take_toggles, which copies the two switches together.
  if (mine.scheme_pinyin != saved.scheme_pinyin || mine.scheme_wubi != saved.scheme_wubi) {
    out.scheme_pinyin.reset();
    out.scheme_wubi.reset();
  }
  keep_own(out.suggest, mine.suggest, saved.suggest);
  keep_own(out.typo, mine.typo, saved.typo);
  keep_own(out.fuzzy, mine.fuzzy, saved.fuzzy);
  keep_own(out.auto_hide_secs, mine.auto_hide_secs, saved.auto_hide_secs);
  return out;
}

}  // namespace lib
