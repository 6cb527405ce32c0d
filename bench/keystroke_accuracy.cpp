// Keystroke speed and conversion accuracy through the exported C functions, as a host uses them:
// over a file of "pinyin TAB hanzi" lines, each sentence is typed letter by letter with the
// candidates read after every key (the timed step), then its first candidate is compared with the
// expected text. Prints a table, then the same figures as one JSON object on the last line.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bench_keys.h"
#include "bench_memory.h"
#include "utf8.h"
#include "vorlen_ime.h"

namespace {

using bench::candidate_texts;
using bench::Latency;
using bench::ms_since;
using bench::summarise;
using bench::TypedLine;
using bench::TypingOptions;

// Per-key times of one composition-length band; `last` 0 means no upper bound.
struct Band {
  const char* name;
  std::size_t first;
  std::size_t last;
  std::vector<double> ms;
};

struct Report {
  std::size_t sentences = 0;
  std::size_t skipped_lines = 0;
  std::size_t top1 = 0;
  std::size_t top10 = 0;
  std::size_t expected_chars = 0;
  std::size_t char_errors = 0;  // summed edit distances
  double create_cold_ms = 0;
  double rss_after_load_mb = 0;
  double rss_file_after_load_mb = 0;  // of rss_after_load_mb, pages that map files
  double rss_8_handles_mb = 0;
  // After typing every sentence: the pages the lookups reached are resident by then.
  double rss_after_typing_mb = 0;
  double rss_file_after_typing_mb = 0;
};

double megabytes(std::size_t bytes) {
  return static_cast<double>(bytes) / (1 << 20);
}

ImeHandle* create(const std::string& dir) {
  return vorlen_ime_create((dir + "/index.json").c_str(), (dir + "/phrases.json").c_str(),
                           (dir + "/words.json").c_str(), (dir + "/wubi86_min.json").c_str(),
                           nullptr);
}

std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t pos = 0; pos < text.size();) out.push_back(utf8::decode(text, pos));
  return out;
}

// Levenshtein distance over characters, one row at a time.
std::size_t edit_distance(std::string_view got, std::string_view want) {
  // Both texts are decoded to code points first, so each Chinese character counts as one unit
  // however many UTF-8 bytes it takes; code_points relies on utf8::decode moving pos past what it
  // read.
  const auto a = code_points(got);
  const auto b = code_points(want);
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // diagonal holds the previous row's value at j-1, saved before row[j-1] was overwritten; above
    // carries row[j] forward to become the next diagonal.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      // The three options are delete (from above), insert (from the left) and keep or substitute
      // (diagonal). Example: got "ac", want "abc" leaves the rows [1,0,1,2] and then [2,1,1,1], so
      // the distance is 1.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  // An empty got returns b.size() from the first row, and an empty want returns a.size() through
  // row[0] = i.
  return row[b.size()];
}

// Column order and widths match the header printed before the "all" row.
void print_latency_row(const char* name, const Latency& l) {
  std::printf("  %-8s %8zu %8.3f %8.3f %8.3f %8.3f %8.3f\n", name, l.keys, l.mean, l.p50, l.p95,
              l.p99, l.max);
}

// last drops the trailing comma so the per_key_ms object stays valid JSON.
void print_latency_json(const char* name, const Latency& l, bool last) {
  std::printf(
      "\"%s\":{\"keys\":%zu,\"mean\":%.4f,\"p50\":%.4f,\"p95\":%.4f,\"p99\":%.4f,"
      "\"max\":%.4f}%s",
      name, l.keys, l.mean, l.p50, l.p95, l.p99, l.max, last ? "" : ",");
}

// A zero whole gives 0 instead of dividing by zero, for example when no expected characters were
// read.
double share(std::size_t part, std::size_t whole) {
  return whole == 0 ? 0.0 : static_cast<double>(part) / static_cast<double>(whole);
}

}  // namespace

