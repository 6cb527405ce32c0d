// The user data record: its JSON reader and writer and the learned-word rules.
// The reader refuses the whole text on any fault of form (the caller then falls back to an
// empty record), so it checks types strictly but never the contents of words or readings.
#include "userdata.h"

#include <algorithm>
#include <array>
#include <type_traits>

#include "data.h"
#include "json.h"
#include "utf8.h"

namespace userdata {
namespace {

// ---- writer ----

// Map members in bytewise key order: hash-map order differs between runs, and a record read
// back from its own file must write the same bytes.
template <class Map>
std::vector<const typename Map::value_type*> sorted_members(const Map& map) {
  std::vector<const typename Map::value_type*> out;
  out.reserve(map.size());
  for (const auto& member : map) out.push_back(&member);
  std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->first < b->first; });
  return out;
}

void write_strings(json::Writer& w, const std::vector<std::string>& list) {
  w.begin_array();
  for (const auto& s : list) w.string(s);
  w.end_array();
}

void write_settings(json::Writer& w, const Settings& s) {
  w.begin_object();
  w.key("mode").optional(s.mode);
  w.key("scheme").optional(s.scheme);
  w.key("full_width").optional(s.full_width);
  w.key("cn_punct").optional(s.cn_punct);
  w.key("correct").optional(s.correct);
  w.key("scheme_pinyin").optional(s.scheme_pinyin);
  w.key("scheme_wubi").optional(s.scheme_wubi);
  w.key("suggest").optional(s.suggest);
  w.key("typo").optional(s.typo);
  w.key("fuzzy").optional(s.fuzzy);
  w.key("auto_hide_secs").optional(s.auto_hide_secs);
  w.end_object();
}

// ---- reader ----

// A setting: null leaves it unset, anything else must be the setting's type.
template <class T>
bool read_setting(json::Reader& r, std::optional<T>& out) {
  out.reset();
  if (r.peek() == json::Kind::Null) return r.read_null();
  T value{};
  bool ok = false;
  if constexpr (std::is_same_v<T, bool>)
    ok = r.read_bool(value);
  else if constexpr (std::is_same_v<T, std::uint8_t>)
    ok = r.read_u8(value);
  else
    ok = r.read_u32(value);
  if (ok) out = value;
  return ok;
}

bool read_settings(json::Reader& r, Settings& s) {
  std::uint32_t seen = 0;
  return r.read_record({"mode", "scheme", "full_width", "cn_punct", "correct", "scheme_pinyin",
                        "scheme_wubi", "suggest", "typo", "fuzzy", "auto_hide_secs"},
                       0, seen, [&](std::size_t i) {
                         switch (i) {
                           case 0:
                             return read_setting(r, s.mode);
                           case 1:
                             return read_setting(r, s.scheme);
                           case 2:
                             return read_setting(r, s.full_width);
                           case 3:
                             return read_setting(r, s.cn_punct);
                           case 4:
                             return read_setting(r, s.correct);
                           case 5:
                             return read_setting(r, s.scheme_pinyin);
                           case 6:
                             return read_setting(r, s.scheme_wubi);
                           case 7:
                             return read_setting(r, s.suggest);
                           case 8:
                             return read_setting(r, s.typo);
                           case 9:
                             return read_setting(r, s.fuzzy);
                           default:
                             return read_setting(r, s.auto_hide_secs);
                         }
                       });
}

bool read_learned_word(json::Reader& r, LearnedWord& word) {
  std::uint32_t seen = 0;
  if (!r.read_record({"readings", "count", "pinned"}, 1, seen, [&](std::size_t i) {
        if (i == 0) return r.read_strings(word.readings);
        if (i == 1) return r.read_u32(word.count);
        return r.read_bool(word.pinned);
      })) {
    return false;
  }
  return (seen & 1) != 0 || r.fail("a learned word without \"readings\"");
}

constexpr std::string_view kLineageKey = "lineage";
constexpr std::size_t kLineageDigits = 16;

std::optional<std::uint64_t> lineage_id_from_text(std::string_view text) {
  if (text.size() != kLineageDigits) return std::nullopt;
  std::uint64_t id = 0;
  for (const char c : text) {
    const bool digit = c >= '0' && c <= '9';
    if (!digit && !(c >= 'a' && c <= 'f')) return std::nullopt;
    id = id << 4 | static_cast<std::uint64_t>(digit ? c - '0' : c - 'a' + 10);
  }
  return id;
}

