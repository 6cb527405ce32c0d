// Info.plist reading, resource lookup, the user's folders and file-backed user defaults.
#include "bundle.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "json.h"

namespace plat {

// The copy returned for a present key may be empty; only a missing key gives none.
std::optional<std::string> Bundle::info_value(const std::string& key) const {
  auto it = info.find(key);
  if (it == info.end()) return std::nullopt;
  return it->second;
}

std::optional<std::filesystem::path> Bundle::path_for_resource(const std::string& name,
                                                               const std::string& type) const {
  // Without a resource folder there are no resources, so a relative path is never tried against
  // the working directory.
  if (resource_dir.empty()) return std::nullopt;
  // With name "icon" and type "png" this is resource_dir/icon.png; an empty type uses the name
  // alone, giving resource_dir/icon.
  auto p = resource_dir / (type.empty() ? name : name + "." + type);
  std::error_code ec;
  // The error_code overload turns a filesystem error into false instead of an exception, so
  // missing files, directories and unreadable paths all give none.
  if (!std::filesystem::is_regular_file(p, ec)) return std::nullopt;
  return p;
}

namespace {

// Only the five predefined entities are decoded; any other '&' sequence, such as a numeric
// reference, is copied unchanged. Scanning resumes after each entity, so "&amp;lt;" becomes "&lt;"
// and is not decoded twice.
std::string unescape_xml(std::string_view s) {
  static const std::pair<std::string_view, char> entities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    bool matched = false;
    if (s[i] == '&')
      for (auto [e, c] : entities)
        if (s.substr(i, e.size()) == e) {
          out.push_back(c);
          i += e.size();
          matched = true;
          break;
        }
    if (!matched) out.push_back(s[i++]);
  }
  return out;
}

// A tiny tag scanner: enough for the property lists we write ourselves.
struct PlistScanner {
  std::string_view text;
  // Offset of the first byte not yet scanned; body() and next_tag() both advance it.
  std::size_t pos = 0;

  // The next tag ("key", "/key", "string", "true/", ...), skipping comments, declarations
  // and text; empty at the end.
  std::string next_tag() {
    for (;;) {
      std::size_t lt = text.find('<', pos);
      if (lt == std::string_view::npos) return {};
      if (text.substr(lt, 4) == "<!--") {
        std::size_t end = text.find("-->", lt);
        // An unterminated comment ends the scan as if the text had ended.
        if (end == std::string_view::npos) return {};
        pos = end + 3;
        continue;
      }
      std::size_t gt = text.find('>', lt);
      if (gt == std::string_view::npos) return {};
      pos = gt + 1;
      std::string_view tag = text.substr(lt + 1, gt - lt - 1);
      // Skips "<?xml ...?>" and "<!DOCTYPE ...>" as well as an empty "<>".
      if (tag.empty() || tag[0] == '?' || tag[0] == '!') continue;
      std::size_t space = tag.find(' ');
      std::string name(tag.substr(0, space));
      // The name stops at the first space, so "<string />" gives "string/". "<true/>" has no space
      // and keeps its slash as part of the name.
      if (space != std::string_view::npos && tag.back() == '/') name += "/";
      return name;
    }
  }
  // Text up to the closing tag `name`.
  std::optional<std::string> body(std::string_view name) {
    std::string close = "</" + std::string(name) + ">";
    std::size_t end = text.find(close, pos);
    // The closing tag is searched for literally and nested tags are not interpreted. On failure
    // pos is left unchanged.
    if (end == std::string_view::npos) return std::nullopt;
    std::string out = unescape_xml(text.substr(pos, end - pos));
    pos = end + close.size();
    return out;
  }
  // Skips a <dict> or <array> whose opening tag was just read.
  bool skip_container(const std::string& open) {
    // Only tags of the same name count. For <array><dict></dict><array></array></array> the depth
    // goes 1, 2, 1, 0. A self-closing "array/" differs from "array" and leaves it alone.
    int depth = 1;
    while (depth > 0) {
      std::string t = next_tag();
      if (t.empty()) return false;
      if (t == open) ++depth;
      if (t == "/" + open) --depth;
    }
    return true;
  }
};

// A JSON object whose values are all texts; none for anything else.
std::optional<std::map<std::string, std::string>> read_text_object(json::Reader& r) {
  std::map<std::string, std::string> values;
  // The callback rejects any value that is not text by returning false. A repeated key keeps its
  // last value.
  bool ok = r.read_object([&](std::string_view key) {
    std::string v;
    if (!r.read_string(v)) return false;
    values[std::string(key)] = std::move(v);
    return true;
  });
  // Both the object read and r.finish() must succeed; otherwise nothing is kept.
  if (!ok || !r.finish()) return std::nullopt;
  return values;
}

std::string text_object_json(const std::map<std::string, std::string>& values) {
  json::Writer w;
  w.begin_object();
  // std::map iterates in key order, so the same values always produce the same text.
  for (const auto& [k, v] : values) w.key(k).string(v);
  w.end_object();
  return w.take();
}

}  // namespace

