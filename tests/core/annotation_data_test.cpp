// Readings that annotation gives in everyday sentences over the shipped coredata/ phrases, and
// the readings of the phrases themselves. The word model brings in pieces of running text (了吗,
// 了一, 到了) whose readings a converter or a dictionary gave out of context (liǎo); the particle
// must keep le in them, while a reading that a second reading confirmed (一只猫 zhī) still
// annotates, and a dictionary's own reading (长得 zhǎng de) stands. Last, a commit typed as a
// user types it. Skips when coredata/ is absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/shipped_session.h"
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

// The idiom pack, which holds the idioms that phrases.json leaves out (朝令暮改).
const data::PackFile* idiom_pack() {
  static const std::optional<data::PackFile> pack = data::load_pack(kDir + "/packs/chengyu.json");
  return pack ? &*pack : nullptr;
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
      {"有一只猫", 2, "zhi1"},         {"他长得很高", 2, "de"},
      {"这只猫很乖", 1, "zhi1"},       {"这只能说明问题", 1, "zhi3"},
      {"那只不过是玩笑", 1, "zhi3"},   {"这药千万只能吃一片", 4, "zhi3"},
      {"这只会让事情更糟", 1, "zhi3"}, {"那只会适得其反", 1, "zhi3"},
  };
  for (const auto& c : cases) {
    const auto got = readings(*record, c.text);
    ASSERT_EQ(got.size(), utf8::count(c.text)) << c.text;
    EXPECT_EQ(got[c.position], c.reading) << c.text;
  }
}

