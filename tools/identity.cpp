// Result identity over the real dictionary: drives handles through the exported C functions as a
// host does and writes what they answer, so that a change meant to keep results (a new table
// layout, a cache) can be checked by comparing one hash before and after.
//
// It types every line of the pinyin dev set key by key and writes, per line, the first candidate
// and a hash of every candidate list seen after every key; then a learning round (commits,
// suggestions, retyping, learned words, the lexicon export), a fuzzy-sound pass, and wubi86
// codes with and without the "z" wildcard. The last line is the hash of everything before it.
//   vorlen_identity [--data DIR] [--expect FILE] [FILE.tsv]
// With --expect it compares that last hash with the one written in FILE (hex, first word) and
// exits 1 on a difference; it exits 77 when the dev set or the dictionary is missing.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "vorlen_ime.h"

namespace {

constexpr int kSkipped = 77;

struct Line {
  std::string keys;  // the letters of the pinyin column
  std::string expected;
};

// FNV-1a, 64 bits: stable across runs and machines.
struct Hash {
  std::uint64_t value = 0xcbf29ce484222325ULL;
  void add(std::string_view text) {
    for (unsigned char c : text) {
      value ^= c;
      value *= 0x100000001b3ULL;
    }
    value ^= 0xff;  // a separator no UTF-8 text holds
    value *= 0x100000001b3ULL;
  }
  std::string hex() const {
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(value));
    return out;
  }
};

// Everything written goes through here, so that the closing hash covers it.
struct Output {
  Hash all;
  void line(const std::string& text) {
    all.add(text);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
  }
};

std::vector<Line> read_lines(const std::string& path) {
  std::vector<Line> lines;
  std::ifstream in(path);
  for (std::string text; std::getline(in, text);) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    const std::size_t tab = text.find('\t');
    if (tab == std::string::npos || tab == 0 || tab + 1 == text.size()) continue;
    Line line;
    for (char c : std::string_view(text).substr(0, tab)) {
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) line.keys += c;
    }
    line.expected = text.substr(tab + 1);
    lines.push_back(std::move(line));
  }
  return lines;
}

ImeHandle* create(const std::string& dir) {
  return vorlen_ime_create((dir + "/index.json").c_str(), (dir + "/phrases.json").c_str(),
                           (dir + "/words.json").c_str(), (dir + "/wubi86_min.json").c_str(),
                           nullptr);
}

std::string first_of(std::string_view lines) {
  return std::string(lines.substr(0, lines.find('\n')));
}

// Index of the candidate whose display text is `text`, else -1.
std::int32_t index_of(std::string_view lines, std::string_view text) {
  std::int32_t i = 0;
  while (!lines.empty()) {
    const std::size_t end = std::min(lines.find('\n'), lines.size());
    const std::string_view line = lines.substr(0, end);
    if (line.substr(0, line.find('\t')) == text) return i;
    lines.remove_prefix(std::min(end + 1, lines.size()));
    ++i;
  }
  return -1;
}

// Types the keys one at a time from an empty composition; `hash` takes the list after each.
// Returns the last list.
std::string type_keys(ImeHandle* ime, std::string_view keys, Hash& hash) {
  vorlen_ime_cancel(ime);
  std::string lines;
  for (char c : keys) {
    const char key[2] = {c, '\0'};
    vorlen_ime_key(ime, key);
    lines = vorlen_ime_candidates(ime);
    hash.add(lines);
  }
  return lines;
}

// Every line typed; the first candidate and the hash of every list on the way.
void typing_pass(ImeHandle* ime, const std::vector<Line>& lines, const char* name, Output& out) {
  out.line(std::string("== ") + name);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Hash hash;
    const std::string last = type_keys(ime, lines[i].keys, hash);
    out.line(std::to_string(i) + "\t" + first_of(last) + "\t" + hash.hex());
  }
  vorlen_ime_cancel(ime);
}

// Commits the expected text where the list offers it (else the first candidate), asks for the
// suggestions after it, teaches the expected text as a sequence, then retypes the line.
void learning_pass(ImeHandle* ime, const std::vector<Line>& lines, Output& out) {
  out.line("== learning");
  vorlen_ime_set_feature_options(ime, 1, 1, 0);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Hash hash;
    const std::string last = type_keys(ime, lines[i].keys, hash);
    const std::int32_t pick = index_of(last, lines[i].expected);
    const std::string committed = vorlen_ime_commit(ime, pick < 0 ? 0 : pick);
    hash.add(committed);
    hash.add(vorlen_ime_candidates(ime));
    hash.add(vorlen_ime_suggest(ime, committed.c_str()));
    hash.add(vorlen_ime_suggest(ime, lines[i].expected.c_str()));
    if (i % 3 == 0) vorlen_ime_learn_sequence_immediate(ime, lines[i].expected.c_str());
    if (i % 5 == 0) vorlen_ime_learn(ime, lines[i].keys.c_str(), lines[i].expected.c_str());
    if (i % 7 == 0) vorlen_ime_unlearn(ime, lines[i].keys.c_str(), lines[i].expected.c_str());
    const std::string again = type_keys(ime, lines[i].keys, hash);
    out.line(std::to_string(i) + "\t" + first_of(again) + "\t" + hash.hex());
  }
  vorlen_ime_cancel(ime);
  Hash lexicon;
  lexicon.add(vorlen_ime_lexicon_export(ime));
  out.line("lexicon\t" + lexicon.hex());
}

