// Loaders of the dictionary files. Each file is one JSON value read through json::Reader;
// every refusal names the file, the byte position and the reason.
#include "data.h"

#include <sys/stat.h>

#include <future>

#include "json.h"

namespace data {
namespace {

// The strings read into a reused scratch list, moved into a list of just their size: a list
// grown string by string would cost an allocation per doubling and keep the room it grew into.
std::vector<std::string> taken(std::vector<std::string>& scratch) {
  return std::vector<std::string>(std::make_move_iterator(scratch.begin()),
                                  std::make_move_iterator(scratch.end()));
}

// Opens `path` and runs `parse` over the whole file; the error names the file.
template <class F>
std::optional<std::string> parse_file(const std::string& path, F&& parse) {
  auto opened = json::Reader::open(path);
  if (!opened) return path + ": " + opened.error();
  json::Reader& r = **opened;
  if (!parse(r) || !r.finish()) return path + ": " + r.error();
  return std::nullopt;
}

bool read_string_lists(json::Reader& r, std::vector<std::vector<std::string>>& out) {
  out.clear();
  return r.read_array([&](std::size_t) { return r.read_strings(out.emplace_back()); });
}

// A value that may be null; `read` consumes it otherwise.
template <class F>
bool nullable(json::Reader& r, F&& read) {
  return r.peek() == json::Kind::Null ? r.read_null() : read();
}

// Element 1 of an "o" pair: a digits-only integer that fits 32 bits, or a string of decimal
// digits with at most one leading '+' that fits. Anything else names no glyph.
bool read_glyph_code(json::Reader& r, std::optional<std::uint32_t>& out) {
  out.reset();
  std::string text;
  const json::Kind kind = r.peek();
  if (kind == json::Kind::Number) {
    if (!r.read_number_text(text)) return false;
  } else if (kind == json::Kind::String) {
    if (!r.read_string(text)) return false;
    if (!text.empty() && text[0] == '+') text.erase(0, 1);
  } else {
    return r.skip();
  }
  if (text.empty()) return true;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return true;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > UINT32_MAX) return true;  // too large: no glyph rather than its low bits
  }
  out = static_cast<std::uint32_t>(value);
  return true;
}

// Element 0 of an "o" pair: a string as it is, any other value as its compact JSON text
// without the double quotes at its start and end.
bool read_reading(json::Reader& r, std::string& out) {
  out.clear();
  if (r.peek() == json::Kind::String) return r.read_string(out);
  if (!r.read_compact(out)) return false;
  const std::size_t begin = out.find_first_not_of('"');
  if (begin == std::string::npos) {
    out.clear();
  } else {
    out = out.substr(begin, out.find_last_not_of('"') - begin + 1);
  }
  return true;
}

struct OtherReading {
  std::string reading;
  std::optional<std::uint32_t> glyph;
};

bool read_other_readings(json::Reader& r, std::vector<OtherReading>& out) {
  return r.read_array([&](std::size_t) {
    OtherReading pair;
    std::size_t count = 0;
    if (!r.read_array([&](std::size_t i) {
          ++count;
          if (i == 0) return read_reading(r, pair.reading);
          if (i == 1) return read_glyph_code(r, pair.glyph);
          return r.skip();
        })) {
      return false;
    }
    if (count >= 2) out.push_back(std::move(pair));  // shorter pairs are skipped whole
    return true;
  });
}

bool read_char_entry(json::Reader& r, CharTableBuilder& chars) {
  std::uint32_t code = 0;
  std::string default_reading;
  std::vector<OtherReading> others;
  std::uint32_t seen = 0;
  if (!r.read_record({"c", "d", "o"}, 3, seen, [&](std::size_t i) {
        if (i == 0) return r.read_u32(code);
        if (i == 1) return r.read_string(default_reading);
        return read_other_readings(r, others);
      })) {
    return false;
  }
  if (seen != 0b111) return r.fail("character entry without \"c\", \"d\" or \"o\"");

  chars.begin_char(code, default_reading);
  for (const auto& other : others) {
    if (other.glyph) chars.add_tag(*other.glyph, other.reading, code);
    chars.add_reading(other.reading, other.glyph);
  }
  return true;
}

bool read_index(json::Reader& r, CorrectorData& out, CharTableBuilder& chars) {
  std::uint32_t seen = 0;
  if (!r.read_record(
          {"chars", "phrases", "puaBase", "puaEnd", "puaBlock"}, 1, seen, [&](std::size_t i) {
            switch (i) {
              case 0:
                return r.read_array([&](std::size_t) { return read_char_entry(r, chars); });
              case 1:
                return nullable(r, [&] {
                  std::unordered_map<std::string, std::vector<std::vector<std::string>>> unused;
                  return r.read_map(unused, [&](auto& v) { return read_string_lists(r, v); });
                });
              case 2:
                return nullable(r, [&] { return r.read_u32(out.pua_base); });
              case 3:
                return nullable(r, [&] { return r.read_u32(out.pua_end); });
              default:
                return nullable(r, [&] {
                  std::size_t n = 0;
                  std::uint32_t unused = 0;
                  return r.read_array([&](std::size_t) {
                    return ++n <= 2 && r.read_u32(unused);
                  }) && (n == 2 || r.fail("\"puaBlock\" needs two numbers"));
                });
            }
          })) {
    return false;
  }
  return (seen & 1) || r.fail("index without \"chars\"");
}