// Phrase readings as a native reader gives them. Where CC-CEDICT lists a word, its reading
// stands, neutral tones included (长得 zhǎng de, 早上好 zǎo shang hǎo), whatever a second
// annotator reading it character by character says; the model's words that no dictionary reads
// take a reading a second one confirms (了吗 le ma, 部分内容 bù fen). A dictionary's reading
// that no second annotator shares gives way where the data speaks against it too: a reading
// the character lacks (宏碁 jī, 狗狗 gōu) or one a word inside reads otherwise (负载均衡 zǎi,
// 负载 fù zài). Everyday words read with their neutral syllable (东西 dōng xi "thing", also in
// 这个东西), while the phrases of the other sense keep the full tone (东西方, 地方政府). 只 is
// zhǐ "only" (只会, 我只, 这只能, 这只会), zhī where it counts (一只, 这只, 每只) and in set words
// (船只, 只身, 形单影只); 明朝 is the Ming dynasty. 朝 set against the evening is zhāo "morning",
// also in the idiom pack's words (朝令暮改), and so is 朝阳 "rising" in 朝阳产业; 朝 is cháo of
// the court elsewhere (历三朝, 朝野上下) and in 朝阳 alone. A word whose capitalised CC-CEDICT
// entry is the everyday one reads so (中式 zhōng shì). A name reads as the place it comes from
// (天台宗 tāi as 天台山, 六合县 lù), 斗牛宫 dǒu of the Dipper, and 老子天下第一 with the
// braggart's 老子 lǎo zi.
TEST(AnnotationData, PhraseReadings) {
  const data::CorrectorData* record = shipped_record();
  if (record == nullptr) GTEST_SKIP() << "no coredata/";
  const struct {
    const char* phrase;
    std::vector<std::string> readings;
  } cases[] = {
      {"长得", {"zha3ng", "de"}},
      {"为人", {"we2i", "re2n"}},
      {"此为", {"ci3", "we2i"}},
      {"意为", {"yi4", "we2i"}},
      {"重做", {"cho2ng", "zuo4"}},
      {"重评", {"cho2ng", "pi2ng"}},
      {"投行", {"to2u", "ha2ng"}},
      {"年假", {"nia2n", "jia4"}},
      {"中签", {"zho4ng", "qia1n"}},
      {"欧冠", {"o1u", "gua4n"}},
      {"买东西", {"ma3i", "do1ng", "xi"}},
      {"部分内容", {"bu4", "fen", "ne4i", "ro2ng"}},
      {"贴吧", {"tie1", "ba1"}},
      {"吧主", {"ba1", "zhu3"}},
      {"藏人", {"za4ng", "re2n"}},
      {"道藏", {"da4o", "za4ng"}},
      {"滇藏", {"dia1n", "za4ng"}},
      {"早上好", {"za3o", "shang", "ha3o"}},
      {"没有关系", {"me2i", "yo3u", "gua1n", "xi"}},
      {"听起来", {"ti1ng", "qi", "lai"}},
      {"到了", {"da4o", "le"}},
      {"了吗", {"le", "ma"}},
      {"了一", {"le", "yi1"}},
      {"中的", {"zho1ng", "de"}},
      {"都会", {"do1u", "hui4"}},
      {"一个", {"yi1", "ge"}},
      {"占地面积", {"zha4n", "di4", "mia4n", "ji1"}},
      {"英语教学", {"yi1ng", "yu3", "jia4o", "xue2"}},
      {"负载均衡", {"fu4", "za4i", "ju1n", "he2ng"}},
      {"犬夜叉", {"qua3n", "ye4", "cha1"}},
      {"萨哈罗夫", {"sa4", "ha1", "luo2", "fu1"}},
      {"宏碁", {"ho2ng", "qi2"}},
      {"狗狗", {"go3u", "go3u"}},
      {"鸟人", {"nia3o", "re2n"}},
      {"不差", {"bu4", "cha4"}},
      {"张柏芝", {"zha1ng", "ba3i", "zhi1"}},
      {"曲周", {"qu1", "zho1u"}},
      {"劲爆", {"ji4n", "ba4o"}},
      {"守住", {"sho3u", "zhu4"}},
      {"阿难", {"a1", "na2n"}},
      {"伯颜", {"bo2", "ya2n"}},
      {"恁般", {"ne4n", "ba1n"}},
      {"第比利斯", {"di4", "bi3", "li4", "si1"}},
      {"藏拙", {"ca2ng", "zhuo1"}},
      {"东西", {"do1ng", "xi"}},
      {"这个东西", {"zhe4", "ge", "do1ng", "xi"}},
      {"东西方", {"do1ng", "xi1", "fa1ng"}},
      {"东西南北", {"do1ng", "xi1", "na2n", "be3i"}},
      {"东西走向", {"do1ng", "xi1", "zo3u", "xia4ng"}},
      {"地方", {"di4", "fang"}},
      {"这个地方", {"zhe4", "ge", "di4", "fang"}},
      {"地方政府", {"di4", "fa1ng", "zhe4ng", "fu3"}},
      {"知道", {"zhi1", "dao"}},
      {"不知道", {"bu4", "zhi1", "dao"}},
      {"我告诉你", {"wo3", "ga4o", "su", "ni3"}},
      {"多少钱", {"duo1", "shao", "qia2n"}},
      {"知多少", {"zhi1", "duo1", "sha3o"}},
      {"只知道", {"zhi3", "zhi1", "dao"}},
      {"只会", {"zhi3", "hui4"}},
      {"只需要", {"zhi3", "xu1", "ya4o"}},
      {"只剩下", {"zhi3", "she4ng", "xia4"}},
      {"我只", {"wo3", "zhi3"}},
      {"他只", {"ta1", "zhi3"}},
      {"就只", {"jiu4", "zhi3"}},
      {"宋江只", {"so4ng", "jia1ng", "zhi3"}},
      {"这只", {"zhe4", "zhi1"}},
      {"这只是", {"zhe4", "zhi3", "shi4"}},
      {"那只是", {"na4", "zhi3", "shi4"}},
      {"一只", {"yi1", "zhi1"}},
      {"几只", {"ji3", "zhi1"}},
      {"每只", {"me3i", "zhi1"}},
      {"十余只", {"shi2", "yu2", "zhi1"}},
      {"只猫", {"zhi1", "ma1o"}},
      {"船只", {"chua2n", "zhi1"}},
      {"猪只", {"zhu1", "zhi1"}},
      {"只身", {"zhi1", "she1n"}},
      {"只字不提", {"zhi1", "zi4", "bu4", "ti2"}},
      {"片言只语", {"pia4n", "ya2n", "zhi1", "yu3"}},
      {"形单影只", {"xi2ng", "da1n", "yi3ng", "zhi1"}},
      {"只争朝夕", {"zhi3", "zhe1ng", "zha1o", "xi1"}},
      {"明朝", {"mi2ng", "cha2o"}},
      {"这只能", {"zhe4", "zhi3", "ne2ng"}},
      {"那只能", {"na4", "zhi3", "ne2ng"}},
      {"这只不过", {"zhe4", "zhi3", "bu4", "guo4"}},
      {"那只不过", {"na4", "zhi3", "bu4", "guo4"}},
      {"这只会", {"zhe4", "zhi3", "hui4"}},
      {"那只会", {"na4", "zhi3", "hui4"}},
      {"千万只能", {"qia1n", "wa4n", "zhi3", "ne2ng"}},
      {"千万只要", {"qia1n", "wa4n", "zhi3", "ya4o"}},
      {"千万只", {"qia1n", "wa4n", "zhi1"}},
      {"朝令暮改", {"zha1o", "li4ng", "mu4", "ga3i"}},
      {"朝不保暮", {"zha1o", "bu4", "ba3o", "mu4"}},
      {"暮鼓朝钟", {"mu4", "gu3", "zha1o", "zho1ng"}},
      {"以夜继朝", {"yi3", "ye4", "ji4", "zha1o"}},
      {"历三朝", {"li4", "sa1n", "cha2o"}},
      {"一朝天子", {"yi1", "cha2o", "tia1n", "zi3"}},
      {"朝野上下", {"cha2o", "ye3", "sha4ng", "xia4"}},
      {"朝廷", {"cha2o", "ti2ng"}},
      {"朝气", {"zha1o", "qi4"}},
      {"朝阳", {"cha2o", "ya2ng"}},
      {"朝阳产业", {"zha1o", "ya2ng", "cha3n", "ye4"}},
      {"朝阳行业", {"zha1o", "ya2ng", "ha2ng", "ye4"}},
      {"中式", {"zho1ng", "shi4"}},
      {"神曲", {"she2n", "qu3"}},
      {"庄子", {"zhua1ng", "zi3"}},
      {"老子", {"la3o", "zi"}},
      {"老子天下第一", {"la3o", "zi", "tia1n", "xia4", "di4", "yi1"}},
      {"天台", {"tia1n", "ta2i"}},
      {"天台宗", {"tia1n", "ta1i", "zo1ng"}},
      {"天台乌药", {"tia1n", "ta1i", "wu1", "ya4o"}},
      {"六合县", {"lu4", "he2", "xia4n"}},
      {"斗牛宫", {"do3u", "niu2", "go1ng"}},
      {"生意", {"she1ng", "yi"}},
      {"王大爷", {"wa2ng", "da4", "ye"}},
  };
  const data::PackFile* idioms = idiom_pack();
  ASSERT_NE(idioms, nullptr);
  for (const auto& c : cases) {
    if (const auto readings = record->phrase_readings_of(c.phrase)) {
      EXPECT_EQ(readings->to_vector(), c.readings) << c.phrase;
    } else if (const auto idiom = idioms->words.find(c.phrase); idiom != idioms->words.end()) {
      EXPECT_EQ(idiom->second.r, c.readings) << c.phrase;
    } else {
      ADD_FAILURE() << c.phrase << " is no phrase nor idiom";
    }
  }
}

