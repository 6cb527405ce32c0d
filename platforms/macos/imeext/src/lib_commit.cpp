// The exported commit functions: committing a candidate or the typed letters, previewing that
// commit, and committing the whole composition as one planned sentence. All three hand their
// text back in the committed slot.
#include <cstdint>
#include <string>
#include <utility>

#include "lib_handle.h"
#include "vorlen_ime.h"

extern "C" {

const char* vorlen_ime_commit(ImeHandle* handle, int32_t index) {
  return lib::with_handle(handle, lib::EMPTY, [&](ImeHandle& h) {
    return h.committed_text.put(h.session.commit_picked(index));
  });
}

const char* vorlen_ime_commit_preview(ImeHandle* handle, int32_t index) {
  return lib::with_handle(handle, lib::EMPTY, [&](ImeHandle& h) {
    return h.committed_text.put(h.session.commit_preview(index));
  });
}

const char* vorlen_ime_sentence(ImeHandle* handle) {
  return lib::with_handle(handle, lib::EMPTY, [](ImeHandle& h) {
    auto sentence = h.session.whole_sentence(h.session.composer.text);
    // No plan: the letters stay for the host to commit or keep typing.
    if (!sentence) return h.committed_text.put(std::string());
    h.session.reset();
    return h.committed_text.put(std::move(*sentence));
  });
}

}  // extern "C"