// A file's lineage holds up to kLineageLength ids and is read and written at every save: each
// id goes through a buffer of the stack rather than a string of its own.
void write_lineage(json::Writer& w, const std::vector<std::uint64_t>& lineage) {
  w.key(kLineageKey).begin_array();
  char text[kLineageDigits];
  for (std::uint64_t id : lineage) {
    for (std::size_t i = kLineageDigits; i-- > 0; id >>= 4) text[i] = "0123456789abcdef"[id & 15];
    w.string(std::string_view(text, kLineageDigits));
  }
  w.end_array();
}

// The lineage is read leniently: one that does not read (null, a string, an array with an entry
// that is not an id) or a second one counts as none, and the file merges as an earlier
// version's, which takes no word away. Refusing the file for it would cost the user every
// learned word. Past the bound the oldest ids are dropped, as a writer drops them.
bool read_lineage(json::Reader& r, bool& seen, std::vector<std::uint64_t>& out) {
  std::vector<std::uint64_t> ids;
  std::string text;
  bool readable = r.peek() == json::Kind::Array;
  if (!readable) {
    if (!r.skip()) return false;
  } else if (!r.read_array([&](std::size_t) {
               if (r.peek() != json::Kind::String) {
                 readable = false;
                 return r.skip();
               }
               if (!r.read_string(text)) return false;
               const auto id = lineage_id_from_text(text);
               readable = readable && id.has_value();
               if (id && ids.size() < kLineageLength) ids.push_back(*id);
               return true;
             })) {
    return false;
  }
  if (seen || !readable) ids.clear();
  out = std::move(ids);
  seen = true;
  return true;
}

bool read_optional_text(json::Reader& r, std::optional<std::string>& out) {
  out.reset();
  if (r.peek() == json::Kind::Null) return r.read_null();
  return r.read_string(out.emplace());
}

bool read_member(json::Reader& r, UserData& u, std::size_t i) {
  switch (i) {
    case 0:
      return r.read_u32(u.version);
    case 1:
      return r.read_map(u.freq, [&](auto& list) { return r.read_strings(list); });
    case 2:
      return r.read_map(u.words, [&](auto& word) { return read_learned_word(r, word); });
    case 3:
      return read_settings(r, u.settings);
    case 4:
      return r.read_strings(u.packs);
    case 5:
      return read_optional_text(r, u.version_checked_on);
    default:
      return read_optional_text(r, u.update_available);
  }
}

bool read_user_data(json::Reader& r, UserData& u) {
  if (r.peek() != json::Kind::Object) return r.fail("expected an object");
  constexpr std::string_view kKeys[] = {
      "version", "freq", "words", "settings", "packs", "version_checked_on", "update_available"};
  std::uint32_t seen = 0;
  bool lineage_seen = false;
  return r.read_object([&](std::string_view key) {
    if (key == kLineageKey) return read_lineage(r, lineage_seen, u.lineage);
    const auto* known = std::find(std::begin(kKeys), std::end(kKeys), key);
    if (known == std::end(kKeys)) return r.skip();
    const auto i = static_cast<std::size_t>(known - std::begin(kKeys));
    return r.once(seen, static_cast<int>(i), key) && read_member(r, u, i);
  });
}

void remove_all(std::vector<std::string>& list, std::string_view word) {
  list.erase(std::remove(list.begin(), list.end(), word), list.end());
}

struct BrandWord {
  std::string_view word;
  std::array<std::string_view, 5> readings;
};

// Offered to a new user's lexicon so that the first words of typing practice come up whole.
constexpr BrandWord kBrandWords[] = {
    {"输入法", {"shu1", "ru4", "fa3"}},   {"纠音", {"jiu1", "yi1n"}},
    {"拼音", {"pi1n", "yi1n"}},           {"汉字", {"ha4n", "zi4"}},
    {"普通话", {"pu3", "to1ng", "hua4"}}, {"多音字", {"duo1", "yi1n", "zi4"}},
};

}  // namespace

