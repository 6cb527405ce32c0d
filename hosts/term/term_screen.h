// What the terminal host shows: the whole screen after every key (ANSI escapes; the terminal
// cursor stands at the composition's caret), and the plain lines that the batch mode prints.
#pragma once

#include <string>
#include <string_view>

#include "term_keys.h"
#include "term_session.h"

namespace term {

// The screen, drawn from its top-left corner.
std::string draw_screen(const TermSession& session);

// The lines after one key: "key: n", then any "commit: ...", a "message: ..." and, while
// composing, "composition: ni|hao" (the bar is the caret) and "page 1/3: *1.你好 2.你 ..." (the
// star marks the selected row, a pack badge follows its word in brackets).
std::string batch_lines(const TermSession& session, const Key& key);

// The committed text as one string, every character but the line breaks typed with Return as
// `visible` shows it.
std::string committed_text(const TermSession& session);

// The text with every invisible control (text::is_invisible_control) spelled out as "\u001b" and
// every ill-formed byte as U+FFFD: a learned word, a file name or a typed key that holds ESC then
// shows what it holds, where the terminal would have run it (cleared the screen, set the window
// title). Everything the host prints that it did not write itself goes through here.
std::string visible(std::string_view text);

}  // namespace term
