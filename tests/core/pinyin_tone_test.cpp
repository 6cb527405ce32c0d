// Tone-mark rendering of typed pinyin and of dictionary readings.
#include "pinyin_tone.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* in;
  const char* want;
};

TEST(PinyinTone, TypedLettersTakeOneMarkPerRun) {
  const Case cases[] = {
      {"pin1yin1", "pīnyīn"},
      {"ni3hao3", "nǐhǎo"},
      {"xian1", "xiān"},
      {"liu2", "liú"},  // no a/e/o: the last of i/u/v
      {"gui4", "guì"},
      {"lv4", "lǜ"},
      {"lve4", "lüè"},  // e carries the mark, v still becomes ü
      {"lv", "lü"},
      {"ma5", "ma"},   // neutral tone: the 5 is dropped
      {"ma0", "ma0"},  // 0 and 6-9 are not tones and stay
      {"hao7", "hao7"},
      {"ng2", "ng"},  // nothing to mark, the digit is still consumed
      {"3", "3"},
      {"nihao3", "nihǎo"},  // one mark for the whole run
      {"ni3 hao", "nǐ hao"},
      {"Ma3", "Mǎ"},  // an upper-case letter is copied, the lower-case vowel marked
      {"MA3", "MA"},  // nothing lower-case to mark
      {"LV", "LV"},   // upper-case V is never ü
      {"zhong1国", "zhōng国"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pinyin::pinyin_letters_to_marked(c.in), c.want) << c.in;
  }
}

TEST(PinyinTone, PrettyMarksOnlyASingleToneDigitAfterAVowel) {
  const Case cases[] = {
      {"a1", "ā"},
      {"e2", "é"},
      {"i3", "ǐ"},
      {"o4", "ò"},
      {"u1", "ū"},
      {"v2", "ǘ"},
      {"lv4", "lǜ"},
      {"lve4", "lüè"},
      {"lv", "lü"},
      {"de", "de"},
      // Letters after the digit stay.
      {"zho1ng", "zhōng"},
      // Unlike typed letters, a 5 or 0 stays.
      {"de5", "de5"},
      {"ha0", "ha0"},
      // Two digits, a digit at the start, or no vowel before it: only v becomes ü.
      {"lv3e4", "lü3e4"},
      {"1a", "1a"},
      {"n2g", "n2g"},
      {"A1", "A1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pinyin::pretty(c.in), c.want) << c.in;
  }
}

}  // namespace
