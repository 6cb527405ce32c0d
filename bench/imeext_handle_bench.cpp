// The engine handle through the C interface on the real data: the first creation of a process
// from the compiled image and without one, later ones (copy it), one keystroke plus the
// candidate read that follows it over the typed sentences of the dev set (mean, p95, max), and
// resident memory with 1 and 8 handles and over a day of pack switches, and creations over a
// dictionary that did not load. Compiled images go to a scratch cache folder, never the user's.
#include <benchmark/benchmark.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_memory.h"
#include "vorlen_ime.h"

namespace {

const std::string kDir = VORLEN_COREDATA_DIR;

ImeHandle* create(const char* packs = nullptr) {
  return vorlen_ime_create((kDir + "/index.json").c_str(), (kDir + "/phrases.json").c_str(),
                           (kDir + "/words.json").c_str(), (kDir + "/wubi86_min.json").c_str(),
                           packs);
}

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Every creation of this process and its children keeps its image in a fresh folder, set
// before any benchmark runs.
struct CacheHome {
  bench::ScratchCacheHome folder;
  CacheHome() { ::setenv("XDG_CACHE_HOME", folder.path.c_str(), 1); }
};
const CacheHome kCacheHome;

double megabytes(std::size_t bytes) {
  return static_cast<double>(bytes) / (1 << 20);
}

// What `body` returns, run in a child process so that this process creates nothing yet; `failed`
// when the child sent nothing.
template <class Figures, class Body>
Figures in_child(Body body, Figures failed) {
  int fds[2];
  if (::pipe(fds) != 0) return failed;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const Figures figures = body();
    const bool sent = ::write(fds[1], &figures, sizeof figures) == sizeof figures;
    ::_exit(sent ? 0 : 1);
  }
  ::close(fds[1]);
  Figures out = failed;
  if (pid < 0 || ::read(fds[0], &out, sizeof out) != sizeof out) out = failed;
  ::close(fds[0]);
  if (pid > 0) ::waitpid(pid, nullptr, 0);
  return out;
}

// The first creation of a new process: its time, and the resident memory with its handle and
// with 8.
struct ChildCreation {
  double ms = -1;
  double rss_held_mb = 0;  // as the process holds it, the heap's freed memory included
  double peak_mb = 0;      // the most held at once during the creation
  double rss_1_mb = 0;     // once the heap has handed freed memory back
  double rss_file_mb = 0;  // of rss_1_mb, pages that map files (the image, the code)
  double rss_8_mb = 0;
};

ChildCreation create_in_child() {
  return in_child(
      [] {
        ChildCreation figures;
        const auto start = std::chrono::steady_clock::now();
        std::vector<ImeHandle*> handles = {create()};
        figures.ms = handles[0] == nullptr ? -1 : ms_since(start);
        figures.rss_held_mb = megabytes(bench::resident_bytes_held());
        figures.peak_mb = megabytes(bench::peak_resident_bytes());
        figures.rss_1_mb = megabytes(bench::resident_bytes());
        figures.rss_file_mb = megabytes(bench::resident_file_bytes());
        for (int i = 1; i < 8; ++i) handles.push_back(create());
        figures.rss_8_mb = megabytes(bench::resident_bytes());
        for (ImeHandle* h : handles) vorlen_ime_free(h);
        return figures;
      },
      ChildCreation{});
}

// Registered first, before this process creates anything: a process that finds no image
// (builds the engine and writes the image), then one that finds it.
void BM_CreateFromImage(benchmark::State& state) {
  for (auto _ : state) {
    const ChildCreation built = create_in_child();
    const ChildCreation mapped = create_in_child();
    if (built.ms < 0 || mapped.ms < 0) state.SkipWithError("no coredata/");
    state.counters["built_ms"] = built.ms;
    state.counters["built_rss_held_mb"] = built.rss_held_mb;
    state.counters["built_peak_mb"] = built.peak_mb;
    state.counters["built_rss_mb"] = built.rss_1_mb;
    state.counters["image_ms"] = mapped.ms;
    state.counters["image_rss_held_mb"] = mapped.rss_held_mb;
    state.counters["image_rss_mb"] = mapped.rss_1_mb;
    state.counters["image_rss_file_mb"] = mapped.rss_file_mb;
    state.counters["image_rss_8_mb"] = mapped.rss_8_mb;
  }
}
BENCHMARK(BM_CreateFromImage)->Iterations(1)->Unit(benchmark::kMillisecond);

// A day on which packs are tried, in a new process over an empty cache folder: the first
// creation, without packs and kept (as the version check keeps its handle), then ten pack sets
// one after another, each handle freed once the next one is made (as the controllers rebuild
// their engines after a pack change). Resident memory as the process holds it.
struct PackDay {
  double first_mb = -1;  // after the first creation
  double after_ten_mb = 0;
  double most_mb = 0;  // the most held after any of the ten
  double peak_mb = 0;  // the most held at any moment
  double ten_ms = 0;   // the ten creations
};

