// The seed corpora of the fuzz targets: CI runs each target for seconds only, so each starts
// from a few small samples of the real files (tests/fuzz/corpus/<target>/). Every target built
// by tests/fuzz has its folder, and the samples are inputs its reader takes, so the short run
// begins past the readers' first checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "fontinfo.h"
#include "json.h"
#include "lexicon.h"
#include "userdata.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFuzzDir = fs::path(VORLEN_COREDATA_DIR) / ".." / "tests" / "fuzz";

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> seeds_of(const std::string& target) {
  std::vector<std::string> seeds;
  std::error_code error;
  for (fs::directory_iterator it(kFuzzDir / "corpus" / target, error), end; !error && it != end;
       it.increment(error)) {
    seeds.push_back(read_file(it->path()));
  }
  return seeds;
}

TEST(FuzzSeeds, EveryTargetHasSeeds) {
  const std::string list = read_file(kFuzzDir / "CMakeLists.txt");
  const std::regex added(R"(vorlen_add_fuzzer\((fuzz_\w+))");
  std::size_t targets = 0;
  for (std::sregex_iterator it(list.begin(), list.end(), added), end; it != end; ++it) {
    ++targets;
    EXPECT_GE(seeds_of((*it)[1]).size(), 2u) << (*it)[1];
  }
  EXPECT_GE(targets, 6u);
}

TEST(FuzzSeeds, SeedsAreInputsTheReadersTake) {
  for (const std::string& seed : seeds_of("fuzz_json")) {
    json::Reader r(seed);
    std::string compact;
    EXPECT_TRUE(r.read_compact(compact) && r.finish()) << seed;
  }
  for (const std::string& seed : seeds_of("fuzz_userdata")) {
    EXPECT_TRUE(userdata::UserData::from_json(seed)) << seed;
  }
  for (const std::string& seed : seeds_of("fuzz_lexicon")) {
    userdata::UserData user;
    EXPECT_GT(lexicon::import_lexicon(user, seed).imported, 0u) << seed;
  }
  for (const std::string& seed : seeds_of("fuzz_fontinfo")) {
    EXPECT_TRUE(fontinfo::read_font_info(seed)) << seed.size() << " bytes";
  }
}

}  // namespace
