// The application bundle (its information dictionary and resources), the user's Library and
// Application Support folders, and user defaults kept in a file.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "result.h"

namespace plat {

struct Bundle {
  std::map<std::string, std::string> info;  // string and boolean values of Info.plist
  std::filesystem::path resource_dir;

  // Missing keys and empty values are told apart: an empty string is a value.
  std::optional<std::string> info_value(const std::string& key) const;
  std::optional<std::string> identifier() const { return info_value("CFBundleIdentifier"); }
  // The resource `name`.`type` when that file exists.
  std::optional<std::filesystem::path> path_for_resource(const std::string& name,
                                                         const std::string& type) const;
};

// Reads the top-level string and boolean entries of an XML property list; nested dictionaries
// and arrays are skipped. Fails with the reason for a file that cannot be read or parsed.
Result<std::map<std::string, std::string>> read_info_plist(const std::filesystem::path& path);

// The user's folders. Roots are injectable so that tests never touch the real home.
struct Folders {
  std::optional<std::filesystem::path> library;  // none: the Library folder cannot be found
  std::optional<std::filesystem::path> application_support() const {
    if (!library) return std::nullopt;
    return *library / "Application Support";
  }
};

// Folders of the current user from $HOME; none without a home.
Folders home_folders();

// User defaults: text values by key, kept in one JSON file written on every change.
struct UserDefaults {
  std::filesystem::path file;  // empty: in memory only
  std::map<std::string, std::string> values;

  // Loads `file`; a missing or unreadable file starts empty.
  static UserDefaults open(std::filesystem::path file);
  std::optional<std::string> string_value(const std::string& key) const;
  std::optional<double> double_value(const std::string& key) const;
  void set_string(const std::string& key, std::string value);
  void set_double(const std::string& key, double value);
  // A dictionary of text to text, kept as the text of one JSON object; none when the key is
  // missing or holds anything else.
  std::optional<std::map<std::string, std::string>> dictionary_value(const std::string& key) const;
  void set_dictionary(const std::string& key, const std::map<std::string, std::string>& dict);
  void remove(const std::string& key);

 private:
  void save() const;
};

}  // namespace plat
