// Opening the terminal host's session: the engine over a data folder, the user's data loaded
// into it, and a second engine when that data enables word packs; and the user's data taken
// again once another process saved it.
#include "term_userdata.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "file_read.h"
#include "user_file.h"
#include "utf8.h"

namespace term {

namespace {

ImeHandle* create_engine(const std::string& dir, const char* packs_json) {
  return vorlen_ime_create((dir + "/index.json").c_str(), (dir + "/phrases.json").c_str(),
                           (dir + "/words.json").c_str(), (dir + "/wubi86_min.json").c_str(),
                           packs_json);
}

// Why the dictionary in `dir` does not load, naming the file. Each of the four files must be a
// regular file that opens, and the first three must read as their formats (the engine's notes
// on the failed creation name the file, the byte and the reason).
std::string dictionary_failure(const std::string& dir) {
  namespace fs = std::filesystem;
  for (const char* name : {"index.json", "phrases.json", "words.json", "wubi86_min.json"}) {
    const std::string path = dir + "/" + name;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) return path + " is missing";
    if (!fs::is_regular_file(status)) return path + " is not a regular file";
    const auto opened = file_read::open_regular(path);
    if (!opened) return path + " cannot be read: " + opened.error();
    ::close(*opened);
  }
  const std::string notes = vorlen_ime_create_notes();
  if (!notes.empty()) return "the dictionary cannot be read: " + notes;
  return "the dictionary in " + dir + " cannot be read";
}

// Adds one thing the user should know to `notice`, after what it already says.
void add_notice(std::string& notice, const std::string& text) {
  notice += (notice.empty() ? "" : "; ") + text;
}

// The files the engine just created was built without (wordfreq.json, bigrams.json, the wubi86
// table that exist but do not load), each named with why.
void note_unused_files(std::string& notice) {
  const std::string notes = vorlen_ime_create_notes();
  for (std::size_t begin = 0; begin < notes.size();) {
    const std::size_t end = std::min(notes.find('\n', begin), notes.size());
    add_notice(notice, "cannot use " + notes.substr(begin, end - begin));
    begin = end + 1;
  }
}

// The name the next save keeps an unreadable userdata.json under: the first free one, as the
// save itself chooses it.
std::string aside_name(const std::string& path) {
  for (int n = 0; n < userdata::kMaxAsideAttempts; ++n) {
    const std::string aside = userdata::aside_path(path, n);
    struct stat info {};
    if (::lstat(aside.c_str(), &info) != 0) return aside;
  }
  return userdata::aside_path(path, 0);
}

// What the host says of a userdata.json at `path` that is not user data it reads, and what it
// does instead (`instead`): the next save keeps that file aside.
std::string not_user_data(const std::string& path, const char* instead) {
  return path + " is not user data this version reads: " + instead +
         "; the next save keeps that file as " +
         std::filesystem::path(aside_name(path)).filename().string();
}

// The text of userdata.json in `user_folder`; none when it is absent (the first run) or cannot be
// read, which `notice` then tells.
std::optional<std::string> read_user_json(const std::string& user_folder, std::string& notice) {
  if (user_folder.empty()) {
    add_notice(notice, "neither XDG_DATA_HOME nor HOME is set: learned words are not kept");
    return std::nullopt;
  }
  if (!utf8::is_valid(user_folder)) {
    add_notice(notice, "the user data folder " + utf8::sanitize(user_folder) +
                           " is not valid UTF-8: learned words are not kept (the engine reads "
                           "folder names as UTF-8 and would save them elsewhere)");
    return std::nullopt;
  }
  const std::string path = user_file_path(user_folder);
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return std::nullopt;
  auto text = file_read::read_regular(path, userdata::kMaxFileBytes);
  if (!text) {
    add_notice(notice, "cannot read " + path + " (" + text.error() +
                           "): starting without the learned words");
    return std::nullopt;
  }
  return std::move(*text);
}

// Tells of the learned words the load left out for being over 64 characters (an import of an
// older version took them), by number only: the words are the user's text. The session saves
// at once, so the file no longer holds them and the next start says nothing.
void note_words_left_out(TermSession& session, std::string& notice) {
  const std::uint32_t left_out = vorlen_ime_load_user_left_out(session.ime.get());
  if (left_out == 0) return;
  add_notice(notice, user_file_path(session.user_folder) + " held " + std::to_string(left_out) +
                         (left_out == 1 ? " learned word" : " learned words") +
                         " over 64 characters: left out");
  save_user_data(session);
}

// Word packs are part of the engine: when the loaded user data enables other packs than the
// engine was built with, an engine built with them, loaded with the same text, replaces it; true
// then. The engine stays when that one cannot be built, until the pack list changes again.
bool follow_packs(TermSession& session, const std::string& user_json) {
  const std::string packs = vorlen_ime_get_packs(session.ime.get());
  if (packs == session.engine_packs) return false;
  session.engine_packs = packs;
  ImePtr with_packs(create_engine(session.data_dir, packs == "[]" ? nullptr : packs.c_str()),
                    vorlen_ime_free);
  if (!with_packs) return false;
  vorlen_ime_load_user(with_packs.get(), user_json.c_str());
  session.ime = std::move(with_packs);
  return true;
}

// Loads the text of userdata.json that another process saved. Where it is not user data (a
// newer version's file, a broken hand edit) the load would leave the handle empty, and the next
// save would write that over the file: the handle's words are loaded back instead. A text that is
// not UTF-8 (a hand edit saved as GBK) is no save's either: the load would take it with its bad
// bytes replaced, in place of the handle's words, while the next save keeps it aside as unreadable.
void load_changed_file(TermSession& session, const std::string& path, const std::string& text) {
  ImeHandle* ime = session.ime.get();
  const std::unique_ptr<char, void (*)(void*)> held(vorlen_ime_user_json_snapshot(ime), std::free);
  if (!utf8::is_valid(text) || vorlen_ime_load_user(ime, text.c_str()) == 0) {
    vorlen_ime_load_user(ime, held.get());
    add_notice(session.message, not_user_data(path, "keeping the learned words of this session"));
    return;
  }
  if (is_composing(session)) {
    // A new engine would drop the letters typed so far; the words are in already.
    session.packs_pending = vorlen_ime_get_packs(ime) != session.engine_packs;
    read_rows_again(session);
  } else if (follow_packs(session, text)) {
    refresh(session);
  }
  note_words_left_out(session, session.message);
}

}  // namespace

