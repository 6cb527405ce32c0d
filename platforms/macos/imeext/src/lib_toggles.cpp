// Taking the stored settings of another copy of the user data.
#include "lib_toggles.h"

#include "ime.h"
#include "mode.h"

namespace lib {

void take_toggles(const userdata::Settings& from, userdata::Settings& to) {
  if (from.mode && *from.mode <= mode::kTonePinyin) to.mode = from.mode;
  if (from.scheme && *from.scheme <= ime::kSchemeMixed) to.scheme = from.scheme;
  if (from.full_width) to.full_width = from.full_width;
  if (from.cn_punct) to.cn_punct = from.cn_punct;
  if (from.correct) to.correct = from.correct;
  if (from.scheme_pinyin || from.scheme_wubi) {
    to.scheme_pinyin = from.scheme_pinyin;
    to.scheme_wubi = from.scheme_wubi;
  }
  if (from.suggest) to.suggest = from.suggest;
  if (from.typo) to.typo = from.typo;
  if (from.fuzzy) to.fuzzy = from.fuzzy;
  if (from.auto_hide_secs) to.auto_hide_secs = from.auto_hide_secs;
}

}  // namespace lib