std::string UserData::to_json() const {
  json::Writer w;
  w.reserve(256 + 64 * (freq.size() + words.size()));
  w.begin_object();
  w.key("version").number(version);
  w.key("freq").begin_object();
  for (const auto* member : sorted_members(freq)) {
    w.key(member->first);
    write_strings(w, member->second);
  }
  w.end_object();
  w.key("words").begin_object();
  for (const auto* member : sorted_members(words)) {
    const LearnedWord& word = member->second;
    w.key(member->first).begin_object();
    w.key("readings");
    write_strings(w, word.readings);
    w.key("count").number(word.count);
    w.key("pinned").boolean(word.pinned);
    w.end_object();
  }
  w.end_object();
  w.key("settings");
  write_settings(w, settings);
  w.key("packs");
  write_strings(w, packs);
  w.key("version_checked_on").optional(version_checked_on);
  w.key("update_available").optional(update_available);
  if (!lineage.empty()) write_lineage(w, lineage);
  w.end_object();
  return w.take();
}

std::string UserData::with_lineage(std::string unmarked_json,
                                   const std::vector<std::uint64_t>& lineage) {
  if (lineage.empty()) return unmarked_json;
  json::Writer w;
  write_lineage(w, lineage);
  // The lineage is the last member, and neither its key nor its ids need escaping.
  unmarked_json.insert(unmarked_json.size() - 1, "," + w.take());
  return unmarked_json;
}

Result<UserData> UserData::parse(std::string_view text) {
  UserData u;
  u.version = 0;  // a file without "version" predates the numbering
  json::Reader r(text);
  if (!read_user_data(r, u) || !r.finish()) return Error{r.error()};
  if (u.version > kMaxFormatVersion) {
    return Error{"format version " + std::to_string(u.version) + " is newer than this reader"};
  }
  // An id like "../x" or "a\"b" must never reach a candidate line or a later JSON text.
  u.packs = data::sanitize_pack_ids(u.packs);
  return u;
}

std::optional<UserData> UserData::from_json(std::string_view text) {
  auto parsed = parse(text);
  if (!parsed) return std::nullopt;
  return std::move(parsed).value();
}

const std::vector<std::string>* UserData::order_for(std::string_view key) const {
  const auto it = freq.find(std::string(key));
  return it == freq.end() ? nullptr : &it->second;
}

bool UserData::learn_word(const std::string& word, std::vector<std::string> readings) {
  const std::size_t chars = utf8::count(word);
  if (chars < kMinWordChars || readings.size() != chars) return false;
  const auto [it, inserted] = words.try_emplace(word);
  if (inserted) {
    it->second = LearnedWord{std::move(readings), 1, false};
  } else if (it->second.count != UINT32_MAX) {
    ++it->second.count;
  }
  return inserted;
}

void UserData::promote(const std::string& key, const std::string& word) {
  if (key.empty() || word.empty()) return;
  auto& list = freq[key];
  remove_all(list, word);
  list.insert(list.begin(), word);
  // A list read from a file may be longer than 16; it shrinks on its first promotion.
  if (list.size() > kOrderListLength) list.resize(kOrderListLength);
}

void UserData::demote(std::string_view key, std::string_view word) {
  const auto it = freq.find(std::string(key));
  if (it == freq.end()) return;
  remove_all(it->second, word);
  if (it->second.empty()) freq.erase(it);
}

bool UserData::decay() {
  const std::size_t before = words.size();
  for (auto it = words.begin(); it != words.end();) {
    LearnedWord& w = it->second;
    if (w.count > kDecayFloor) w.count = kDecayFloor + (w.count - kDecayFloor) / 2;
    // A pinned word at count 0 (an imported line "词语\tci2,yu3\t0") stays: pinned means the
    // user asked for it, and the session loads pinned words whatever their count.
    if (w.count == 0 && !w.pinned) {
      it = words.erase(it);
    } else {
      ++it;
    }
  }
  return words.size() < before;
}

void UserData::clear() {
  clear_words();
  freq.clear();
}

void UserData::clear_words() {
  replace_words({});
}

void UserData::replace_words(std::unordered_map<std::string, LearnedWord> replacement) {
  words = std::move(replacement);
}

std::size_t UserData::seed_brand_words() {
  std::size_t added = 0;
  for (const BrandWord& row : kBrandWords) {
    const std::string word(row.word);
    if (words.count(word) != 0) continue;
    std::vector<std::string> readings;
    for (std::string_view r : row.readings) {
      if (!r.empty()) readings.emplace_back(r);
    }
    if (readings.size() != utf8::count(word)) continue;
    words.emplace(word, LearnedWord{std::move(readings), 1, false});
    ++added;
  }
  return added;
}

}  // namespace userdata
