// The engine handle behind the C interface: one input session with the slots through which its
// results reach the host, and the helpers that run an exported function over a handle.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ime.h"
#include "lib_boundary.h"
#include "lib_save.h"

struct ImeHandle {
  ime::Ime session;
  // The engine cache's prototype the session was copied from: the cache keeps it only while a
  // handle holds it. The copy shares its tables, so holding it costs nothing more.
  std::shared_ptr<const ime::Ime> prototype;
  lib::TextSlot preedit_text;
  lib::TextSlot candidates_text;
  lib::TextSlot committed_text;
  lib::TextSlot menu_text;
  lib::TextSlot suggest_text;
  lib::TextSlot packs_text;
  lib::TextSlot user_json_text;
  lib::TextSlot update_state_text;
  lib::TextSlot last_error;
  lib::TextSlot lexicon_export_text;
  // What candidates_text was formatted from: the front end reads the list several times per
  // key, and the text changes only with the list, the annotation switch and the typed letters
  // (a lone 行 shows the reading "hang" or "xing" spells).
  std::vector<ime::Candidate> formatted_candidates;
  std::string formatted_typed;
  bool formatted_correct = false;
  // Learned words the last user data load left out as longer than any word.
  std::size_t words_left_out = 0;
  // What this handle's saves know of userdata.json; its snapshots share it.
  std::shared_ptr<lib::SaveChain> save_chain = std::make_shared<lib::SaveChain>();
};

namespace lib {

// Runs `body` over the handle; nothing for a NULL handle.
template <class Body>
void with_handle(ImeHandle* handle, Body&& body) noexcept {
  guarded([&] {
    if (handle != nullptr) body(*handle);
  });
}

// Runs `body` over the handle and returns its result; `neutral` for a NULL handle.
template <class Result, class Body>
Result with_handle(ImeHandle* handle, Result neutral, Body&& body) noexcept {
  return guarded([&]() -> Result { return handle == nullptr ? neutral : body(*handle); });
}

}  // namespace lib
