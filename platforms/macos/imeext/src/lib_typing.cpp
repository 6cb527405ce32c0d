// The exported functions called at every keystroke and redraw: typed keys, the caret, the
// composition, the candidate lines, tone-marked pinyin and association suggestions (followers
// of the plain text, shown annotated).
#include <cstdint>
#include <string>
#include <vector>

#include "backspace.h"
#include "lib_candidates.h"
#include "lib_handle.h"
#include "pinyin_tone.h"
#include "vorlen_ime.h"

namespace {

constexpr std::size_t kMaxSuggestions = 8;

// Calls `feed` with each character of the text that `keep` accepts, ASCII letters lower-cased.
template <class Keep, class Feed>
void for_each_key(const char* text, Keep keep, Feed feed) {
  const auto typed = lib::read_text(text);
  if (!typed) return;
  for (char c : *typed) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 || !keep(byte)) continue;
    feed(static_cast<char32_t>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte));
  }
}

bool is_letter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_letter_or_digit(unsigned char c) {
  return is_letter(c) || (c >= '0' && c <= '9');
}

}  // namespace

extern "C" {

void vorlen_ime_key(ImeHandle* handle, const char* text) {
  lib::with_handle(handle, [&](ImeHandle& h) {
    for_each_key(text, is_letter, [&](char32_t c) { h.session.on_char(c); });
  });
}

void vorlen_ime_pinyin_key(ImeHandle* handle, const char* text) {
  lib::with_handle(handle, [&](ImeHandle& h) {
    for_each_key(text, is_letter_or_digit, [&](char32_t c) { h.session.composer.push(c); });
  });
}

void vorlen_ime_backspace(ImeHandle* handle) {
  lib::with_handle(handle, [](ImeHandle& h) { h.session.backspace(); });
}

uint8_t vorlen_ime_backspace_decision(ImeHandle* handle) {
  return lib::with_handle(handle, uint8_t{0}, [](ImeHandle& h) {
    return backspace::backspace_decision(h.session.composer.text);
  });
}

void vorlen_ime_cancel(ImeHandle* handle) {
  lib::with_handle(handle, [](ImeHandle& h) { h.session.reset(); });
}

void vorlen_ime_refresh(ImeHandle* handle) {
  lib::with_handle(handle, [](ImeHandle& h) { h.session.refresh(); });
}

uint32_t vorlen_ime_caret(ImeHandle* handle) {
  return lib::with_handle(handle, uint32_t{0}, [](ImeHandle& h) {
    return static_cast<uint32_t>(h.session.composer.caret);
  });
}

void vorlen_ime_caret_home(ImeHandle* handle) {
  lib::with_handle(handle, [](ImeHandle& h) { h.session.caret_home(); });
}

void vorlen_ime_caret_end(ImeHandle* handle) {
  lib::with_handle(handle, [](ImeHandle& h) { h.session.caret_end(); });
}

uint8_t vorlen_ime_caret_left(ImeHandle* handle) {
  return lib::with_handle(handle, uint8_t{0},
                          [](ImeHandle& h) { return lib::to_c_bool(h.session.caret_left()); });
}

uint8_t vorlen_ime_caret_right(ImeHandle* handle) {
  return lib::with_handle(handle, uint8_t{0},
                          [](ImeHandle& h) { return lib::to_c_bool(h.session.caret_right()); });
}

const char* vorlen_ime_preedit(ImeHandle* handle) {
  return lib::with_handle(handle, lib::EMPTY,
                          [](ImeHandle& h) { return h.preedit_text.put(h.session.composer.text); });
}

const char* vorlen_ime_candidates(ImeHandle* handle) {
  return lib::with_handle(handle, lib::EMPTY, [](ImeHandle& h) {
    const ime::Ime& s = h.session;
    // A fresh handle's slot is "", the lines of its empty list, so it needs no flag of its own.
    if (h.formatted_correct == s.correct && h.formatted_typed == s.composer.text &&
        h.formatted_candidates == s.candidates) {
      return h.candidates_text.text.c_str();
    }
    const char* lines = h.candidates_text.put(lib::candidate_lines(s));
    h.formatted_candidates = s.candidates;
    h.formatted_typed = s.composer.text;
    h.formatted_correct = s.correct;
    return lines;
  });
}

const char* vorlen_ime_pinyin_preview(ImeHandle* handle) {
  return lib::with_handle(handle, lib::EMPTY, [](ImeHandle& h) {
    return h.preedit_text.put(pinyin::pinyin_letters_to_marked(h.session.composer.text));
  });
}

const char* vorlen_ime_pinyin_commit(ImeHandle* handle) {
  return lib::with_handle(handle, lib::EMPTY, [](ImeHandle& h) {
    std::string marked = pinyin::pinyin_letters_to_marked(h.session.composer.text);
    h.session.reset();
    return h.committed_text.put(std::move(marked));
  });
}

const char* vorlen_ime_suggest(ImeHandle* handle, const char* previous) {
  return lib::with_handle(handle, lib::EMPTY, [&](ImeHandle& h) {
    // The host hands back what it committed, glyph tags and all: 银行 with 行 read háng must
    // find the followers of 银行.
    const std::string text = h.session.plain_text(lib::read_text_or_empty(previous));
    std::vector<std::string> suggestions = h.session.suggest(text, kMaxSuggestions);
    for (std::string& suggestion : suggestions) suggestion = h.session.annotate_preview(suggestion);
    return h.suggest_text.put(lib::join(suggestions, '\n'));
  });
}

}  // extern "C"
