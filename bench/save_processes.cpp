// bench_save_processes: processes sharing one user folder through the C interface, each learning
// words and saving merged after every one, as terminal hosts side by side do.
//   back-to-back: over a file of many learned words, every process learns a word and saves at
//     once, again and again: how many saves gave up (their locks not had within the bound).
//   storm: processes killed at random moments and restarted (a restart loads the file as a host
//     start does); every word a save confirmed must be in the file at the end. The layouts put
//     every process on one folder, or on two folders that reach one file through a link.
// The dictionary is a tiny one of ten characters, written with the user folders into a scratch
// folder that is removed at the end.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "vorlen_ime.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kUsage =
    "usage: bench_save_processes back-to-back [--processes 2,4,8] [--words 20000] [--seconds 20]\n"
    "       bench_save_processes storm [--processes 2,3,4,5,6] [--rounds 6] [--words 40]\n"
    "                                  [--layout one|linked|both-linked] [--kill-every MS]\n"
    "                                  [--seed N]\n"
    "  back-to-back: the file starts with --words learned words; each process loads it, then\n"
    "                learns a word and saves merged, back to back, for --seconds\n"
    "  storm:        per process count, --rounds rounds; each process learns --words words,\n"
    "                saving merged after each; one is killed and restarted every 1 to 2x\n"
    "                --kill-every ms (default 30). --layout: all on one folder (one), half on a\n"
    "                folder linking to the other's file (linked), or two folders linking to a\n"
    "                file in a third (both-linked); default: all three\n";

// The ten characters of the dictionary, with their readings and the letters typed for them.
struct Character {
  const char* text;
  std::uint32_t code;
  const char* reading;
  const char* letters;
};
constexpr Character kCharacters[] = {
    {"你", 0x4F60, "ni3", "ni"},       {"好", 0x597D, "ha3o", "hao"}, {"我", 0x6211, "wo3", "wo"},
    {"他", 0x4ED6, "ta1", "ta"},       {"大", 0x5927, "da4", "da"},   {"人", 0x4EBA, "re2n", "ren"},
    {"是", 0x662F, "shi4", "shi"},     {"有", 0x6709, "yo3u", "you"}, {"在", 0x5728, "za4i", "zai"},
    {"中", 0x4E2D, "zho1ng", "zhong"},
};

// Word number `index` of `length` characters: its decimal digits pick the characters, so
// different numbers of one length are different words, none in the dictionary.
struct Word {
  std::string text, letters, readings_json;
};
Word word_of(std::uint64_t index, int length) {
  Word word;
  for (int i = 0; i < length; ++i, index /= 10) {
    const Character& c = kCharacters[index % 10];
    word.text += c.text;
    word.letters += c.letters;
    word.readings_json += std::string(i == 0 ? "" : ",") + "\"" + c.reading + "\"";
  }
  return word;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

bool holds_word(const std::string& user_json, const std::string& word) {
  return user_json.find("\"" + word + "\":{\"readings\"") != std::string::npos;
}

// The scratch folder: the dictionary, the engine cache and the user folders.
struct Scratch {
  fs::path dir;
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "vorlen_processes_XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
    std::string index = R"({"chars":[)";
    for (const Character& c : kCharacters) {
      index += std::string(index.back() == '[' ? "" : ",") + R"({"c":)" + std::to_string(c.code) +
               R"(,"d":")" + c.reading + R"(","o":[]})";
    }
    write_file(dir / "index.json", index + "]}");
    write_file(dir / "phrases.json", "{}");
    write_file(dir / "words.json", "{}");
    write_file(dir / "wubi86_min.json", R"({"codes":{"wq":["你"]}})");
    fs::create_directories(dir / "cache");
    ::setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  ImeHandle* create() const {
    return vorlen_ime_create((dir / "index.json").c_str(), (dir / "phrases.json").c_str(),
                             (dir / "words.json").c_str(), (dir / "wubi86_min.json").c_str(),
                             nullptr);
  }
  // A handle with the user data of `folder` loaded as a host start loads it.
  ImeHandle* start_host(const fs::path& folder) const {
    ImeHandle* h = create();
    std::error_code error;
    if (h != nullptr && fs::exists(folder / "userdata.json", error)) {
      vorlen_ime_load_user(h, read_file(folder / "userdata.json").c_str());
    }
    return h;
  }
};

struct Options {
  std::vector<int> processes;
  int words = 0;
  int seconds = 20;
  int rounds = 6;
  int kill_every_ms = 30;
  std::string layout;  // empty: all three
  unsigned seed = 20261217;
};

std::vector<int> parse_list(const std::string& text) {
  std::vector<int> values;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');) values.push_back(std::atoi(item.c_str()));
  return values;
}

std::optional<Options> parse_options(int argc, char** argv, bool storm) {
  Options options;
  options.processes = storm ? std::vector<int>{2, 3, 4, 5, 6} : std::vector<int>{2, 4, 8};
  options.words = storm ? 40 : 20000;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return std::nullopt;
    const std::string value = argv[++i];
    if (arg == "--processes") {
      options.processes = parse_list(value);
    } else if (arg == "--words") {
      options.words = std::atoi(value.c_str());
    } else if (arg == "--seconds" && !storm) {
      options.seconds = std::atoi(value.c_str());
    } else if (arg == "--rounds" && storm) {
      options.rounds = std::atoi(value.c_str());
    } else if (arg == "--kill-every" && storm) {
      options.kill_every_ms = std::max(1, std::atoi(value.c_str()));
    } else if (arg == "--layout" && storm &&
               (value == "one" || value == "linked" || value == "both-linked")) {
      options.layout = value;
    } else if (arg == "--seed" && storm) {
      options.seed = static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 10));
    } else {
      return std::nullopt;
    }
  }
  const auto bad = [](int n) { return n < 1; };
  if (options.processes.empty() ||
      std::any_of(options.processes.begin(), options.processes.end(), bad) || options.words < 1 ||
      options.seconds < 1 || options.rounds < 1) {
    return std::nullopt;
  }
  return options;
}

