// Rules over runs of committed text. For now: whether a text ends a phrase, so that a commit
// such as "你好，" closes the run of words typed before it.
#pragma once

#include <string_view>

namespace commit_run {

// True when the last character is a phrase-ending mark (Chinese or ASCII punctuation, a closing
// bracket, a space or a line break); false for an empty text.
bool ends_phrase(std::string_view text);

}  // namespace commit_run
