// A tiny dictionary data set written into a fresh folder, so that handle tests can create
// engines in milliseconds and break the files between creations.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vorlen_ime.h"

namespace handle_fixture {

namespace fs = std::filesystem;

inline constexpr const char* kIndex =
    R"({"chars":[{"c":20320,"d":"ni3","o":[]},{"c":22909,"d":"ha3o","o":[]}]})";
inline constexpr const char* kPhrases = R"({"你好":["ni3","ha3o"]})";
inline constexpr const char* kWubi = R"({"codes":{"wq":["你"]}})";
inline constexpr const char* kBigrams = R"({"你":["好","们"]})";

inline void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The words of three to `longest` characters 你 and 好, shorter ones first: the tiny data set
// has none of them, so a handle learns each as a user word.
inline std::vector<std::string> learnable_words(unsigned longest = 4) {
  std::vector<std::string> words;
  for (unsigned length = 3; length <= longest; ++length) {
    for (unsigned bits = 0; bits < (1u << length); ++bits) {
      std::string word;
      for (unsigned i = 0; i < length; ++i) word += (bits >> i & 1) ? "好" : "你";
      words.push_back(word);
    }
  }
  return words;
}

// Learns a word of 你 and 好 under the letters typed for it.
inline void learn(ImeHandle* h, const std::string& word) {
  std::string letters;
  for (std::size_t i = 0; i < word.size(); i += 3) {
    letters += word.substr(i, 3) == "你" ? "ni" : "hao";
  }
  vorlen_ime_learn(h, letters.c_str(), word.c_str());
}

// Whether a user data text holds the word among its learned words.
inline bool holds_learned_word(const std::string& user_json, const std::string& word) {
  return user_json.find("\"" + word + "\":{\"readings\"") != std::string::npos;
}

// A user data file's text without its lineage (the last member, which the saves add to the
// handle's JSON text); the text as it is when it holds none.
inline std::string without_lineage(const std::string& file_text) {
  const std::size_t at = file_text.rfind(R"(,"lineage":[)");
  if (at == std::string::npos || !file_text.ends_with("]}")) return file_text;
  return file_text.substr(0, at) + "}";
}

// Every test gets its own folder, hence its own cache key: the engine cache lives as long as
// the process.
struct DataSet {
  fs::path dir;
  std::string index, phrases, words, wubi;

  DataSet() {
    std::string pattern = (fs::path(testing::TempDir()) / "vorlen_handle_XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
    index = (dir / "index.json").string();
    phrases = (dir / "phrases.json").string();
    words = (dir / "words.json").string();
    wubi = (dir / "wubi86_min.json").string();
    write_file(index, kIndex);
    write_file(phrases, kPhrases);
    write_file(words, "{}");
    write_file(wubi, kWubi);
    write_file(dir / "bigrams.json", kBigrams);
  }
  ~DataSet() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  ImeHandle* create(const char* packs = nullptr) const {
    return vorlen_ime_create(index.c_str(), phrases.c_str(), words.c_str(), wubi.c_str(), packs);
  }
};

// A handle freed at the end of its scope.
struct Handle {
  ImeHandle* h;
  explicit Handle(ImeHandle* handle) : h(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { vorlen_ime_free(h); }
  operator ImeHandle*() const { return h; }
};

}  // namespace handle_fixture
