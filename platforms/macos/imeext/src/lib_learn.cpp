// The exported functions that change a handle's learned words: learning what the host reports,
// forgetting a word's place in its order list, the built-in seed words, the settings window's
// lexicon clear, import, replace and edit, and the counts of an editor's lines stored and of the
// words a load left out. Every change of the words is loaded into the live engines.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "lexicon.h"
#include "lexicon_lines.h"
#include "lib_handle.h"
#include "lib_save.h"
#include "vorlen_ime.h"

namespace {

// "\n\nab\n" is one piece "ab": the host joins what it collected with LF and may leave a trailing
// or doubled separator.
std::vector<std::string> split_pieces(std::string_view text) {
  std::vector<std::string> pieces;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    if (end > 0) pieces.emplace_back(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return pieces;
}

// One integer for the host: the lines taken when any were, else minus the lines refused, else 0.
int32_t folded_result(const lexicon::ImportReport& report) {
  constexpr std::size_t kMax = std::numeric_limits<int32_t>::max();
  if (report.imported > 0) return static_cast<int32_t>(std::min(report.imported, kMax));
  if (report.rejected > 0) return -static_cast<int32_t>(std::min(report.rejected, kMax));
  return 0;
}

// Reads a lexicon text into the handle's words (an import) or in place of them (a replace), then
// loads the changed words into the live engines.
int32_t take_lexicon(ImeHandle& h, std::string_view text, bool replace) {
  userdata::UserData& user = h.session.user_data;
  // A replace reads into a record of its own first: a file in which every line is refused (a
  // word list of another program) is no reason to lose the user's words. An empty file replaces
  // them with nothing, as the user asked.
  userdata::UserData scratch;
  const lexicon::ImportReport report = lexicon::import_lexicon(replace ? scratch : user, text);
  h.last_error.put(report.first_error);
  const bool replaced = replace && (report.imported > 0 || report.rejected == 0);
  if (replaced) {
    user.replace_words(std::move(scratch.words));
    userdata::Removals every_word;
    every_word.every_word = true;
    lib::note_removed(*h.save_chain, every_word);
  }
  // Reloading also decays the counts, so words that did not change are not reloaded.
  if (replaced || report.imported > 0) h.session.reindex_user_words();
  return folded_result(report);
}

// An editor's save, measured from what it showed: only the lines the user added or changed are
// read into the words, and only the words whose lines the user deleted go. A line left as it was
// shown changes nothing: read again, it would pin its word and bring its count back to 3, and a
// word another process removed meanwhile would count as learned here and come back at the next
// merge. A word learned elsewhere after the editor was filled is in neither text, so it stays,
// also when the user empties the editor.
int32_t edit_lexicon(ImeHandle& h, std::string_view shown, std::string_view edited) {
  // The whole text gives the result and the first refusal, numbered as the user sees the lines.
  userdata::UserData all;
  const lexicon::ImportReport report = lexicon::import_lexicon(all, edited);
  h.last_error.put(report.first_error);
  if (report.imported == 0 && report.rejected > 0) return folded_result(report);  // no change
  std::unordered_set<std::string_view> as_shown;
  for (const lexicon_lines::Line& line : lexicon_lines::word_lines(shown)) {
    as_shown.insert(line.content);
  }
  std::string changed;
  for (const lexicon_lines::Line& line : lexicon_lines::word_lines(edited)) {
    if (as_shown.contains(line.content)) continue;
    changed.append(line.content);
    changed.push_back('\n');
  }
  // Read as a replace reads them, so that a line whose readings the user corrected (银行,yin2,hang2
  // for yin2,xing2) gives the word those readings; an import would keep the stored ones.
  userdata::UserData scratch;
  lexicon::import_lexicon(scratch, changed);
  userdata::UserData& user = h.session.user_data;
  const std::unordered_set<std::string> listed = lexicon::words_named(edited);
  auto kept = user.words;
  userdata::Removals deleted;
  for (const std::string& word : lexicon::words_named(shown)) {
    if (!listed.contains(word) && kept.erase(word) > 0) deleted.words.insert(word);
  }
  if (!deleted.empty()) lib::note_removed(*h.save_chain, deleted);
  for (auto& [word, learned] : scratch.words) kept.insert_or_assign(word, std::move(learned));
  user.replace_words(std::move(kept));
  h.session.reindex_user_words();
  return folded_result(report);
}

}  // namespace

extern "C" {

void vorlen_ime_learn(ImeHandle* handle, const char* key, const char* word) {
  lib::with_handle(handle, [&](ImeHandle& h) {
    const auto typed = lib::read_text(key);
    const auto learned = lib::read_text(word);
    if (typed && learned) h.session.learn(*typed, *learned);
  });
}

uint8_t vorlen_ime_unlearn(ImeHandle* handle, const char* key, const char* word) {
  return lib::with_handle(handle, uint8_t{0}, [&](ImeHandle& h) {
    const auto typed = lib::read_text(key);
    const auto forgotten = lib::read_text(word);
    if (!typed || !forgotten) return lib::to_c_bool(false);
    auto entry = h.session.unlearn(*typed, *forgotten);
    if (!entry) return lib::to_c_bool(false);
    userdata::Removals removed;
    removed.listed[std::move(entry->key)].insert(std::move(entry->word));
    lib::note_removed(*h.save_chain, removed);
    return lib::to_c_bool(true);
  });
}

uint8_t vorlen_ime_learn_sequence_immediate(ImeHandle* handle, const char* text) {
  return lib::with_handle(handle, uint8_t{0}, [&](ImeHandle& h) {
    const auto joined = lib::read_text(text);
    return lib::to_c_bool(joined && h.session.learn_sequence_immediate(split_pieces(*joined)));
  });
}

uint32_t vorlen_ime_seed_brand_words(ImeHandle* handle) {
  return lib::with_handle(handle, uint32_t{0}, [](ImeHandle& h) {
    const std::size_t added = h.session.user_data.seed_brand_words();
    if (added > 0) h.session.reindex_user_words();
    return static_cast<uint32_t>(added);
  });
}

uint32_t vorlen_ime_load_user_left_out(ImeHandle* handle) {
  return lib::with_handle(handle, uint32_t{0}, [](ImeHandle& h) {
    return static_cast<uint32_t>(std::min<std::size_t>(h.words_left_out, UINT32_MAX));
  });
}

int32_t vorlen_ime_lexicon_clear(ImeHandle* handle) {
  return lib::with_handle(handle, int32_t{0}, [](ImeHandle& h) {
    h.session.user_data.clear();
    userdata::Removals everything;
    everything.every_word = everything.every_list = true;
    lib::note_removed(*h.save_chain, everything);
    h.session.reindex_user_words();
    return int32_t{1};
  });
}

int32_t vorlen_ime_lexicon_import(ImeHandle* handle, const char* text) {
  return lib::with_handle(handle, int32_t{0}, [&](ImeHandle& h) {
    return take_lexicon(h, lib::read_text_or_empty(text), false);
  });
}

int32_t vorlen_ime_lexicon_replace(ImeHandle* handle, const char* text) {
  return lib::with_handle(handle, int32_t{0}, [&](ImeHandle& h) {
    return take_lexicon(h, lib::read_text_or_empty(text), true);
  });
}

int32_t vorlen_ime_lexicon_edit(ImeHandle* handle, const char* shown, const char* edited) {
  return lib::with_handle(handle, int32_t{0}, [&](ImeHandle& h) {
    return edit_lexicon(h, lib::read_text_or_empty(shown), lib::read_text_or_empty(edited));
  });
}

uint32_t vorlen_ime_lexicon_lines_held(ImeHandle* handle, const char* text) {
  return lib::with_handle(handle, uint32_t{0}, [&](ImeHandle& h) {
    const std::size_t held =
        lexicon::lines_held(h.session.user_data, lib::read_text_or_empty(text));
    return static_cast<uint32_t>(std::min<std::size_t>(held, UINT32_MAX));
  });
}

}  // extern "C"
