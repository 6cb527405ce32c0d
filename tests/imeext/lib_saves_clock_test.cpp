// No clock decides what the saves keep. The host that clears the lexicon, or the hosts beside
// it, have a wall clock 40 days behind, 40 days ahead or a century ahead: the words cleared
// stay gone through the saves of a host with the right clock and of a host that loaded before
// the clear, what those learned stays, and the file keeps nothing of the clear.
#include <gtest/gtest.h>

#include <string>

#include "imeext/handle_fixture.h"
#include "imeext/shifted_clock.h"
#include "vorlen_ime.h"

namespace {

using handle_fixture::DataSet;
using handle_fixture::Handle;
using handle_fixture::holds_learned_word;
using shifted_clock::kDay;

constexpr const char* kLoaded =
    R"({"version":1,"freq":{"haoni":["好你"]},"words":{"好你":{"readings":["ha3o","ni3"],)"
    R"("count":2},"你你":{"readings":["ni3","ni3"],"count":1}},"lineage":["c10c0c10c0c10c0c"]})";

TEST(SavesAndClocks, AHostWithAWrongClockLosesAndRestoresNothing) {
  struct Case {
    const char* name;
    std::int64_t clearing, others;
  };
  const Case cases[] = {
      {"the clearing host 40 days behind", -40 * kDay, 0},
      {"the clearing host 40 days ahead", 40 * kDay, 0},
      {"the clearing host a century ahead", 36525 * kDay, 0},
      {"the other hosts 40 days behind", 0, -40 * kDay},
      {"the other hosts a century ahead", 0, 36525 * kDay},
  };
  for (const Case& c : cases) {
    DataSet set;
    const auto folder = set.dir / "user";
    handle_fixture::write_file(folder / "userdata.json", kLoaded);
    Handle clearing(set.create()), right_after(set.create()), loaded_before(set.create());
    ASSERT_NE(clearing.h, nullptr);
    for (ImeHandle* h : {clearing.h, right_after.h, loaded_before.h})
      vorlen_ime_load_user(h, kLoaded);

    shifted_clock::set(c.clearing);
    vorlen_ime_lexicon_clear(clearing);
    const std::int32_t cleared = vorlen_ime_save_user_merged(clearing, folder.c_str());
    shifted_clock::set(c.others);
    vorlen_ime_learn(right_after, "haohaohao", "好好好");
    const std::int32_t learned = vorlen_ime_save_user_merged(right_after, folder.c_str());
    vorlen_ime_learn(loaded_before, "nihaoni", "你好你");
    const std::int32_t later = vorlen_ime_save_user_merged(loaded_before, folder.c_str());
    shifted_clock::set(0);

    EXPECT_EQ(cleared, 1) << c.name;
    EXPECT_EQ(learned, 1) << c.name;
    EXPECT_EQ(later, 1) << c.name;
    const std::string file = handle_fixture::read_file(folder / "userdata.json");
    for (const char* word : {"好好好", "你好你"}) {
      EXPECT_TRUE(holds_learned_word(file, word)) << c.name << ": " << word << " in " << file;
    }
    for (const char* word : {"好你", "你你"}) {
      EXPECT_FALSE(holds_learned_word(file, word)) << c.name << ": " << word << " in " << file;
    }
    EXPECT_EQ(file.find(R"("haoni":)"), std::string::npos) << c.name << ": " << file;
    EXPECT_EQ(file.find("removed"), std::string::npos) << c.name << ": " << file;
  }
}

}  // namespace