// Text annotated with an earlier font reads back with the readings it showed, also where no
// phrase gives a reading any more: 积 ji, which a wrong reading of 占地面积 once gave, at the glyph
// code it was published under.
TEST(AnnotationData, TextAnnotatedEarlierReadsBack) {
  const data::CorrectorData* record = shipped_record();
  if (record == nullptr) GTEST_SKIP() << "no coredata/";
  const std::vector<correct::Token> tokens =
      correct::parse("占地面" + utf8::encode(0xE7AB), *record, true);
  ASSERT_EQ(tokens.size(), 4u);
  ASSERT_NE(tokens[3].han(), nullptr);
  EXPECT_EQ(tokens[3].han()->code_point, U'积');
  EXPECT_EQ(tokens[3].han()->reading, "ji");
}

// What a typist sees: the candidate picked from the typed keys commits each character read
// other than by default as its glyph (这个东西: 个 ge, 西 xi; 这只猫: 只 zhī), and the others as
// they are (我只会说中文, 这只能: 只 zhǐ; 明朝: 朝 cháo of the dynasty; 中式: 中 zhōng).
TEST(AnnotationData, TypedWordsCommitWithTheirReadings) {
  const ime::Ime* shipped = shipped_session();
  if (shipped == nullptr) GTEST_SKIP() << "no coredata/";
  const struct {
    const char* keys;
    const char* text;
    std::vector<std::string> readings;
  } cases[] = {
      {"zhegedongxi", "这个东西", {"zhe4", "ge", "do1ng", "xi"}},
      {"wozhihuishuozhongwen", "我只会说中文", {"wo3", "zhi3", "hui4", "shuo1", "zho1ng", "we2n"}},
      {"zhezhimao", "这只猫", {"zhe4", "zhi1", "ma1o"}},
      {"zhezhishi", "这只是", {"zhe4", "zhi3", "shi4"}},
      {"yizhishou", "一只手", {"yi4", "zhi1", "sho3u"}},
      {"mingchao", "明朝", {"mi2ng", "cha2o"}},
      {"zhezhineng", "这只能", {"zhe4", "zhi3", "ne2ng"}},
      {"zhongshi", "中式", {"zho1ng", "shi4"}},
  };
  for (const auto& c : cases) {
    ime::Ime session = shipped->clone();
    session.correct = true;
    for (char key : std::string(c.keys)) session.on_char(static_cast<char32_t>(key));
    const auto picked = std::find_if(session.candidates.begin(), session.candidates.end(),
                                     [&](const ime::Candidate& k) { return k.text == c.text; });
    ASSERT_NE(picked, session.candidates.end()) << c.keys;
    // Each character as the font shows the reading: itself for the default, else its glyph.
    std::string expected;
    std::size_t pos = 0;
    for (const std::string& reading : c.readings) {
      const char32_t ch = utf8::decode(c.text, pos);
      const auto entry = session.corrector_data->char_entry(static_cast<std::uint32_t>(ch));
      ASSERT_TRUE(entry.has_value()) << c.text;
      const auto code = entry->glyph_code(reading);
      expected += reading == entry->default_reading() ? utf8::encode(ch)
                  : code                              ? utf8::encode(static_cast<char32_t>(*code))
                                                      : "?";
    }
    EXPECT_EQ(session.commit_picked(static_cast<std::int32_t>(picked - session.candidates.begin())),
              expected)
        << c.text;
  }
}

}  // namespace
