// The exported functions over a handle's user data: loading and saving it, handing it out as
// JSON, the learned words as lexicon text, the version-check state and the enabled word packs.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data.h"
#include "json.h"
#include "lexicon.h"
#include "lib_handle.h"
#include "lib_save.h"
#include "version.h"
#include "vorlen_ime.h"

namespace {

// The text of a slot, or NULL when it is empty.
const char* text_or_null(const lib::TextSlot& slot) {
  return slot.text.empty() ? nullptr : slot.text.c_str();
}

}  // namespace

// A handle's user data taken for a merging save on another thread; it shares the handle's save
// chain, so it stays valid after the handle is freed.
struct VorlenUserSnapshot {
  lib::UserSnapshot snapshot;
};

extern "C" {

uint8_t vorlen_ime_load_user(ImeHandle* handle, const char* user_json) {
  return lib::with_handle(handle, uint8_t{0}, [&](ImeHandle& h) {
    auto text = lib::read_text(user_json);
    auto parsed = text ? userdata::UserData::from_json(*text) : std::nullopt;
    const bool read = parsed.has_value();
    if (!read) {
      // The session goes on with defaults. The file that held the text is not lost with it: the
      // next save sees that it is not user data and keeps it aside before replacing it.
      parsed.emplace();
      parsed->version = 0;
    }
    h.words_left_out = lexicon::drop_overlong_words(*parsed);
    // The lineage is the file's, not the user's data: the saves go on from it, the session never
    // shows it, so that no text this handle hands out carries it into a save that did not merge.
    std::vector<std::uint64_t> lineage = std::move(parsed->lineage);
    parsed->lineage.clear();
    h.session.apply_user_data(std::move(*parsed));
    // Taken after the load's decay of the counts: a merging save applies only what changes
    // from here on, so another process's file is not decayed a second time.
    lib::note_loaded(*h.save_chain, std::move(text), h.session.user_data.to_json(),
                     h.session.user_data.settings, std::move(lineage));
    return lib::to_c_bool(read);
  });
}

int32_t vorlen_ime_save_user(ImeHandle* handle, const char* folder) {
  return lib::with_handle(handle, lib::kSaveNothingToDo, [&](ImeHandle& h) {
    const auto path = lib::read_text(folder);
    if (!path) return lib::kSaveNothingToDo;
    std::string text;
    const int32_t saved = lib::save_snapshot(lib::take_snapshot(h.save_chain, h.session.user_data),
                                             *path, false, &text);
    if (saved == lib::kSaveWritten) h.user_json_text.put(std::move(text));
    return saved;
  });
}

int32_t vorlen_ime_save_user_merged(ImeHandle* handle, const char* folder) {
  return lib::with_handle(handle, lib::kSaveNothingToDo, [&](ImeHandle& h) {
    const auto path = lib::read_text(folder);
    if (!path) return lib::kSaveNothingToDo;
    return lib::save_snapshot(lib::take_snapshot(h.save_chain, h.session.user_data), *path, true);
  });
}

VorlenUserSnapshot* vorlen_ime_user_snapshot(ImeHandle* handle) {
  return lib::with_handle(handle, static_cast<VorlenUserSnapshot*>(nullptr), [](ImeHandle& h) {
    return new VorlenUserSnapshot{lib::take_snapshot(h.save_chain, h.session.user_data)};
  });
}

int32_t vorlen_ime_user_snapshot_save(const VorlenUserSnapshot* snapshot, const char* folder) {
  return lib::guarded([&] {
    const auto path = lib::read_text(folder);
    if (snapshot == nullptr || !path) return lib::kSaveNothingToDo;
    return lib::save_snapshot(snapshot->snapshot, *path, true);
  });
}

void vorlen_ime_user_snapshot_free(VorlenUserSnapshot* snapshot) {
  lib::guarded([&] { delete snapshot; });
}

const char* vorlen_ime_user_json(ImeHandle* handle) {
  return lib::with_handle(handle, lib::EMPTY, [](ImeHandle& h) {
    return h.user_json_text.put(h.session.user_data.to_json());
  });
}

char* vorlen_ime_user_json_snapshot(ImeHandle* handle) {
  return lib::with_handle(handle, static_cast<char*>(nullptr), [](ImeHandle& h) {
    const std::string text = h.session.user_data.to_json();
    // The host frees it with free(), possibly on its save queue after the handle is gone.
    auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy == nullptr) std::abort();
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
  });
}

const char* vorlen_ime_lexicon_export(ImeHandle* handle) {
  return lib::with_handle(handle, static_cast<const char*>(nullptr), [](ImeHandle& h) {
    return h.lexicon_export_text.put(lexicon::export_lexicon(h.session.user_data));
  });
}

const char* vorlen_ime_lexicon_last_error(ImeHandle* handle) {
  return lib::with_handle(handle, static_cast<const char*>(nullptr),
                          [](ImeHandle& h) { return text_or_null(h.last_error); });
}

const char* vorlen_ime_last_error(ImeHandle* handle) {
  return vorlen_ime_lexicon_last_error(handle);
}

const char* vorlen_ime_update_state(ImeHandle* handle) {
  return lib::with_handle(handle, lib::EMPTY, [](ImeHandle& h) {
    const userdata::UserData& user = h.session.user_data;
    const bool newer =
        user.update_available && version::is_newer(*user.update_available, version::ime_version());
    return h.update_state_text.put(user.version_checked_on.value_or("") + "|" +
                                   (newer ? "1" : "0"));
  });
}

uint8_t vorlen_ime_record_update_check(ImeHandle* handle, const char* day,
                                       const char* latest_version) {
  return lib::with_handle(handle, uint8_t{0}, [&](ImeHandle& h) {
    userdata::UserData& user = h.session.user_data;
    const auto checked_on = lib::read_text(day);
    const auto latest = lib::read_text(latest_version);
    // A check that failed halfway passes NULL or "": what an earlier check found stays.
    if (checked_on && !checked_on->empty()) user.version_checked_on = *checked_on;
    if (!latest || latest->empty()) return lib::to_c_bool(false);
    user.update_available = *latest;
    return lib::to_c_bool(true);
  });
}

void vorlen_ime_clear_update_flag(ImeHandle* handle) {
  lib::with_handle(handle, [](ImeHandle& h) { h.session.user_data.update_available.reset(); });
}

const char* vorlen_ime_get_packs(ImeHandle* handle) {
  return lib::with_handle(handle, lib::EMPTY, [](ImeHandle& h) {
    // Escaped although loaded ids are plain a-z0-9: the list must stay JSON whatever it holds.
    json::Writer out;
    out.begin_array();
    for (const std::string& id : h.session.user_data.packs) out.string(id);
    out.end_array();
    return h.packs_text.put(out.take());
  });
}

void vorlen_ime_set_packs(ImeHandle* handle, const char* packs_json) {
  lib::with_handle(handle, [&](ImeHandle& h) {
    const std::string text = lib::read_text_or_empty(packs_json);
    h.session.user_data.packs =
        text.empty() ? std::vector<std::string>{} : data::parse_pack_ids_json(text);
  });
}

}  // extern "C"