void BM_PackSwitches(benchmark::State& state) {
  static const char* const kPackSets[] = {
      R"(["animal"])", R"(["caijing"])", R"(["car"])", R"(["chengyu"])", R"(["diming"])",
      R"(["food"])",   R"(["it"])",      R"(["law"])", R"(["medical"])", R"(["lishimingren"])"};
  for (auto _ : state) {
    const bench::ScratchCacheHome own;
    ::setenv("XDG_CACHE_HOME", own.path.c_str(), 1);
    const PackDay day = in_child(
        [] {
          PackDay figures;
          ImeHandle* kept = create();
          if (kept == nullptr) return figures;
          figures.first_mb = megabytes(bench::resident_bytes_held());
          ImeHandle* current = nullptr;
          const auto start = std::chrono::steady_clock::now();
          for (const char* packs : kPackSets) {
            ImeHandle* next = create(packs);
            vorlen_ime_free(current);
            current = next;
            figures.most_mb = std::max(figures.most_mb, megabytes(bench::resident_bytes_held()));
          }
          figures.ten_ms = ms_since(start);
          figures.after_ten_mb = megabytes(bench::resident_bytes_held());
          figures.peak_mb = megabytes(bench::peak_resident_bytes());
          vorlen_ime_free(current);
          vorlen_ime_free(kept);
          return figures;
        },
        PackDay{});
    ::setenv("XDG_CACHE_HOME", kCacheHome.folder.path.c_str(), 1);
    if (day.first_mb < 0) state.SkipWithError("no coredata/");
    state.counters["first_mb"] = day.first_mb;
    state.counters["after_ten_mb"] = day.after_ten_mb;
    state.counters["most_mb"] = day.most_mb;
    state.counters["peak_mb"] = day.peak_mb;
    state.counters["ten_ms"] = day.ten_ms;
  }
}
BENCHMARK(BM_PackSwitches)->Iterations(1)->Unit(benchmark::kMillisecond);

// The engine cache is empty only once per process. A scratch cache folder of its own, so that
// this creation builds the engine (and writes an image) as a first start does.
void BM_CreateCold(benchmark::State& state) {
  const bench::ScratchCacheHome own;
  ::setenv("XDG_CACHE_HOME", own.path.c_str(), 1);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    ImeHandle* h = create();
    state.counters["ms"] = ms_since(start);
    if (h == nullptr) state.SkipWithError("no coredata/");
    vorlen_ime_free(h);
  }
  ::setenv("XDG_CACHE_HOME", kCacheHome.folder.path.c_str(), 1);
}
BENCHMARK(BM_CreateCold)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CreateWarm(benchmark::State& state) {
  for (auto _ : state) {
    ImeHandle* h = create();
    if (h == nullptr) state.SkipWithError("no coredata/");
    vorlen_ime_free(h);
  }
}
BENCHMARK(BM_CreateWarm)->Unit(benchmark::kMillisecond);

void BM_KeystrokeAndCandidates(benchmark::State& state) {
  std::vector<std::string> keys;
  std::ifstream dev(std::string(VORLEN_SHARED_DIR) + "/data/pinyin-dev.tsv");
  for (std::string line; std::getline(dev, line);) keys.push_back(line.substr(0, line.find('\t')));
  ImeHandle* h = create();
  if (h == nullptr || keys.empty()) {
    state.SkipWithError("no coredata/ or dev set");
    return;
  }
  std::vector<double> micros;
  for (auto _ : state) {
    micros.clear();
    for (const std::string& sentence : keys) {
      for (char c : sentence) {
        const char key[2] = {c, '\0'};
        const auto start = std::chrono::steady_clock::now();
        vorlen_ime_key(h, key);
        benchmark::DoNotOptimize(vorlen_ime_candidates(h));
        micros.push_back(ms_since(start) * 1000);
      }
      vorlen_ime_cancel(h);
    }
  }
  std::sort(micros.begin(), micros.end());
  double sum = 0;
  for (double m : micros) sum += m;
  state.counters["keys"] = static_cast<double>(micros.size());
  state.counters["mean_us"] = sum / static_cast<double>(micros.size());
  state.counters["p95_us"] = micros[micros.size() * 95 / 100];
  state.counters["max_us"] = micros.back();
  vorlen_ime_free(h);
}
BENCHMARK(BM_KeystrokeAndCandidates)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ResidentHandles(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<ImeHandle*> handles;
    for (int i = 0; i < state.range(0); ++i) handles.push_back(create());
    state.counters["rss_mb"] = static_cast<double>(bench::resident_bytes()) / (1 << 20);
    for (ImeHandle* h : handles) vorlen_ime_free(h);
  }
}
BENCHMARK(BM_ResidentHandles)->Arg(1)->Arg(8)->Iterations(1);