// Codes of one and two letters, then wildcard patterns around each letter.
std::vector<std::string> wubi_codes() {
  std::vector<std::string> codes;
  for (char a = 'a'; a <= 'y'; ++a) {
    for (char b = 'a'; b <= 'y'; ++b) codes.push_back({a, b});
  }
  for (char a = 'a'; a <= 'y'; ++a) {
    const char b = static_cast<char>('a' + (a - 'a' + 7) % 25);
    for (std::string code : {std::string{a, 'z'}, std::string{'z', a}, std::string{a, 'z', 'z'},
                             std::string{a, b, 'z'}, std::string{a, 'z', b},
                             std::string{a, b, 'z', 'z'}, std::string{'z', 'z', a, b}}) {
      codes.push_back(code);
    }
  }
  return codes;
}

void wubi_pass(ImeHandle* ime, std::uint8_t scheme, const char* name, Output& out) {
  out.line(std::string("== ") + name);
  vorlen_ime_set_scheme(ime, scheme);
  for (const std::string& code : wubi_codes()) {
    Hash hash;
    const std::string last = type_keys(ime, code, hash);
    out.line(code + "\t" + first_of(last) + "\t" + hash.hex());
  }
  vorlen_ime_cancel(ime);
  vorlen_ime_set_scheme(ime, 0);
}

std::string read_expected(const std::string& path) {
  std::ifstream in(path);
  std::string word;
  in >> word;
  return word;
}

}  // namespace

int main(int argc, char** argv) {
  std::string data_dir = VORLEN_COREDATA_DIR;
  std::string tsv = std::string(VORLEN_SHARED_DIR) + "/data/pinyin-dev.tsv";
  std::string expect_path;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--data" && i + 1 < argc) {
      data_dir = argv[++i];
    } else if (arg == "--expect" && i + 1 < argc) {
      expect_path = argv[++i];
    } else if (!arg.empty() && arg[0] != '-') {
      tsv = arg;
    } else {
      std::fprintf(stderr, "usage: %s [--data DIR] [--expect FILE] [FILE.tsv]\n", argv[0]);
      return 2;
    }
  }
  const std::vector<Line> lines = read_lines(tsv);
  ImeHandle* ime = lines.empty() ? nullptr : create(data_dir);
  if (ime == nullptr) {
    std::fprintf(stderr, "vorlen_identity: no dev set at %s or no dictionary in %s\n", tsv.c_str(),
                 data_dir.c_str());
    return kSkipped;
  }
  Output out;
  // Annotation stays on: the lists then show the glyph tags, and so the readings behind them.
  typing_pass(ime, lines, "typing", out);
  wubi_pass(ime, 1, "wubi86", out);
  wubi_pass(ime, 2, "mixed schemes", out);

  const std::vector<Line> some(lines.begin(),
                               lines.begin() + std::min<std::size_t>(lines.size(), 300));
  ImeHandle* fuzzy = create(data_dir);
  vorlen_ime_set_feature_options(fuzzy, 0, 1, 1);
  typing_pass(fuzzy, some, "fuzzy sounds", out);
  vorlen_ime_free(fuzzy);

  learning_pass(ime, some, out);
  typing_pass(ime, some, "after learning", out);
  wubi_pass(ime, 1, "wubi86 after learning", out);
  vorlen_ime_free(ime);

  const std::string total = out.all.hex();
  std::printf("total\t%s\n", total.c_str());
  if (expect_path.empty()) return 0;
  const std::string expected = read_expected(expect_path);
  if (expected == total) {
    std::fprintf(stderr, "vorlen_identity: results identical (%s)\n", total.c_str());
    return 0;
  }
  std::fprintf(stderr,
               "vorlen_identity: results changed: %s, expected %s in %s. A change that alters "
               "results on purpose writes the new hash there and says why.\n",
               total.c_str(), expected.empty() ? "(none)" : expected.c_str(), expect_path.c_str());
  return 1;
}
