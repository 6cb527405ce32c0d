// What a user sees while a word is still unfinished, through the exported C functions as a host
// uses them: for every "pinyin TAB hanzi" line, three inputs are typed from an empty composition,
// key by key with the candidates read after every key (the timed step):
//   letter   the first letter ("w" for 我们...)
//   initial  the first syllable cut after its initial ("zh" for 这..., "w" for 我...); lines
//            whose first syllable has no initial (安, 饿) have none
//   word-1   the first word's key one letter short ("wome" for 我们, "t" for 他)
// After the last key of each input it looks for the line's first character or first word in row 1
// and on the first page (nine rows). The first word is the longest phrase of the dictionary that
// begins the line and whose reading begins its pinyin, else the first character. Prints a table,
// then the same figures as one JSON object on the last line.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench_keys.h"
#include "bench_memory.h"
#include "data.h"
#include "pinyin.h"
#include "utf8.h"
#include "vorlen_ime.h"

namespace {

constexpr std::size_t kPageRows = 9;

// What the line begins with, as the dictionary reads it.
struct Target {
  std::string first_char;
  std::string first_word;
  std::string syllable;  // toneless, of the first character
  std::string word_key;  // toneless, of the first word
};

enum Kind { kLetter, kInitial, kWordCut, kKinds };
constexpr const char* kKindNames[kKinds] = {"letter", "initial", "word-1"};

struct Tally {
  std::size_t inputs = 0;
  std::size_t row1 = 0;
  std::size_t page1 = 0;
  std::vector<double> ms;  // every key typed for these inputs
};

// The first `n` characters of the text, none when it has fewer.
std::optional<std::string> first_chars(std::string_view text, std::size_t n) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (pos >= text.size()) return std::nullopt;
    utf8::decode(text, pos);
  }
  return std::string(text.substr(0, pos));
}

std::optional<Target> target_of(const data::CorrectorData& record, std::string_view keys,
                                std::string_view hanzi) {
  const auto first = first_chars(hanzi, 1);
  if (!first) return std::nullopt;
  Target t;
  t.first_char = *first;
  for (std::size_t n = record.max_phrase_chars; n >= 2; --n) {
    const auto word = first_chars(hanzi, n);
    const auto readings = word ? record.phrase_readings_of(*word) : std::nullopt;
    if (!readings || readings->empty()) continue;
    std::string key;
    for (std::string_view r : *readings) key += pinyin::toneless(r);
    if (!keys.starts_with(key)) continue;
    t.first_word = *word;
    t.word_key = key;
    t.syllable = pinyin::toneless(readings->front());
    return t;
  }
  std::size_t pos = 0;
  const auto entry = record.char_entry(utf8::decode(*first, pos));
  if (!entry) return std::nullopt;
  for (std::string_view r : entry->readings()) {
    const std::string reading = pinyin::toneless(r);
    if (keys.starts_with(reading) && reading.size() > t.syllable.size()) t.syllable = reading;
  }
  if (t.syllable.empty()) return std::nullopt;
  t.first_word = t.first_char;
  t.word_key = t.syllable;
  return t;
}

// The syllable up to the end of its initial: "zh" of zhe, "w" of wo; none for an, e, ou.
std::optional<std::string> initial_of(const std::string& syllable) {
  for (std::string_view two : {"zh", "ch", "sh"}) {
    if (syllable.starts_with(two)) return std::string(two);
  }
  if (syllable.empty() || std::strchr("aeo", syllable[0]) != nullptr) return std::nullopt;
  return syllable.substr(0, 1);
}

void type_input(ImeHandle* ime, const std::string& input, const Target& t, Tally& tally) {
  vorlen_ime_cancel(ime);
  const char* lines = "";
  for (char c : input) {
    const char key[2] = {c, '\0'};
    const auto start = std::chrono::steady_clock::now();
    vorlen_ime_key(ime, key);
    lines = vorlen_ime_candidates(ime);
    tally.ms.push_back(bench::ms_since(start));
  }
  const std::vector<std::string> rows = bench::candidate_texts(lines, kPageRows);
  const auto wanted = [&](const std::string& text) {
    return text == t.first_char || text == t.first_word;
  };
  ++tally.inputs;
  if (!rows.empty() && wanted(rows.front())) ++tally.row1;
  if (std::any_of(rows.begin(), rows.end(), wanted)) ++tally.page1;
}

double percent(std::size_t part, std::size_t whole) {
  return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

}  // namespace

