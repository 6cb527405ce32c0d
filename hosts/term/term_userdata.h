// Where the terminal host keeps the user's data, and the engine it opens with it: the XDG data
// folder ($XDG_DATA_HOME/vorlen, else ~/.local/share/vorlen), its userdata.json read at start
// and again once another process saved it (the engine parses it), and the word packs that file
// enables.
#pragma once

#include <string>

#include "result.h"
#include "term_session.h"

namespace term {

// The user data folder; empty when neither an absolute XDG_DATA_HOME nor HOME is set.
std::string user_data_folder();

// The user data file in `folder`.
std::string user_file_path(const std::string& folder);

// A session over the dictionary files in `data_dir` with the user data of `user_folder`
// (nothing loaded when its userdata.json is absent). Fails when the dictionary cannot be read or
// `data_dir` is not valid UTF-8; a `user_folder` that is not valid UTF-8 is neither read nor
// saved to.
// `notice` receives what the user should know: the dictionary files the engine goes without
// (wordfreq.json, bigrams.json or the wubi86 table that does not load) and why, and the user data
// file's troubles, learned words over 64 characters left out included (the file is then saved
// without them at once); "; " separates them.
Result<TermSession> open_session(const std::string& data_dir, const std::string& user_folder,
                                 std::string& notice);

// Before a key, and while the host waits for one: when userdata.json is no longer the file the
// session last loaded or saved (another host saved it), loads it again, so that the next save
// merges from a file that the one on disk descends from: a host idle while others saved more
// often than the file's lineage keeps (256 ids) would otherwise find no common ancestor and
// bring back words they removed. A change whose save failed goes first, by the merging save;
// when that fails again, the handle keeps it and this change of the file is not taken in (the
// next save merges onto it anyway). A file that is gone, unreadable or not user data leaves the
// handle's words as they are, and the message says so. A changed pack list builds the engine
// anew as at start, once no composition is on; a load while composing keeps the letters, the
// engine's list, the page and the selection. One stat and false when nothing changed; true when
// it did more, after which the screen may show other settings, rows or a message.
bool take_user_file_again(TermSession& session);

}  // namespace term
