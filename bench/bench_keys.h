// What the plain benchmark programs that type the dev set through the C interface share: their
// options, the "pinyin TAB hanzi" lines, the time of a key, the display texts of the candidate
// lines, and the latency figures of many keys. Their targets define VORLEN_COREDATA_DIR and
// VORLEN_SHARED_DIR.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

struct TypingOptions {
  std::string data_dir = VORLEN_COREDATA_DIR;
  std::string tsv = std::string(VORLEN_SHARED_DIR) + "/data/pinyin-dev.tsv";
  std::size_t limit = 0;  // 0: every line
  // XDG_CACHE_HOME for the creation: the compiled image is taken from there when it matches
  // the files, else written there. Empty: a scratch folder, so that the engine is built.
  std::string cache_home;
};

// [--data DIR] [--cache DIR] [--limit N] [FILE.tsv]; false for anything else.
inline bool parse_typing_options(int argc, char** argv, TypingOptions& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--data" && i + 1 < argc) {
      options.data_dir = argv[++i];
    } else if (arg == "--cache" && i + 1 < argc) {
      options.cache_home = argv[++i];
    } else if (arg == "--limit" && i + 1 < argc) {
      options.limit = std::strtoul(argv[++i], nullptr, 10);
    } else if (!arg.empty() && arg[0] != '-') {
      options.tsv = arg;
    } else {
      return false;
    }
  }
  return true;
}

struct TypedLine {
  std::string keys;  // the letters of the pinyin column
  std::string expected;
};

// The usable lines of the file, at most options.limit of them; `skipped` counts the others
// that are not empty.
inline std::vector<TypedLine> read_typed_lines(const TypingOptions& options, std::size_t& skipped) {
  std::vector<TypedLine> lines;
  std::ifstream in(options.tsv);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0 || tab + 1 == line.size()) {
      if (!line.empty()) ++skipped;
      continue;
    }
    TypedLine typed;
    for (char c : std::string_view(line).substr(0, tab)) {
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) typed.keys += c;
    }
    typed.expected = line.substr(tab + 1);
    lines.push_back(std::move(typed));
    if (options.limit != 0 && lines.size() == options.limit) break;
  }
  return lines;
}

struct Latency {
  std::size_t keys = 0;
  double mean = 0, p50 = 0, p95 = 0, p99 = 0, max = 0;
};

inline double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// The display texts of the first candidate lines ("text TAB tag", joined by LF).
inline std::vector<std::string> candidate_texts(std::string_view lines, std::size_t at_most) {
  std::vector<std::string> out;
  while (!lines.empty() && out.size() < at_most) {
    const std::size_t end = std::min(lines.find('\n'), lines.size());
    const std::string_view line = lines.substr(0, end);
    out.emplace_back(line.substr(0, line.find('\t')));
    lines.remove_prefix(std::min(end + 1, lines.size()));
  }
  return out;
}

inline Latency summarise(std::vector<double> ms) {
  Latency out;
  out.keys = ms.size();
  if (ms.empty()) return out;
  std::sort(ms.begin(), ms.end());
  double sum = 0;
  for (double m : ms) sum += m;
  // Nearest rank: the smallest time that at least p of the keys do not exceed.
  const auto rank = [&](double p) {
    const auto n = static_cast<std::size_t>(std::ceil(p * static_cast<double>(ms.size())));
    return ms[std::max<std::size_t>(n, 1) - 1];
  };
  out.mean = sum / static_cast<double>(ms.size());
  out.p50 = rank(0.50);
  out.p95 = rank(0.95);
  out.p99 = rank(0.99);
  out.max = ms.back();
  return out;
}

}  // namespace bench