// Room for the entries a word map of `path` will likely hold, so that a 300,000-word table is
// not rehashed while it loads.
template <class Map>
void reserve_for(Map& map, const std::string& path, std::size_t bytes_per_entry = 32) {
  if (const std::size_t entries = likely_entries(path, bytes_per_entry)) map.reserve(entries);
}

// Shared shape of the two optional tables: no file gives an empty table and no error, a file
// that does not read an empty table and the reason.
template <class Map, class F>
json::Loaded<Map> load_optional_table(const std::string& path, std::size_t bytes_per_entry,
                                      F&& read_value) {
  json::Loaded<Map> out;
  if (!file_exists(path)) return out;
  reserve_for(out.value, path, bytes_per_entry);
  out.error = json::read_file(path, [&](json::Reader& r) {
    return r.read_map(out.value, [&](auto& v) { return read_value(r, v); });
  });
  if (out.error) out.value = Map{};
  return out;
}

// The standard-error line of an optional table: "cannot be opened" with the system's error
// text, "unreadable" with the reader's.
std::string failure_line(const json::ReadError& error, const char* unopened,
                         const char* unreadable) {
  return (error.byte ? unreadable : unopened) + error.text() + "\n";
}

}  // namespace

std::size_t likely_entries(const std::string& path, std::size_t bytes_per_entry) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || st.st_size <= 0) return 0;
  return static_cast<std::size_t>(st.st_size) / bytes_per_entry;
}

bool file_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::string sibling_path(const std::string& path, const std::string& name) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
}

Result<CorrectorData> load_data_with_words(const std::string& index_path,
                                           const std::string& phrases_path,
                                           const std::optional<std::string>& words_path) {
  CorrectorData out;
  // words.json and index.json on a thread of their own while this one fills the phrase map, the
  // bulk of the work; each side writes its own members of the record. The phrase map stays on
  // the calling thread, whose later allocations reuse its memory once it is freed.
  auto words_and_index = std::async(std::launch::async, [&]() -> std::optional<std::string> {
    if (words_path && file_exists(*words_path)) {
      auto err = parse_file(*words_path, [&](json::Reader& r) {
        return r.read_map(out.word_alternatives, [&](auto& v) { return read_string_lists(r, v); });
      });
      if (err) return err;
    }
    CharTableBuilder chars;
    auto err = parse_file(index_path, [&](json::Reader& r) { return read_index(r, out, chars); });
    if (!err) out.chars = chars.finish();
    return err;
  });
  reserve_for(out.phrase_readings, phrases_path);
  std::vector<std::string> scratch;
  const auto phrases_err = parse_file(phrases_path, [&](json::Reader& r) {
    return r.read_object([&](std::string_view word) {
      if (!r.read_strings(scratch)) return false;
      if (scratch.empty()) {
        out.phrase_readings.erase(std::string(word));  // a later empty entry still wins
      } else {
        out.phrase_readings.insert_or_assign(std::string(word), taken(scratch));
      }
      return true;
    });
  });
  // The files' errors in the order they are named: words.json, index.json, phrases.json.
  if (auto err = words_and_index.get()) return Error{*err};
  if (phrases_err) return Error{*phrases_err};
  return out;
}

json::Loaded<WordFreq> load_word_freq(const std::string& path) {
  // A frequency entry ("的":883634,) is about 14 bytes.
  return load_optional_table<WordFreq>(
      path, 12, [](json::Reader& r, std::uint32_t& v) { return r.read_u32(v); });
}

json::Loaded<Bigrams> load_bigrams(const std::string& path) {
  std::vector<std::string> scratch;
  return load_optional_table<Bigrams>(path, kBigramBytesPerEntry,
                                      [&](json::Reader& r, std::vector<std::string>& v) {
                                        if (!r.read_strings(scratch)) return false;
                                        v = taken(scratch);
                                        return true;
                                      });
}

std::string word_freq_failure_line(const json::ReadError& error) {
  return failure_line(error, "vorlen: wordfreq.json cannot be opened, the corpus ranking is off: ",
                      "vorlen: wordfreq.json unreadable, the corpus ranking is off: ");
}

std::string bigrams_failure_line(const json::ReadError& error) {
  return failure_line(error, "vorlen: bigrams.json cannot be opened, 联想 disabled: ",
                      "vorlen: bigrams.json unreadable, 联想 disabled: ");
}

std::vector<std::string> sanitize_pack_ids(const std::vector<std::string>& ids) {
  std::vector<std::string> out;
  for (const auto& id : ids) {
    if (out.size() == kMaxPacks) break;
    if (id.empty() || id.size() > kMaxPackIdBytes) continue;
    bool clean = true;
    for (char c : id) clean = clean && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
    if (!clean) continue;
    bool repeated = false;
    for (const auto& have : out) repeated = repeated || have == id;
    if (!repeated) out.push_back(id);
  }
  return out;
}

std::vector<std::string> parse_pack_ids_json(std::string_view text) {
  json::Reader r(text);
  std::vector<std::string> ids;
  if (!r.read_strings(ids) || !r.finish()) return {};
  return sanitize_pack_ids(ids);
}

}  // namespace data
