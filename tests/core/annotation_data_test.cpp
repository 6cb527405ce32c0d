// Readings that annotation gives in everyday sentences over the shipped coredata/ phrases. The
// word model brings in pieces of running text (了吗, 了一, 到了) whose readings a converter or a
// dictionary gave out of context (liǎo); the particle must keep le in them, while a reading that
// a second reading confirmed (一只猫 zhī) still annotates. Skips when coredata/ is absent.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "correct.h"
#include "data.h"
#include "utf8.h"

namespace {

const std::string kDir = VORLEN_COREDATA_DIR;

const data::CorrectorData* shipped_record() {
  static const std::optional<data::CorrectorData> record =
      []() -> std::optional<data::CorrectorData> {
    if (!data::file_exists(kDir + "/index.json")) return std::nullopt;
    auto loaded = data::load_data_with_words(kDir + "/index.json", kDir + "/phrases.json",
                                             kDir + "/words.json");
    if (!loaded) return std::nullopt;
    return std::move(*loaded);
  }();
  return record ? &*record : nullptr;
}

// The reading of every character as a commit with annotation on decides it.
std::vector<std::string> readings(const data::CorrectorData& record, const std::string& text) {
  std::vector<correct::Token> tokens = correct::parse(text, record, false);
  correct::resolve(tokens, record, true, {});
  correct::apply_sandhi(tokens, record);
  std::vector<std::string> out;
  for (const correct::Token& token : tokens) {
    out.push_back(token.han() != nullptr ? token.han()->reading : "");
  }
  return out;
}

TEST(AnnotationData, ReadingsInEverydaySentences) {
  const data::CorrectorData* record = shipped_record();
  if (record == nullptr) GTEST_SKIP() << "no coredata/";
  const struct {
    const char* text;
    std::size_t position;  // in characters
    const char* reading;
  } cases[] = {
      {"你懂了吗", 2, "le"},           {"我们到了吗", 3, "le"},
      {"他挖了一个洞", 2, "le"},       {"她成为了一名医生", 3, "le"},
      {"他办了一场新的展览", 2, "le"}, {"大家看到了新的希望", 4, "le"},
      {"在传说中的地方", 4, "de"},     {"我们都会去", 2, "do1u"},
      {"有一只猫", 2, "zhi1"},
  };
  for (const auto& c : cases) {
    const auto got = readings(*record, c.text);
    ASSERT_EQ(got.size(), utf8::count(c.text)) << c.text;
    EXPECT_EQ(got[c.position], c.reading) << c.text;
  }
}

}  // namespace
