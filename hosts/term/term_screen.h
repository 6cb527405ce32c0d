// What the terminal host shows: the whole screen after every key (ANSI escapes; the terminal
// cursor stands at the composition's caret), and the plain lines that the batch mode prints.
#pragma once

#include <string>

#include "term_keys.h"
#include "term_session.h"

namespace term {

// The screen, drawn from its top-left corner.
std::string draw_screen(const TermSession& session);

// The lines after one key: "key: n", then any "commit: ...", a "message: ..." and, while
// composing, "composition: ni|hao" (the bar is the caret) and "page 1/3: *1.你好 2.你 ..." (the
// star marks the selected row, a pack badge follows its word in brackets).
std::string batch_lines(const TermSession& session, const Key& key);

// The committed text as one string.
std::string committed_text(const TermSession& session);

}  // namespace term