Result<std::map<std::string, std::string>> read_info_plist(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{"cannot read " + path.string()};
  std::stringstream ss;
  ss << in.rdbuf();
  std::string data = ss.str();
  PlistScanner s{data};
  std::string t;
  // Tags before the first dict, such as <plist version="1.0">, are skipped.
  while ((t = s.next_tag()) != "dict")
    if (t.empty()) return Error{path.string() + ": no top-level dict"};
  std::map<std::string, std::string> out;
  for (;;) {
    t = s.next_tag();
    // The first "/dict" at this level ends the read, and anything after it is ignored.
    if (t == "/dict") return out;
    // The end of the text also lands here, because an empty tag is not "key".
    if (t != "key")
      return Error{path.string() + ": expected <key> at byte " + std::to_string(s.pos)};
    auto key = s.body("key");
    if (!key) return Error{path.string() + ": unterminated <key>"};
    std::string v = s.next_tag();
    if (v == "string") {
      auto body = s.body("string");
      if (!body) return Error{path.string() + ": unterminated <string> for " + *key};
      out[*key] = *body;
    } else if (v == "string/") {
      out[*key] = "";
    } else if (v == "true/" || v == "false/") {
      // Booleans are stored as "1" and "0".
      out[*key] = v == "true/" ? "1" : "0";
    } else if (v == "integer" || v == "real") {
      // Integers and reals keep their text unconverted.
      auto body = s.body(v);
      if (!body) return Error{path.string() + ": unterminated <" + v + "> for " + *key};
      out[*key] = *body;
    } else if (v == "dict" || v == "array") {
      if (!s.skip_container(v)) return Error{path.string() + ": unterminated <" + v + ">"};
    } else if (v != "dict/" && v != "array/") {
      // Any other value type, such as date or data, fails the whole read.
      return Error{path.string() + ": unexpected <" + v + "> for " + *key};
    }
  }
}

Folders home_folders() {
  const char* home = std::getenv("HOME");
  // An unset or empty HOME gives Folders without a library, so application_support() is none too.
  if (!home || !*home) return {};
  return Folders{std::filesystem::path(home) / "Library"};
}

UserDefaults UserDefaults::open(std::filesystem::path file) {
  UserDefaults d;
  d.file = std::move(file);
  auto reader = json::Reader::open(d.file.string());
  // The defaults still keep `file`, so the first change creates it.
  if (!reader) return d;
  // A file that is not an object of texts is ignored entirely and gets overwritten by the next
  // save.
  if (auto values = read_text_object(**reader)) d.values = std::move(*values);
  return d;
}

std::optional<std::string> UserDefaults::string_value(const std::string& key) const {
  auto it = values.find(key);
  if (it == values.end()) return std::nullopt;
  return it->second;
}

std::optional<double> UserDefaults::double_value(const std::string& key) const {
  auto s = string_value(key);
  // Both a missing key and an empty text give none.
  if (!s || s->empty()) return std::nullopt;
  char* end = nullptr;
  double d = std::strtod(s->c_str(), &end);
  // strtod must consume the whole text: "1.5x" gives none. Leading spaces are accepted, so " 2"
  // gives 2.
  if (*end != '\0') return std::nullopt;
  return d;
}

void UserDefaults::set_string(const std::string& key, std::string value) {
  values[key] = std::move(value);
  save();
}

void UserDefaults::set_double(const std::string& key, double value) {
  char buf[64];
  // Seventeen significant digits round-trip a double: 0.1 becomes "0.10000000000000001", which
  // strtod reads back as the same value.
  std::snprintf(buf, sizeof buf, "%.17g", value);
  set_string(key, buf);
}

std::optional<std::map<std::string, std::string>> UserDefaults::dictionary_value(
    const std::string& key) const {
  // The dictionary is held as JSON text inside one string value and parsed on every call.
  auto text = string_value(key);
  if (!text) return std::nullopt;
  json::Reader r(*text);
  return read_text_object(r);
}

void UserDefaults::set_dictionary(const std::string& key,
                                  const std::map<std::string, std::string>& dict) {
  set_string(key, text_object_json(dict));
}

void UserDefaults::remove(const std::string& key) {
  // The file is rewritten even when the key was absent.
  values.erase(key);
  save();
}

// Writes a temporary file and renames it over the old one, so a crash keeps either copy.
void UserDefaults::save() const {
  // An empty path keeps the defaults in memory only.
  if (file.empty()) return;
  const std::string json = text_object_json(values);
  std::error_code ec;
  // Errors are ignored here; a folder that cannot be made shows up as the stream failing to open.
  std::filesystem::create_directories(file.parent_path(), ec);
  auto tmp = file;
  // For defaults.json the temporary file is defaults.json.tmp, in the same folder as the target.
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    // On a failure the old file stays as it was, and the in-memory values still hold the change.
    if (!out) return;
    out << json;
    if (!out.flush()) return;
  }
  // The block above has already closed the stream, so the rename moves complete contents; a rename
  // error is ignored.
  std::filesystem::rename(tmp, file, ec);
}

}  // namespace plat