std::string user_file_path(const std::string& folder) {
  return folder + "/userdata.json";
}

std::string user_data_folder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is invalid and ignored, as the XDG base directory rules say.
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/vorlen";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/share/vorlen";
  return {};
}

Result<TermSession> open_session(const std::string& data_dir, const std::string& user_folder,
                                 std::string& notice) {
  // The engine reads every path as UTF-8, an invalid byte as U+FFFD: it would open another folder.
  if (!utf8::is_valid(data_dir)) {
    return Error{"the dictionary folder " + utf8::sanitize(data_dir) + " is not valid UTF-8"};
  }
  std::error_code error;
  if (!std::filesystem::exists(data_dir + "/index.json", error)) {
    return Error{"no dictionary in " + data_dir + " (index.json is missing)"};
  }
  TermSession session;
  session.data_dir = data_dir;
  // A folder that is not valid UTF-8 is never saved to (read_user_json tells why).
  if (utf8::is_valid(user_folder)) session.user_folder = user_folder;
  session.ime.reset(create_engine(data_dir, nullptr));
  if (!session.ime) return Error{dictionary_failure(data_dir)};
  note_unused_files(notice);
  // Stamped before the read: a save in between makes the next key read the file once more.
  if (!session.user_folder.empty())
    session.user_file = file_stamp::metadata_of(user_file_path(user_folder));
  const std::optional<std::string> user_json = read_user_json(user_folder, notice);
  if (!user_json) return session;
  if (vorlen_ime_load_user(session.ime.get(), user_json->c_str()) == 0) {
    add_notice(notice, not_user_data(user_file_path(user_folder), "starting empty"));
    return session;
  }
  follow_packs(session, *user_json);
  note_words_left_out(session, notice);
  return session;
}

bool take_user_file_again(TermSession& session) {
  if (session.user_folder.empty()) return false;
  const std::string path = user_file_path(session.user_folder);
  file_stamp::FileStamp now = file_stamp::metadata_of(path);
  const bool packs_due = session.packs_pending && !is_composing(session);
  if (now == session.user_file && !packs_due) return false;
  if (session.unsaved) {
    // The load would drop the change whose save failed: the merging save puts it onto the
    // changed file first.
    save_user_data(session);
    if (session.unsaved) {
      session.user_file = now;
      return true;
    }
    now = file_stamp::metadata_of(path);
  }
  session.user_file = now;
  session.packs_pending = false;
  const auto text = file_read::read_regular(path, userdata::kMaxFileBytes);
  if (!text) {
    add_notice(session.message, "cannot read " + path + " (" + text.error() +
                                    "): keeping the learned words of this session");
    return true;
  }
  load_changed_file(session, path, *text);
  return true;
}

}  // namespace term
