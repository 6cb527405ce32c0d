// Opening the terminal host's session: the engine over a data folder, the user's data loaded
// into it, and a second engine when that data enables word packs.
#include "term_userdata.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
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

// The text of userdata.json; none when it is absent (the first run) or cannot be read, which
// `notice` then tells.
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
  const std::string path = user_folder + "/userdata.json";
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
  add_notice(notice, session.user_folder + "/userdata.json held " + std::to_string(left_out) +
                         (left_out == 1 ? " learned word" : " learned words") +
                         " over 64 characters: left out");
  save_user_data(session);
}

}  // namespace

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
  // A folder that is not valid UTF-8 is never saved to (read_user_json tells why).
  if (utf8::is_valid(user_folder)) session.user_folder = user_folder;
  session.ime.reset(create_engine(data_dir, nullptr));
  if (!session.ime) return Error{dictionary_failure(data_dir)};
  note_unused_files(notice);
  const std::optional<std::string> user_json = read_user_json(user_folder, notice);
  if (!user_json) return session;
  if (vorlen_ime_load_user(session.ime.get(), user_json->c_str()) == 0) {
    const std::string path = user_folder + "/userdata.json";
    add_notice(notice, path +
                           " is not user data this version reads: starting empty; the next save "
                           "keeps that file as " +
                           std::filesystem::path(aside_name(path)).filename().string());
    return session;
  }
  // Word packs are part of the engine: the handle built with them replaces the plain one.
  const std::string packs = vorlen_ime_get_packs(session.ime.get());
  if (packs != "[]") {
    ImePtr with_packs(create_engine(data_dir, packs.c_str()), vorlen_ime_free);
    if (with_packs) {
      vorlen_ime_load_user(with_packs.get(), user_json->c_str());
      session.ime = std::move(with_packs);
    }
  }
  note_words_left_out(session, notice);
  return session;
}

}  // namespace term
