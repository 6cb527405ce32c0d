// Creating and freeing engine handles. Building an engine from the dictionary files takes far
// longer than copying one, so the first creation for a data set builds a prototype session and
// keeps it for the process; every handle, the first included, starts from its own copy. Across
// processes, the prototype comes from the compiled image in the user's cache folder when one
// matches the files, and a build writes one for the next process.
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data.h"
#include "engine_image.h"
#include "lib_handle.h"
#include "vorlen_ime.h"
#include "wubi86.h"

namespace {

// The index, phrases, words and wubi86 paths as given, then the pack ids joined by ",". Kept as
// five texts: a "|"-joined key would let the path "a|b" name another data set.
using DataSetKey = std::array<std::string, 5>;

// A build that failed is kept as nullptr, so that a broken dictionary is not parsed again at
// every new client session.
struct PrototypeCache {
  std::mutex lock;
  std::map<DataSetKey, std::shared_ptr<const ime::Ime>> sessions;
};

PrototypeCache& prototypes() {
  static PrototypeCache cache;
  return cache;
}

bool is_regular_file(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// The session over the data set built from the files; none when the dictionary cannot be read.
// Missing frequency, bigram, pack or wubi86 files only leave their part empty. The lines the
// optional loaders print are added to `printed`.
std::optional<ime::Ime> build_session(const engine_image::Sources& sources, std::string& printed) {
  const auto& [index_path, phrases_path, words_path, wubi_path, pack_ids] = sources;
  auto record = data::load_data_with_words(index_path, phrases_path, words_path);
  if (!record) return std::nullopt;
  record->corpus_freq =
      data::load_word_freq(data::sibling_path(index_path, "wordfreq.json"), &printed);
  if (!pack_ids.empty()) {
    std::vector<data::PackFile> loaded;
    for (const std::string& id : pack_ids) {
      auto pack = data::load_pack(data::sibling_path(index_path, "packs/" + id + ".json"));
      if (pack) loaded.push_back(std::move(*pack));
    }
    data::apply_packs(*record, loaded);
  }
  auto session = ime::Ime::new_with_wubi(std::move(*record), wubi86::WubiEngine::load(wubi_path));
  session.set_bigrams(data::load_bigrams(data::sibling_path(index_path, "bigrams.json"), &printed));
  return session;
}

// The session over the data set, from its image when a valid one matches the files, else built
// and then written as the image for later processes; nullptr when the dictionary cannot be read.
std::shared_ptr<const ime::Ime> build_prototype(const DataSetKey& key,
                                                const std::vector<std::string>& pack_ids) {
  const engine_image::Sources sources{key[0], key[1], key[2], key[3], pack_ids};
  const auto image_key = engine_image::key_of(sources);
  const auto folder = engine_image::cache_folder();
  const std::optional<std::string> image =
      image_key && folder ? std::optional(engine_image::image_path(*folder, sources))
                          : std::nullopt;
  if (image) {
    if (auto loaded = engine_image::read(*image, *image_key)) {
      // What the loaders printed at the build, as they printed it.
      std::fwrite(loaded->printed.data(), 1, loaded->printed.size(), stderr);
      return std::make_shared<const ime::Ime>(std::move(loaded->session));
    }
  }
  std::string printed;
  auto session = build_session(sources, printed);
  if (!session) return nullptr;
  // A file changed while the build read it: the image would name the old content.
  if (image && engine_image::key_of(sources) == image_key) {
    engine_image::write(*image, *image_key, *session, printed);
  }
  return std::make_shared<const ime::Ime>(std::move(*session));
}

// The cached prototype, building it unlocked on a miss: a second thread that misses the same
// key meanwhile builds too, and the later insertion wins. nullptr for a failed build.
std::shared_ptr<const ime::Ime> prototype_for(const DataSetKey& key,
                                              const std::vector<std::string>& pack_ids) {
  PrototypeCache& cache = prototypes();
  {
    std::lock_guard<std::mutex> held(cache.lock);
    const auto found = cache.sessions.find(key);
    if (found != cache.sessions.end()) return found->second;
  }
  auto built = build_prototype(key, pack_ids);
  std::lock_guard<std::mutex> held(cache.lock);
  cache.sessions.insert_or_assign(key, built);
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
    if (!index || !phrases || !words || !wubi) return nullptr;
    const std::string packs = lib::read_text_or_empty(packs_json);
    const auto pack_ids =
        packs.empty() ? std::vector<std::string>{} : data::parse_pack_ids_json(packs);
    for (const std::string* path : {&*index, &*phrases, &*words, &*wubi}) {
      if (!is_regular_file(*path)) return nullptr;
    }
    const DataSetKey key{std::move(*index), std::move(*phrases), std::move(*words),
                         std::move(*wubi), lib::join(pack_ids, ',')};
    const auto prototype = prototype_for(key, pack_ids);
    if (prototype == nullptr) return nullptr;
    // The prototype is shared and never changed; each handle owns a copy.
    auto handle = std::make_unique<ImeHandle>();
    handle->session = prototype->clone();
    return handle.release();
  });
}

void vorlen_ime_free(ImeHandle* handle) {
  lib::guarded([&] { delete handle; });
}

}  // extern "C"
