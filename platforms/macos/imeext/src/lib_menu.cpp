// The exported reading-menu functions of the status panel's strip: a character's reading lines,
// and a text re-annotated with one chosen reading or with automatic readings. All three write
// the menu slot.
#include <cstdint>
#include <string>
#include <vector>

#include "lib_handle.h"
#include "menu.h"
#include "vorlen_ime.h"

namespace {

// reading TAB pretty TAB glyph TAB 1|0 TAB code point; written as they stand: the fields come
// from the dictionary, not from the host.
std::string reading_line(const menu::ReadingChoice& choice, std::uint32_t code_point) {
  return choice.reading + '\t' + choice.pretty + '\t' + choice.glyph +
         (choice.is_default ? "\t1\t" : "\t0\t") + std::to_string(code_point);
}

}  // namespace

extern "C" {

const char* vorlen_ime_menu_readings(ImeHandle* handle, uint32_t code_point) {
  return lib::with_handle(handle, lib::EMPTY, [&](ImeHandle& h) {
    std::vector<std::string> lines;
    for (const menu::ReadingChoice& choice :
         menu::char_readings(code_point, *h.session.corrector_data)) {
      lines.push_back(reading_line(choice, code_point));
    }
    return h.menu_text.put(lib::join(lines, '\n'));
  });
}

const char* vorlen_ime_menu_fix(ImeHandle* handle, const char* text, uint32_t code_point,
                                uint32_t occurrence, const char* reading) {
  return lib::with_handle(handle, lib::EMPTY, [&](ImeHandle& h) {
    // Both copied before the slot is written: the text may be the slot's own earlier answer.
    const auto source = lib::read_text(text);
    const auto chosen = lib::read_text(reading);
    if (!source || !chosen) return lib::EMPTY;
    return h.menu_text.put(
        h.session.menu_fix(*source, code_point, occurrence, *chosen).value_or(""));
  });
}

const char* vorlen_ime_menu_auto_correct(ImeHandle* handle, const char* text) {
  return lib::with_handle(handle, lib::EMPTY, [&](ImeHandle& h) {
    const auto source = lib::read_text(text);
    if (!source) return lib::EMPTY;
    return h.menu_text.put(h.session.menu_auto_correct(*source).value_or(""));
  });
}

}  // extern "C"
