// The shipped wubi86 table (coredata/wubi86_min.json): it loads, and well-known characters and
// words get their standard codes. Skipped when the file is absent.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "wubi86.h"

namespace {

TEST(WubiData, StandardCodesOfTheShippedTable) {
  const std::string path = VORLEN_COREDATA_DIR "/wubi86_min.json";
  if (!std::ifstream(path)) GTEST_SKIP() << path << " is absent";
  const wubi86::WubiEngine engine = wubi86::WubiEngine::load(path).value;
  ASSERT_GT(engine.code_count(), 10000u);

  struct Case {
    char32_t ch;
    const char* code;
  };
  const Case cases[] = {{U'工', "aaaa"}, {U'中', "khk"}, {U'国', "lgyi"}, {U'经', "xcag"}};
  for (const Case& c : cases) {
    EXPECT_EQ(engine.table->char_code(c.ch).value_or("(none)"), c.code);
  }
  EXPECT_EQ(engine.code_for_word("中国").value_or("-"), "khlg");
  const std::vector<std::string> words = engine.query("a", 24).words;
  ASSERT_FALSE(words.empty());
  EXPECT_EQ(words.front(), "工");
  const std::vector<wubi86::WildcardHit> hits = engine.query_wildcard("aaaz", 24);
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits.front().word, "工");
}

}  // namespace