// How the dictionary of BM_CreateFailed does not load: phrases.json unreadable (mode 000), or
// cut in half (a copy not yet whole), the other files being the real ones.
enum class Spoiled { unreadable, cut };

// Creations over a dictionary that did not load, in a new process: the first (it builds and
// fails), then each later one finds the failure kept. Those are timed twice: at once, while
// phrases.json was changed moments ago, and again once no file has changed for a few seconds,
// as a process meets a dictionary that failed long before.
struct FailedCreations {
  double first_ms = -1;
  double fresh_ms = 0;  // mean of the creations right after the first
  double fresh_count = 0;
  double settled_ms = 0;  // mean of the creations a few seconds later
  double settled_count = 0;
};

// A creation over the data set in `dir`.
ImeHandle* create_in(const std::string& dir) {
  return vorlen_ime_create((dir + "/index.json").c_str(), (dir + "/phrases.json").c_str(),
                           (dir + "/words.json").c_str(), (dir + "/wubi86_min.json").c_str(),
                           nullptr);
}

// The creations over the data set in `dir` that run within a second (at least three), as
// {mean ms, count}; a negative mean when one of them made a handle.
std::pair<double, double> time_failed_creations(const std::string& dir) {
  const auto start = std::chrono::steady_clock::now();
  int count = 0;
  while (count < 3 || (ms_since(start) < 1000 && count < 100000)) {
    ImeHandle* h = create_in(dir);
    ++count;
    if (h != nullptr) {
      vorlen_ime_free(h);
      return {-1, count};
    }
  }
  return {ms_since(start) / count, count};
}

void BM_CreateFailed(benchmark::State& state, Spoiled spoiled) {
  namespace fs = std::filesystem;
  for (auto _ : state) {
    // The data set: the real files linked, phrases.json a file of its own. Open to every user,
    // so that a child that gives up root reads all of it but an unreadable phrases.json.
    const bench::ScratchCacheHome data;
    const std::string dir = data.path;
    ::chmod(dir.c_str(), 0755);
    for (const char* name :
         {"index.json", "words.json", "wubi86_min.json", "wordfreq.json", "bigrams.json"}) {
      fs::create_symlink(kDir + "/" + name, dir + "/" + name);
    }
    std::ifstream in(kDir + "/phrases.json", std::ios::binary);
    std::string phrases((std::istreambuf_iterator<char>(in)), {});
    if (spoiled == Spoiled::cut) phrases.resize(phrases.size() / 2);
    std::ofstream(dir + "/phrases.json", std::ios::binary) << phrases;
    if (spoiled == Spoiled::unreadable) ::chmod((dir + "/phrases.json").c_str(), 0);
    const FailedCreations figures = in_child(
        [&] {
          FailedCreations out;
          // Root reads a file of mode 000: the creations run as the user nobody.
          if (spoiled == Spoiled::unreadable && ::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            const uid_t uid = nobody ? nobody->pw_uid : 65534;
            const gid_t gid = nobody ? nobody->pw_gid : 65534;
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) {
              return out;
            }
          }
          const auto start = std::chrono::steady_clock::now();
          if (ImeHandle* made = create_in(dir)) {
            vorlen_ime_free(made);
            return out;
          }
          const double first_ms = ms_since(start);
          auto fresh = time_failed_creations(dir);
          // No file changed for more than the 3 s after which a change could not keep its
          // stamp (content_hash::kSettleSeconds).
          std::this_thread::sleep_for(std::chrono::seconds(4));
          auto settled = time_failed_creations(dir);
          if (fresh.first < 0 || settled.first < 0) return out;
          out.first_ms = first_ms;
          out.fresh_ms = fresh.first;
          out.fresh_count = fresh.second;
          out.settled_ms = settled.first;
          out.settled_count = settled.second;
          return out;
        },
        FailedCreations{});
    if (figures.first_ms < 0) state.SkipWithError("no coredata/, a handle made, or no user nobody");
    state.counters["first_ms"] = figures.first_ms;
    state.counters["fresh_ms"] = figures.fresh_ms;
    state.counters["fresh_count"] = figures.fresh_count;
    state.counters["settled_ms"] = figures.settled_ms;
    state.counters["settled_count"] = figures.settled_count;
  }
}
BENCHMARK_CAPTURE(BM_CreateFailed, unreadable, Spoiled::unreadable)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CreateFailed, cut, Spoiled::cut)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
