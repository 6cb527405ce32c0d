// Opening the terminal host's session: the engine over a data folder, the user's data loaded
// into it, and a second engine when that data enables word packs.
#include "term_userdata.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "file_read.h"
#include "userdata.h"

namespace term {

namespace {

ImeHandle* create_engine(const std::string& dir, const char* packs_json) {
  return vorlen_ime_create((dir + "/index.json").c_str(), (dir + "/phrases.json").c_str(),
                           (dir + "/words.json").c_str(), (dir + "/wubi86_min.json").c_str(),
                           packs_json);
}

// The text of userdata.json; none when it is absent (the first run) or cannot be read, which
// `notice` then tells.
std::optional<std::string> read_user_json(const std::string& user_folder, std::string& notice) {
  if (user_folder.empty()) {
    notice = "neither XDG_DATA_HOME nor HOME is set: learned words are not kept";
    return std::nullopt;
  }
  const std::string path = user_folder + "/userdata.json";
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return std::nullopt;
  auto text = file_read::read_regular(path, userdata::kMaxFileBytes);
  if (!text) {
    notice = "cannot read " + path + " (" + text.error() + "): starting without the learned words";
    return std::nullopt;
  }
  return std::move(*text);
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
  if (!std::filesystem::is_regular_file(data_dir + "/index.json")) {
    return Error{"no dictionary in " + data_dir + " (index.json is missing)"};
  }
  TermSession session;
  session.user_folder = user_folder;
  session.ime.reset(create_engine(data_dir, nullptr));
  if (!session.ime) return Error{"the dictionary in " + data_dir + " cannot be read"};
  const std::optional<std::string> user_json = read_user_json(user_folder, notice);
  if (!user_json) return session;
  if (vorlen_ime_load_user(session.ime.get(), user_json->c_str()) == 0) {
    notice = user_folder +
             "/userdata.json is not user data this version reads: starting empty; the next "
             "save keeps that file as userdata.json.unreadable";
    return session;
  }
  // Word packs are part of the engine: the handle built with them replaces the plain one.
  const std::string packs = vorlen_ime_get_packs(session.ime.get());
  if (packs == "[]") return session;
  ImePtr with_packs(create_engine(data_dir, packs.c_str()), vorlen_ime_free);
  if (!with_packs) return session;
  vorlen_ime_load_user(with_packs.get(), user_json->c_str());
  session.ime = std::move(with_packs);
  return session;
}

}  // namespace term
