// Phrase ends in committed text.
#include "commit_run.h"

#include "utf8.h"

namespace commit_run {

bool ends_phrase(std::string_view text) {
  if (text.empty()) return false;
  // Stepping back from the end lands on the last character's first byte, so decode reads just that
  // character; an ill-formed tail decodes as U+FFFD, which no case lists, and gives false.
  std::size_t pos = utf8::prev_boundary(text, text.size());
  switch (utf8::decode(text, pos)) {
    case U'\u3002':  // 。
    case U'\uFF0E':  // ．
    case U'\uFF0C':  // ，
    case U'\u3001':  // 、
    case U'\uFF01':  // ！
    case U'\uFF1F':  // ？
    case U'\uFF1B':  // ；
    case U'\uFF1A':  // ：
    case U'\u2026':  // …
    case U'\uFF61':  // ｡
    case U'\uFF64':  // ､
    // Line breaks and the ASCII space end a phrase too, so "ok " closes a run.
    case U'\n':
    case U'\r':
    case U' ':
    case U'!':
    case U'?':
    case U',':
    case U';':
    case U':':
    case U')':
    case U']':
    case U'}':
      return true;
    default:
      return false;
  }
}

}  // namespace commit_run
