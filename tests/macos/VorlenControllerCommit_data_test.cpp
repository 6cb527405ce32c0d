// The annotation font on commits into a text view of this process, with the real font file:
// Chinese characters, glyph tags and their combining marks in the font, other text plain.
#include <gtest/gtest.h>

#include <filesystem>

#include "controller_fixture.h"

namespace {

using controller_fixture::Sessions;
namespace fs = std::filesystem;

// The font file's name and the font reference are both built from this name.
constexpr const char* kFont = "Selmaru-Pinyin-Kai-Simplified";

TEST_F(Sessions, CommitsIntoALexiconTextViewGetTheAnnotationFontOnChineseOnly) {
  const fs::path font = fs::path(VORLEN_COREDATA_DIR) / (std::string(kFont) + ".ttf");
  if (!fs::exists(font)) GTEST_SKIP() << "no " << font;
  // The font is copied into the fixture's data folder before the client activates; overwriting
  // lets reruns copy again.
  fs::copy_file(font, data.dir / font.filename(), fs::copy_options::overwrite_existing);
  auto client = newClient();
  // A text view of this class with a font size, which are the conditions under which runs are
  // given.
  client->is_text_view = true;
  client->font_size = 13;
  client->class_name = "VLLexiconTextView";
  server->activate(client);
  auto c = controller(client);
  ASSERT_NE(c->ime(), nullptr);

  // Ranges are UTF-16 offset and length: the emoji and U+20000 take two units each, which puts 你
  // at offset 2 and makes the third run 4 units long.
  const plat::FontRef annotation{kFont, 13};
  struct Case {
    const char* name;
    std::u16string text;
    std::vector<plat::FontRun> runs;
  } cases[] = {
      {"Han and Latin", u"你a好", {{{0, 1}, annotation}, {{2, 1}, annotation}}},
      {"combining mark joins the run", u"好\u0301b", {{{0, 2}, annotation}}},
      {"glyph tag, compatibility and U+20000", u"\uE000\uF900\U00020000.", {{{0, 4}, annotation}}},
      {"an emoji is no run", u"\U0001F600你", {{{2, 1}, annotation}}},
  };
  for (const Case& k : cases) {
    const auto attributed = c->attributedCommitText(plat::to_utf8(k.text), client.get());
    ASSERT_TRUE(attributed) << k.name;
    EXPECT_EQ(attributed->runs, k.runs) << k.name;
  }
  EXPECT_FALSE(c->attributedCommitText("abc", client.get())) << "nothing to set";

  // The insertion applies the same runs to the client's text.
  c->insertCommit("你们", client.get(), true);
  EXPECT_EQ(client->font_runs(), (std::vector<plat::FontRun>{{{0, 2}, annotation}}));
  EXPECT_TRUE(tracedAnything(
      "commit font attr: attributed (Selmaru font attached) client=VLLexiconTextView"));
}

}  // namespace