// Writes all of `text` to `fd`; false when the reader is gone.
bool write_all(int fd, const std::string& text) {
  return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// Everything written to `fd` until its writers are gone.
std::string drain(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

// ---- back to back ----

// What the processes of one count did: the time of every save (ms) and how many gave up.
struct SaveCounts {
  std::vector<double> ms;
  long gave_up = 0;
};

int back_to_back(const Options& options) {
  std::printf("Back to back: every process learns a word and saves merged at once, for %d s\n",
              options.seconds);
  std::printf("  file starts with %d learned words\n", options.words);
  std::printf("  processes      saves   gave up   ms per save: mean     p99     max\n");
  for (const int processes : options.processes) {
    Scratch scratch;
    const fs::path folder = scratch.dir / "user";
    std::string text = R"({"version":1,"words":{)";
    for (int i = 0; i < options.words; ++i) {
      const Word word = word_of(static_cast<std::uint64_t>(i), 5);
      text += std::string(i == 0 ? "" : ",") + "\"" + word.text + R"(":{"readings":[)" +
              word.readings_json + R"(],"count":1})";
    }
    if (vorlen_ime_save_user_json((text + "}}").c_str(), folder.c_str()) != 1) {
      std::fprintf(stderr, "bench_save_processes: cannot write the first file\n");
      return 1;
    }
    int gate[2];
    if (::pipe(gate) != 0) return 1;
    std::vector<std::pair<pid_t, int>> children;  // process, reading end of its report
    std::fflush(nullptr);
    for (int p = 0; p < processes; ++p) {
      int report[2];
      if (::pipe(report) != 0) return 1;
      const pid_t child = ::fork();
      if (child == 0) {
        ::close(gate[1]);
        ImeHandle* h = scratch.start_host(folder);
        char none = 0;
        if (h == nullptr || ::read(gate[0], &none, 1) != 0) ::_exit(1);
        // One line per save: its time in ms and 1 when it gave up.
        std::string lines;
        const auto end = Clock::now() + std::chrono::seconds(options.seconds);
        for (std::uint64_t i = 0; Clock::now() < end; ++i) {
          const Word word = word_of(1000000 + static_cast<std::uint64_t>(p) * 100000 + i, 6);
          vorlen_ime_learn(h, word.letters.c_str(), word.text.c_str());
          const auto start = Clock::now();
          const bool gave_up = vorlen_ime_save_user_merged(h, folder.c_str()) < 0;
          lines += std::to_string(
                       std::chrono::duration<double, std::milli>(Clock::now() - start).count()) +
                   (gave_up ? " 1\n" : " 0\n");
        }
        ::_exit(write_all(report[1], lines) ? 0 : 1);
      }
      ::close(report[1]);
      children.emplace_back(child, report[0]);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    SaveCounts all;
    for (const auto& [child, report] : children) {
      std::istringstream in(drain(report));
      double ms = 0;
      for (int gave_up = 0; in >> ms >> gave_up;) {
        all.ms.push_back(ms);
        all.gave_up += gave_up;
      }
      ::close(report);
      ::waitpid(child, nullptr, 0);
    }
    std::sort(all.ms.begin(), all.ms.end());
    const std::size_t saves = all.ms.size();
    double sum = 0;
    for (const double ms : all.ms) sum += ms;
    std::printf("  %9d  %9zu  %8ld  %17.1f  %6.0f  %6.0f\n", processes, saves, all.gave_up,
                saves > 0 ? sum / static_cast<double>(saves) : 0.0,
                saves > 0 ? all.ms[saves * 99 / 100] : 0.0, saves > 0 ? all.ms.back() : 0.0);
  }
  return 0;
}

// ---- storm ----

// Where each process of a round saves, and the file they all reach.
struct Layout {
  std::vector<fs::path> folders;  // process p saves to folders[p % size]
  fs::path file;
  std::vector<fs::path> links;  // links that must still be links at the end
};

Layout make_layout(const std::string& name, const fs::path& base) {
  Layout layout;
  if (name == "one") {
    layout.folders = {base / "user"};
    layout.file = base / "user" / "userdata.json";
  } else if (name == "linked") {
    fs::create_directories(base / "holder");
    fs::create_directories(base / "linking");
    fs::create_symlink("../holder/userdata.json", base / "linking" / "userdata.json");
    layout.folders = {base / "holder", base / "linking"};
    layout.file = base / "holder" / "userdata.json";
    layout.links = {base / "linking" / "userdata.json"};
  } else {
    fs::create_directories(base / "dotfiles");
    for (const char* folder : {"first", "second"}) {
      fs::create_directories(base / folder);
      fs::create_symlink("../dotfiles/vorlen.json", base / folder / "userdata.json");
      layout.folders.push_back(base / folder);
      layout.links.push_back(base / folder / "userdata.json");
    }
    layout.file = base / "dotfiles" / "vorlen.json";
  }
  return layout;
}

// One process of the storm: from word `first` on, learns its words and saves merged after each,
// reporting on `report` the number of every word a save confirmed (a save that fails leaves its
// words to the next).
[[noreturn]] void storm_process(const Scratch& scratch, const fs::path& folder, int slot, int first,
                                int words, int report) {
  ImeHandle* h = scratch.start_host(folder);
  if (h == nullptr) ::_exit(2);
  std::string pending;
  for (int i = first; i < words; ++i) {
    const Word word = word_of(static_cast<std::uint64_t>(slot * words + i), 5);
    vorlen_ime_learn(h, word.letters.c_str(), word.text.c_str());
    pending += std::to_string(i) + "\n";
    if (vorlen_ime_save_user_merged(h, folder.c_str()) >= 0) {
      if (!write_all(report, pending)) ::_exit(3);
      pending.clear();
    }
  }
  ::_exit(pending.empty() ? 0 : 4);
}

struct StormCounts {
  long confirmed = 0, lost = 0, kills = 0, broken_links = 0;
};

struct Slot {
  pid_t pid = -1;
  int report = -1;
  std::set<int> confirmed;
  bool done = false;
};

// Starts the slot's process from the word after its last confirmed one.
void start(Slot& slot, const Scratch& scratch, const Layout& layout, int index, int words) {
  int report[2];
  if (::pipe(report) != 0) std::abort();
  const int first = slot.confirmed.empty() ? 0 : *slot.confirmed.rbegin() + 1;
  std::fflush(nullptr);
  slot.pid = ::fork();
  if (slot.pid == 0) {
    ::close(report[0]);
    storm_process(scratch, layout.folders[index % layout.folders.size()], index, first, words,
                  report[1]);
  }
  ::close(report[1]);
  slot.report = report[0];
}

// Reads what the slot's ended process confirmed; whether it finished its words.
bool collect(Slot& slot, int status) {
  std::istringstream in(drain(slot.report));
  for (int i; in >> i;) slot.confirmed.insert(i);
  ::close(slot.report);
  slot.pid = -1;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

StormCounts storm_round(const Scratch& scratch, const std::string& layout_name, int processes,
                        int words, int kill_every_ms, std::mt19937& random, int round) {
  const fs::path base =
      scratch.dir / (layout_name + std::to_string(processes) + "_" + std::to_string(round));
  const Layout layout = make_layout(layout_name, base);
  std::vector<Slot> slots(static_cast<std::size_t>(processes));
  for (int i = 0; i < processes; ++i) start(slots[i], scratch, layout, i, words);
  StormCounts counts;
  std::uniform_int_distribution<int> pause_ms(kill_every_ms, 2 * kill_every_ms);
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(random)));
    for (int i = 0; i < processes; ++i) {
      Slot& slot = slots[i];
      int status = 0;
      if (slot.pid > 0 && ::waitpid(slot.pid, &status, WNOHANG) == slot.pid) {
        slot.done = collect(slot, status);
        if (!slot.done) start(slot, scratch, layout, i, words);
      }
    }
    std::vector<int> running;
    for (int i = 0; i < processes; ++i) {
      if (!slots[i].done) running.push_back(i);
    }
    if (running.empty()) break;
    const int victim =
        running[std::uniform_int_distribution<std::size_t>(0, running.size() - 1)(random)];
    Slot& slot = slots[victim];
    ::kill(slot.pid, SIGKILL);
    int status = 0;
    ::waitpid(slot.pid, &status, 0);
    slot.done = collect(slot, status);
    if (!slot.done) {
      ++counts.kills;
      start(slot, scratch, layout, victim, words);
    }
  }
  const std::string file = read_file(layout.file);
  for (int i = 0; i < processes; ++i) {
    for (const int n : slots[i].confirmed) {
      ++counts.confirmed;
      if (!holds_word(file, word_of(static_cast<std::uint64_t>(i * words + n), 5).text)) {
        ++counts.lost;
      }
    }
  }
  for (const fs::path& link : layout.links) {
    if (!fs::is_symlink(fs::symlink_status(link))) ++counts.broken_links;
  }
  return counts;
}

int storm(const Options& options) {
  const std::vector<std::string> layouts =
      options.layout.empty() ? std::vector<std::string>{"one", "linked", "both-linked"}
                             : std::vector<std::string>{options.layout};
  std::printf("Storm: %d rounds per process count, %d words per process, a kill every %d-%d ms\n",
              options.rounds, options.words, options.kill_every_ms, 2 * options.kill_every_ms);
  std::printf("  layout        processes  confirmed   lost   kills  links replaced\n");
  Scratch scratch;
  std::mt19937 random(options.seed);
  StormCounts total;
  for (const std::string& layout : layouts) {
    for (const int processes : options.processes) {
      StormCounts counts;
      for (int round = 0; round < options.rounds; ++round) {
        const StormCounts one = storm_round(scratch, layout, processes, options.words,
                                            options.kill_every_ms, random, round);
        counts.confirmed += one.confirmed;
        counts.lost += one.lost;
        counts.kills += one.kills;
        counts.broken_links += one.broken_links;
      }
      std::printf("  %-12s  %9d  %9ld  %5ld  %6ld  %14ld\n", layout.c_str(), processes,
                  counts.confirmed, counts.lost, counts.kills, counts.broken_links);
      total.confirmed += counts.confirmed;
      total.lost += counts.lost;
      total.kills += counts.kills;
      total.broken_links += counts.broken_links;
    }
  }
  std::printf("  all                       %9ld  %5ld  %6ld  %14ld\n", total.confirmed, total.lost,
              total.kills, total.broken_links);
  return total.lost == 0 && total.broken_links == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode != "back-to-back" && mode != "storm") {
    std::fputs(kUsage, mode == "--help" || mode == "-h" ? stdout : stderr);
    return mode == "--help" || mode == "-h" ? 0 : 2;
  }
  const std::optional<Options> options = parse_options(argc, argv, mode == "storm");
  if (!options) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  return mode == "storm" ? storm(*options) : back_to_back(*options);
}
