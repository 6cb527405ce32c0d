// Creating and freeing engine handles. Building an engine from the dictionary files takes far
// longer than copying one, so the first creation for a data set builds a prototype session and
// keeps it while handles made from it live; every handle, the first included, starts from its
// own copy. Across processes, the prototype comes from the compiled image in the user's cache
// folder when one matches the files, and a build writes one for the next process and then
// serves from it too.
#include <array>
#include <cstdio>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "background.h"
#include "bigram_table.h"
#include "data.h"
#include "engine_image.h"
#include "file_read.h"
#include "freed_heap.h"
#include "lib_handle.h"
#include "vorlen_ime.h"
#include "wubi86.h"

namespace {

// The index, phrases, words and wubi86 paths as given, then the pack ids joined by ",". Kept as
// five texts: a "|"-joined key would let the path "a|b" name another data set.
using DataSetKey = std::array<std::string, 5>;

// A failed build as the cache keeps it: what the files it failed on hash to as far as they can
// be read (engine_image::Keys::readable), and their stamps from before that hash.
struct Failure {
  content_hash::Digest files;
  engine_image::Stamps stamps;
};

// A prototype as creations hand it out: its session, nullptr when the build failed, and what it
// found wrong with the files (the text of vorlen_ime_create_notes).
struct Built {
  std::shared_ptr<const ime::Ime> session;
  std::string notes;
  // Of a failed build, what it failed on; none when the files changed while it read them.
  std::optional<Failure> failure;
};

// A cached prototype lives only while a handle made from it does (each handle holds it): a
// process that tries ten pack sets in a day would otherwise keep ten engines until logout. A
// failure is kept while the files hash to what they did when it failed, so that a broken
// dictionary is not parsed again at every new client session, while one caught half-copied by
// an update loads once the copy is whole. A file that cannot be read (no permission) counts by
// its metadata instead of its content: the failure stays until that changes too. While no file
// has changed since its stamps were taken, a failure is told without reading any file.
struct Entry {
  std::weak_ptr<const ime::Ime> session;
  std::string notes;
  std::optional<Failure> failure;
};

struct PrototypeCache {
  std::mutex lock;
  std::map<DataSetKey, Entry> entries;
};

PrototypeCache& prototypes() {
  static PrototypeCache cache;
  return cache;
}

// The text vorlen_ime_create_notes hands out: what the last creation on this thread found.
lib::TextSlot& create_notes() {
  thread_local lib::TextSlot slot;
  return slot;
}

// A file that exists and did not load adds "{path}: {reason}" to the notes, and `line` (when
// given) its standard-error line, printed and kept.
void tell(const std::optional<json::ReadError>& error, const std::string& path,
          engine_image::Report& report, std::string (*line)(const json::ReadError&) = nullptr) {
  if (!error) return;
  if (line != nullptr) {
    const std::string printed = line(*error);
    std::fputs(printed.c_str(), stderr);
    report.printed += printed;
  }
  std::string& notes = report.notes;
  notes += (notes.empty() ? "" : "\n") + path + ": " + error->text();
}

// The loaded value, its failure told as `tell` does.
template <class T>
T take(json::Loaded<T> loaded, const std::string& path, engine_image::Report& report,
       std::string (*line)(const json::ReadError&) = nullptr) {
  tell(loaded.error, path, report, line);
  return std::move(loaded.value);
}

bool is_regular_file(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// The bigram table built from the file, with the loader's error when the file did not load.
json::Loaded<std::shared_ptr<const data::BigramTable>> load_bigram_table(const std::string& path) {
  json::Loaded<data::BigramTable> loaded = data::BigramTable::load(path);
  return {std::make_shared<const data::BigramTable>(std::move(loaded.value)),
          std::move(loaded.error)};
}

// The session over the data set built from the files; none when the dictionary cannot be read,
// the loader's reason then in `report.notes`. Missing frequency, bigram, pack or wubi86 files
// only leave their part empty; one that exists and does not load is named in the notes, and the
// lines its loader's rules require are printed and kept in `report.printed`, in the order of
// the files: wordfreq, wubi86, bigrams.
//
// The optional files load on threads of their own while the dictionary loads; the wubi86 table,
// which the session's build only stores, goes on loading through the pinyin build and is put in
// after it. Failures are told only once the dictionary has loaded, as a failed dictionary tells
// nothing else. Each thread's result is handed over whole at get(): nothing is shared while they
// run.
std::optional<ime::Ime> build_session(const engine_image::Sources& sources,
                                      engine_image::Report& report) {
  const auto& [index_path, phrases_path, words_path, wubi_path, pack_ids] = sources;
  const std::string freq_path = data::sibling_path(index_path, "wordfreq.json");
  const std::string bigrams_path = data::sibling_path(index_path, "bigrams.json");
  auto freq = background::start([&] { return data::load_word_freq(freq_path); });
  auto wubi = background::start([&] { return wubi86::WubiEngine::load(sources.wubi_path); });
  auto bigrams = background::start([&] { return load_bigram_table(bigrams_path); });
  auto record = data::load_data_with_words(index_path, phrases_path, words_path);
  if (!record) {
    report.notes = record.error();
    return std::nullopt;
  }
  record->corpus_freq = take(freq.get(), freq_path, report, data::word_freq_failure_line);
  if (!pack_ids.empty()) {
    std::vector<data::PackFile> loaded;
    for (const std::string& id : pack_ids) {
      auto pack = data::load_pack(data::sibling_path(index_path, "packs/" + id + ".json"));
      if (pack) loaded.push_back(std::move(*pack));
    }
    data::apply_packs(*record, loaded);
  }
  auto table = bigrams.get();
  auto session = ime::Ime::new_with_wubi(std::move(*record), {}, std::move(table.value));
  session.wubi = take(wubi.get(), wubi_path, report);
  tell(table.error, bigrams_path, report, data::bigrams_failure_line);
  return session;
}

Built served(ime::Ime session, std::string notes) {
  return {std::make_shared<const ime::Ime>(std::move(session)), std::move(notes), std::nullopt};
}

// The session over the data set, from its image when a valid one matches the files, else built
// and then written as the image for later processes; no session when the dictionary cannot be
// read. `files`: what the files hash to now (engine_image::keys_of); `stamps`: theirs, taken
// before that hash.
Built build_prototype(const engine_image::Sources& sources, const engine_image::Keys& files,
                      const engine_image::Stamps& stamps) {
  const std::optional<content_hash::Digest>& image_key = files.content;
  const auto folder = engine_image::cache_folder();
  const std::optional<std::string> image =
      image_key && folder ? std::optional(engine_image::image_path(*folder, sources))
                          : std::nullopt;
  if (image) {
    if (auto loaded = engine_image::read(*image, *image_key)) {
      // What the loaders printed at the build, as they printed it.
      const std::string& printed = loaded->report.printed;
      std::fwrite(printed.data(), 1, printed.size(), stderr);
      return served(std::move(loaded->session), std::move(loaded->report.notes));
    }
  }
  engine_image::Report report;
  auto session = build_session(sources, report);
  if (!session) {
    Built failed{nullptr, std::move(report.notes), std::nullopt};
    // Kept only when the files still hash as before the build, which read them as they were.
    if (engine_image::keys_of(sources).readable == files.readable) {
      failed.failure = Failure{files.readable, stamps};
    }
    return failed;
  }
  if (image && engine_image::write(*image, sources, *image_key, *session, report)) {
    // Served from the image, as every later process is: the built tables (over 100 MB of heap
    // while they were built) go, and the image's pages are shared.
    if (auto loaded = engine_image::read(*image, *image_key)) {
      session.reset();
      freed_heap::give_back();
      return served(std::move(loaded->session), std::move(loaded->report.notes));
    }
  }
  return served(std::move(*session), std::move(report.notes));
}

// The prototype of the data set: a live one copied, else built (or read from the image)
// unlocked; a second thread that misses the same key meanwhile builds too, and the later
// insertion wins. No session for a failed build, or for a kept failure: told at once while the
// files' stamps are settled and unchanged, else once the files still hash as they did.
Built prototype_for(const DataSetKey& key, const std::vector<std::string>& pack_ids) {
  const engine_image::Sources sources{key[0], key[1], key[2], key[3], pack_ids};
  PrototypeCache& cache = prototypes();
  std::optional<Built> failed;
  {
    std::lock_guard<std::mutex> held(cache.lock);
    const auto found = cache.entries.find(key);
    if (found != cache.entries.end()) {
      const Entry& entry = found->second;
      if (auto live = entry.session.lock()) return {std::move(live), entry.notes, std::nullopt};
      if (entry.failure) failed = Built{nullptr, entry.notes, entry.failure};
    }
  }
  // Taken before any file is read: a file changed after them no longer matches them.
  const engine_image::Stamps stamps = engine_image::stamps_of(sources);
  if (failed && failed->failure->stamps.settled && failed->failure->stamps.files == stamps.files) {
    return *failed;
  }
  const engine_image::Keys files = engine_image::keys_of(sources);
  if (failed && files.readable == failed->failure->files) {
    // The same files: the next creation may tell the failure from these stamps alone.
    std::lock_guard<std::mutex> held(cache.lock);
    const auto found = cache.entries.find(key);
    if (found != cache.entries.end() && found->second.failure &&
        found->second.failure->files == files.readable) {
      found->second.failure->stamps = stamps;
    }
    return *failed;
  }
  auto built = build_prototype(sources, files, stamps);
  std::lock_guard<std::mutex> held(cache.lock);
  std::erase_if(cache.entries, [](const auto& kept) {
    return kept.second.session.expired() && !kept.second.failure;
  });
  if (built.session != nullptr || built.failure) {
    cache.entries.insert_or_assign(key, Entry{built.session, built.notes, built.failure});
  } else {
    cache.entries.erase(key);
  }
  return built;
}

}  // namespace

extern "C" {

ImeHandle* vorlen_ime_create(const char* index_path, const char* phrases_path,
                             const char* words_path, const char* wubi_path,
                             const char* packs_json) {
  return lib::guarded([&]() -> ImeHandle* {
    auto index = lib::read_text(index_path);
    auto phrases = lib::read_text(phrases_path);
    auto words = lib::read_text(words_path);
    auto wubi = lib::read_text(wubi_path);
    if (!index || !phrases || !words || !wubi) {
      create_notes().put("a dictionary path is NULL");
      return nullptr;
    }
    const std::string packs = lib::read_text_or_empty(packs_json);
    const auto pack_ids =
        packs.empty() ? std::vector<std::string>{} : data::parse_pack_ids_json(packs);
    for (const std::string* path : {&*index, &*phrases, &*words, &*wubi}) {
      if (!is_regular_file(*path)) {
        create_notes().put(*path + ": " + file_read::kNotRegular);
        return nullptr;
      }
    }
    const DataSetKey key{std::move(*index), std::move(*phrases), std::move(*words),
                         std::move(*wubi), lib::join(pack_ids, ',')};
    const Built prototype = prototype_for(key, pack_ids);
    create_notes().put(prototype.notes);
    if (prototype.session == nullptr) return nullptr;
    // The prototype is shared and never changed; each handle owns a copy.
    auto handle = std::make_unique<ImeHandle>();
    handle->session = prototype.session->clone();
    handle->prototype = prototype.session;
    return handle.release();
  });
}

const char* vorlen_ime_create_notes(void) {
  return lib::guarded([] { return create_notes().text.c_str(); });
}

void vorlen_ime_free(ImeHandle* handle) {
  lib::guarded([&] { delete handle; });
}

}  // extern "C"
