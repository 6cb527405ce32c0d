// The exported functions that need no engine handle: punctuation conversion with its per-thread
// quote pairing, full-width forms, the process-wide Shift-tap cycle, the version service reply
// and version comparison, the annotation font's version, and the queued save of a user data text.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "commit_run.h"
#include "file_read.h"
#include "fontinfo.h"
#include "lib_boundary.h"
#include "lib_save.h"
#include "mode.h"
#include "punct.h"
#include "utf8.h"
#include "version.h"
#include "vorlen_ime.h"

namespace {

// The font's version text (name ID 5), or empty when the file cannot be read or holds none. A
// folder or a FIFO at the path is a file that cannot be read, not an error that ends the process.
std::string read_font_version(const std::optional<std::string>& path) {
  if (!path) return {};
  const auto bytes = file_read::read_regular(*path, std::numeric_limits<std::size_t>::max());
  if (!bytes) return {};
  const auto info = fontinfo::read_font_info(*bytes);
  if (!info || info->version_string.find('\0') != std::string::npos) return {};
  return info->version_string;
}

}  // namespace

extern "C" {

const char* vorlen_punct_apply(uint32_t code_point, int32_t* count) {
  return lib::guarded([&]() -> const char* {
    if (!utf8::is_scalar(code_point)) return nullptr;
    const auto output = punct::thread_converter().convert(static_cast<char32_t>(code_point));
    if (!output) return nullptr;
    if (count != nullptr) *count = static_cast<int32_t>(output->replace);
    thread_local lib::TextSlot slot;
    return slot.put(output->text);
  });
}

void vorlen_punct_note_commit(uint32_t code_point) {
  lib::guarded([&] {
    if (utf8::is_scalar(code_point)) punct::note_commit(utf8::encode(code_point));
  });
}

void vorlen_punct_reset(void) {
  lib::guarded([] { punct::thread_converter().history.clear(); });
}

uint32_t vorlen_fullwidth_of(uint32_t code_point) {
  return lib::guarded([&]() -> uint32_t {
    if (!utf8::is_scalar(code_point)) return 0;
    return punct::fullwidth_of(static_cast<char32_t>(code_point)).value_or(0);
  });
}

uint8_t vorlen_ime_ends_phrase(const char* text) {
  return lib::guarded([&] {
    const auto read = lib::read_text(text);
    return lib::to_c_bool(read && commit_run::ends_phrase(*read));
  });
}

uint32_t vorlen_ime_shift_tap(uint32_t current_mode) {
  return lib::guarded([&] { return mode::shift_tap(current_mode); });
}

void vorlen_ime_shift_note_other_key(void) {
  lib::guarded([] { mode::shift_note_other_key(); });
}

void vorlen_ime_shift_reset(void) {
  lib::guarded([] { mode::shift_reset(); });
}

uint8_t vorlen_ime_scheme_allowed(uint32_t mode) {
  return lib::guarded([&] { return lib::to_c_bool(mode == mode::kChinese); });
}

uint32_t vorlen_ime_scheme_count(void) {
  return 2;
}

const char* vorlen_published_version(const char* reply_body) {
  return lib::guarded([&]() -> const char* {
    const auto body = lib::read_text(reply_body);
    if (!body) return nullptr;
    const auto published = version::published_version(*body);
    if (!published) return nullptr;
    thread_local lib::TextSlot slot;
    return slot.put(*published);
  });
}

uint8_t vorlen_version_is_newer(const char* a, const char* b) {
  return lib::guarded([&] {
    const auto newer = lib::read_text(a);
    const auto older = lib::read_text(b);
    return lib::to_c_bool(newer && older && version::is_newer(*newer, *older));
  });
}

const char* vorlen_ime_font_version(const char* font_path) {
  return lib::guarded([&]() -> const char* {
    // Read once, by whichever call comes first; concurrent first calls wait for it.
    static const std::string kept = read_font_version(lib::read_text(font_path));
    return kept.empty() ? nullptr : kept.c_str();
  });
}

int32_t vorlen_ime_save_user_json(const char* user_json, const char* folder) {
  return lib::guarded([&] {
    const auto text = lib::read_text(user_json);
    const auto path = lib::read_text(folder);
    if (!text || !path) return lib::kSaveNothingToDo;
    return lib::save_user_text(*text, *path);
  });
}

}  // extern "C"