int main(int argc, char** argv) {
  bench::TypingOptions options;
  if (!bench::parse_typing_options(argc, argv, options)) {
    std::fprintf(stderr, "usage: %s [--data DIR] [--cache DIR] [--limit N] [FILE.tsv]\n", argv[0]);
    return 2;
  }
  std::size_t skipped = 0;
  std::vector<bench::TypedLine> lines = bench::read_typed_lines(options, skipped);
  if (lines.empty()) {
    std::fprintf(stderr, "first_page: no \"pinyin TAB hanzi\" lines in %s\n", options.tsv.c_str());
    return 1;
  }
  // Readings are lower case; the C interface lower-cases what it is given.
  for (bench::TypedLine& line : lines) {
    for (char& c : line.keys) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  const std::string& dir = options.data_dir;
  auto record =
      data::load_data_with_words(dir + "/index.json", dir + "/phrases.json", dir + "/words.json");
  if (!record) {
    std::fprintf(stderr, "first_page: %s\n", record.error().c_str());
    return 1;
  }

  // Never the user's own cache folder unless asked: the engine is built, or its image written,
  // in a scratch one.
  const bench::ScratchCacheHome scratch;
  const std::string& cache_home = options.cache_home.empty() ? scratch.path : options.cache_home;
  ::setenv("XDG_CACHE_HOME", cache_home.c_str(), 1);
  ImeHandle* ime =
      vorlen_ime_create((dir + "/index.json").c_str(), (dir + "/phrases.json").c_str(),
                        (dir + "/words.json").c_str(), (dir + "/wubi86_min.json").c_str(), nullptr);
  if (ime == nullptr) {
    std::fprintf(stderr, "first_page: no readable dictionary in %s\n", dir.c_str());
    return 1;
  }
  // Plain candidate texts: annotation would turn some characters into private-use glyphs.
  vorlen_ime_set_correct_for_session(ime, 0);

  Tally tallies[kKinds];
  std::size_t unread = 0;
  for (const bench::TypedLine& line : lines) {
    const std::string& keys = line.keys;
    const auto target = target_of(record.value(), keys, line.expected);
    if (!target) {
      ++unread;
      continue;
    }
    type_input(ime, keys.substr(0, 1), *target, tallies[kLetter]);
    if (const auto initial = initial_of(target->syllable)) {
      type_input(ime, *initial, *target, tallies[kInitial]);
    }
    if (target->word_key.size() > 1) {
      type_input(ime, target->word_key.substr(0, target->word_key.size() - 1), *target,
                 tallies[kWordCut]);
    }
  }
  vorlen_ime_free(ime);

  std::printf("First page of unfinished input over %s\n", options.tsv.c_str());
  std::printf("  lines %zu (no first character or word read: %zu)\n", lines.size(), unread);
  std::printf("  %-8s %7s %16s %16s %7s %8s %8s %8s %8s\n", "input", "count", "row 1", "page 1",
              "keys", "mean ms", "p50", "p95", "max");
  std::vector<double> all_ms;
  std::string json = "{\"lines\":" + std::to_string(lines.size());
  for (int k = 0; k < kKinds; ++k) {
    const Tally& t = tallies[k];
    all_ms.insert(all_ms.end(), t.ms.begin(), t.ms.end());
    const bench::Latency l = bench::summarise(t.ms);
    std::printf("  %-8s %7zu %7.1f%% (%5zu) %7.1f%% (%5zu) %7zu %8.3f %8.3f %8.3f %8.3f\n",
                kKindNames[k], t.inputs, percent(t.row1, t.inputs), t.row1,
                percent(t.page1, t.inputs), t.page1, l.keys, l.mean, l.p50, l.p95, l.max);
    char part[256];
    std::snprintf(part, sizeof part,
                  ",\"%s\":{\"inputs\":%zu,\"row1\":%.4f,\"page1\":%.4f,\"keys\":%zu,"
                  "\"mean_ms\":%.4f,\"p95_ms\":%.4f}",
                  kKindNames[k], t.inputs, percent(t.row1, t.inputs) / 100,
                  percent(t.page1, t.inputs) / 100, l.keys, l.mean, l.p95);
    json += part;
  }
  const bench::Latency all = bench::summarise(all_ms);
  std::printf("  %-8s %7s %16s %16s %7zu %8.3f %8.3f %8.3f %8.3f\n", "all keys", "", "", "",
              all.keys, all.mean, all.p50, all.p95, all.max);
  char part[160];
  std::snprintf(part, sizeof part, ",\"all_keys\":{\"keys\":%zu,\"mean_ms\":%.4f,\"p95_ms\":%.4f}}",
                all.keys, all.mean, all.p95);
  std::printf("%s%s\n", json.c_str(), part);
  return 0;
}
