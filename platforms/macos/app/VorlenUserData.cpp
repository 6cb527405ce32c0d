// The user data folder with its one-time repair, the enabled pack list read before an engine
// exists, and the cached loading of userdata.json (whole, or its settings only) into an engine
// handle.
#include "VorlenUserData.h"

#include <cstdint>
#include <filesystem>

#include "file_read.h"
#include "front_state.h"
#include "json.h"
#include "platform.h"
#include "user_file.h"
#include "utf8.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFolderName = "Selmaru输入法";
constexpr const char* kFileName = "userdata.json";

// The file's bytes, read as the engine reads it: a FIFO or a folder left at the path, or a file
// beyond the user data bound, is no file (rather than a read that blocks or throws).
std::optional<std::string> read_bytes(const fs::path& path) {
  auto bytes = file_read::read_regular(path.string(), userdata::kMaxFileBytes);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

// A session's save may still wait on the save queue: a read before it runs would bring back the
// older file (a toggle lost on a quick switch to another application), so reads wait for it.
void wait_for_queued_saves() {
  plat::platform().save_queue.drain();
}

// Brings `cache` up to date with `file`: the text is read again only when the modification
// date is missing or differs from the cached one, so an activation with an unchanged file reads
// nothing. Returns whether the file exists (its attributes could be read).
bool refresh_cache(UserDataTextCache& cache, const fs::path& file) {
  wait_for_queued_saves();
  std::error_code ec;
  const auto stamp = fs::last_write_time(file, ec);
  const bool exists = !ec;
  const std::optional<fs::file_time_type> date =
      exists ? std::optional<fs::file_time_type>(stamp) : std::nullopt;
  if (!date || date != cache.date) {
    auto bytes = read_bytes(file);
    if (bytes && !utf8::is_valid(*bytes)) bytes.reset();
    cache.text = std::move(bytes);
    cache.date = date;
  }
  return exists;
}

}  // namespace

std::optional<std::string> VorlenUserDataPath() {
  const auto support = plat::platform().folders.application_support();
  if (!support) return std::nullopt;
  const fs::path path = *support / kFolderName;
  const fs::path doubled = *support / "Application Support" / kFolderName;
  std::error_code ec;
  if (!fs::exists(path, ec) && fs::exists(doubled, ec)) {
    fs::rename(doubled, path, ec);
    if (!ec)
      plat::log("Vorlen: moved user data out of the doubled path %@", doubled.string());
    else
      plat::log("Vorlen: could not move %@ -> %@ (%@); leaving it where it is", doubled.string(),
                path.string(), ec.message());
  }
  return path.string();
}

std::optional<std::string> VorlenEnabledPacksJSON() {
  const auto folder = VorlenUserDataPath();
  if (!folder) return std::nullopt;
  wait_for_queued_saves();
  const auto bytes = read_bytes(fs::path(*folder) / kFileName);
  if (!bytes) return std::nullopt;
  json::Reader reader(*bytes);
  if (reader.peek() != json::Kind::Object) return std::nullopt;
  std::optional<std::string> packs;
  const bool read = reader.read_object([&](std::string_view key) {
    if (key != "packs" || reader.peek() != json::Kind::Array) return reader.skip();
    std::string compact;
    if (!reader.read_compact(compact)) return false;
    packs = std::move(compact);
    return true;
  });
  if (!read || !reader.finish() || !packs || *packs == "[]") return std::nullopt;
  return packs;
}

void VorlenLoadUserData(ImeHandle* handle) {
  if (!handle) return;
  const auto folder = VorlenUserDataPath();
  if (!folder) return;
  UserDataTextCache& cache = front_state().user_data_cache;
  const bool exists = refresh_cache(cache, fs::path(*folder) / kFileName);
  if (cache.text) {
    vorlen_ime_load_user(handle, cache.text->c_str());
    // Words over 64 characters that an import of an older version took cost seconds at every
    // start. They are left out and the file is saved without them at once, so this is said once,
    // by number: the words are the user's text.
    if (const std::uint32_t left_out = vorlen_ime_load_user_left_out(handle); left_out > 0) {
      plat::log("Vorlen: left out %u learned word(s) over 64 characters", left_out);
      vorlen_ime_save_user_merged(handle, folder->c_str());
      cache.date.reset();
    }
  } else if (!exists && vorlen_ime_seed_brand_words(handle) > 0) {
    vorlen_ime_save_user_merged(handle, folder->c_str());
    cache.date.reset();  // the next load reads the file just written
  }
}

void VorlenLoadTogglesInto(ImeHandle* handle) {
  if (!handle) return;
  const auto folder = VorlenUserDataPath();
  if (!folder) return;
  UserDataTextCache& cache = front_state().toggles_cache;
  refresh_cache(cache, fs::path(*folder) / kFileName);
  if (cache.text) vorlen_ime_apply_toggles(handle, cache.text->c_str());
}