int main(int argc, char** argv) {
  TypingOptions options;
  // Exit status 2 means bad arguments, 1 means no usable samples or no dictionary, 0 means the
  // report was printed.
  if (!bench::parse_typing_options(argc, argv, options)) {
    std::fprintf(stderr, "usage: %s [--data DIR] [--cache DIR] [--limit N] [FILE.tsv]\n", argv[0]);
    return 2;
  }
  Report report;
  const std::vector<TypedLine> samples = bench::read_typed_lines(options, report.skipped_lines);
  if (samples.empty()) {
    std::fprintf(stderr, "keystroke_accuracy: no \"pinyin TAB hanzi\" lines in %s\n",
                 options.tsv.c_str());
    return 1;
  }

  // The first creation in the process builds the engine or maps its image; the handles after
  // it copy it. Never the user's own cache folder.
  const bench::ScratchCacheHome scratch;
  // An explicit --cache directory wins; otherwise the scratch folder is used for as long as
  // scratch lives, which is until main returns.
  const std::string& cache_home = options.cache_home.empty() ? scratch.path : options.cache_home;
  ::setenv("XDG_CACHE_HOME", cache_home.c_str(), 1);
  // Only this first creation is timed, since it is the one that builds or maps the image.
  const auto start = std::chrono::steady_clock::now();
  ImeHandle* ime = create(options.data_dir);
  report.create_cold_ms = ms_since(start);
  if (ime == nullptr) {
    std::fprintf(stderr, "keystroke_accuracy: no readable dictionary in %s\n",
                 options.data_dir.c_str());
    return 1;
  }
  report.rss_after_load_mb = megabytes(bench::resident_bytes());
  report.rss_file_after_load_mb = megabytes(bench::resident_file_bytes());
  std::vector<ImeHandle*> more;
  // Seven more handles, i from 1 to 7, so the reading below covers eight live handles; they are
  // freed at once so they don't weigh on the typing figures.
  for (int i = 1; i < 8; ++i) more.push_back(create(options.data_dir));
  report.rss_8_handles_mb = megabytes(bench::resident_bytes());
  for (ImeHandle* h : more) vorlen_ime_free(h);

  // Plain candidate texts: annotation would turn some characters into private-use glyphs.
  vorlen_ime_set_correct_for_session(ime, 0);
  std::vector<double> all_ms;
  std::vector<Band> bands = {
      {"1-10", 1, 10, {}}, {"11-20", 11, 20, {}}, {"21-40", 21, 40, {}}, {"41+", 41, 0, {}}};
  for (const TypedLine& sample : samples) {
    vorlen_ime_cancel(ime);
    // Starts as "" so a sentence with no keys yields no candidates and an empty first text.
    const char* lines = "";
    for (std::size_t i = 0; i < sample.keys.size(); ++i) {
      // Each key goes in as a one-byte, NUL-terminated string, so keys are single ASCII letters.
      const char key[2] = {sample.keys[i], '\0'};
      // The timed span is the key plus the candidate read, as a host does after each keystroke.
      const auto key_start = std::chrono::steady_clock::now();
      vorlen_ime_key(ime, key);
      lines = vorlen_ime_candidates(ime);
      const double ms = ms_since(key_start);
      all_ms.push_back(ms);
      // The composition length after this key is 1-based: the 15th key (i = 14) falls in "11-20",
      // and every key from the 41st on falls in "41+" because its last is 0.
      const std::size_t length = i + 1;
      for (Band& band : bands) {
        if (length >= band.first && (band.last == 0 || length <= band.last)) band.ms.push_back(ms);
      }
    }
    // Only the candidates after the sentence's last key are judged, up to the first 10.
    const std::vector<std::string> top = candidate_texts(lines, 10);
    // With no candidates, first is empty, so the edit distance equals the expected length and the
    // sentence counts fully wrong.
    const std::string first = top.empty() ? std::string() : top.front();
    ++report.sentences;
    if (first == sample.expected) ++report.top1;
    if (std::find(top.begin(), top.end(), sample.expected) != top.end()) ++report.top10;
    report.expected_chars += utf8::count(sample.expected);
    report.char_errors += edit_distance(first, sample.expected);
  }
  report.rss_after_typing_mb = megabytes(bench::resident_bytes());
  report.rss_file_after_typing_mb = megabytes(bench::resident_file_bytes());
  vorlen_ime_free(ime);

  // Edits can exceed the expected characters when the first candidate is longer, so this figure
  // can go below zero.
  const double char_accuracy = 1.0 - share(report.char_errors, report.expected_chars);
  const Latency all = summarise(all_ms);
  std::printf("Keystrokes and accuracy over %s\n", options.tsv.c_str());
  std::printf("  sentences %zu (lines skipped %zu), keys %zu\n", report.sentences,
              report.skipped_lines, all.keys);
  std::printf("  sentence top-1        %6.2f%%  (%zu)\n",
              100 * share(report.top1, report.sentences), report.top1);
  std::printf("  character accuracy    %6.2f%%  (1 - %zu edits / %zu characters)\n",
              100 * char_accuracy, report.char_errors, report.expected_chars);
  std::printf("  expected in top 10    %6.2f%%  (%zu)\n",
              100 * share(report.top10, report.sentences), report.top10);
  std::printf("Per key, key plus candidate read (ms), by composition length\n");
  std::printf("  %-8s %8s %8s %8s %8s %8s %8s\n", "length", "keys", "mean", "p50", "p95", "p99",
              "max");
  print_latency_row("all", all);
  // Each band's times are moved into summarise, which leaves band.ms unusable; band_latency keeps
  // the results in band order for the JSON below.
  std::vector<Latency> band_latency;
  for (Band& band : bands) {
    band_latency.push_back(summarise(std::move(band.ms)));
    print_latency_row(band.name, band_latency.back());
  }
  std::printf("Engine creation (cold)  %.1f ms\n", report.create_cold_ms);
  std::printf(
      "Resident memory         %.1f MB after load (%.1f MB of it mapped files), %.1f MB "
      "with 8 handles\n",
      report.rss_after_load_mb, report.rss_file_after_load_mb, report.rss_8_handles_mb);
  std::printf("                        %.1f MB after typing (%.1f MB of it mapped files)\n",
              report.rss_after_typing_mb, report.rss_file_after_typing_mb);

  // The JSON line is printed last and gives top1, top10 and char_accuracy as fractions, whereas
  // the table shows them as percentages.
  std::printf(
      "{\"sentences\":%zu,\"skipped_lines\":%zu,\"top1\":%.4f,\"char_accuracy\":%.4f,"
      "\"top10\":%.4f,\"per_key_ms\":{",
      report.sentences, report.skipped_lines, share(report.top1, report.sentences), char_accuracy,
      share(report.top10, report.sentences));
  print_latency_json("all", all, false);
  for (std::size_t i = 0; i < bands.size(); ++i) {
    // Only the final band is written without a trailing comma, which closes per_key_ms correctly.
    print_latency_json(bands[i].name, band_latency[i], i + 1 == bands.size());
  }
  std::printf(
      "},\"create_cold_ms\":%.1f,\"rss_after_load_mb\":%.1f,\"rss_file_after_load_mb\":%.1f,"
      "\"rss_8_handles_mb\":%.1f,\"rss_after_typing_mb\":%.1f,\"rss_file_after_typing_mb\":%.1f}"
      "\n",
      report.create_cold_ms, report.rss_after_load_mb, report.rss_file_after_load_mb,
      report.rss_8_handles_mb, report.rss_after_typing_mb, report.rss_file_after_typing_mb);
  return 0;
}
