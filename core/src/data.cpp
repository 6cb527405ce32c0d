// Loaders of the dictionary files. Each file is one JSON value read through json::Reader;
// every refusal names the file, the byte position and the reason.
#include "data.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>

#include "background.h"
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

// Entries of phrases.json as read, handed from the thread that reads the file to the one that
// fills the map: each phrase, then its readings, back to back in one text.
struct PhraseBatch {
  static constexpr std::size_t kEntries = 4096;
  std::string text;
  std::vector<std::size_t> ends;      // where each string ends in text
  std::vector<std::size_t> readings;  // per entry: how many readings follow its phrase

  void add_string(std::string_view s) {
    text += s;
    ends.push_back(text.size());
  }
  bool full() const { return readings.size() == kEntries; }
  void clear() {
    text.clear();
    ends.clear();
    readings.clear();
  }
};

// The batches between the two threads: full ones in file order, and spent ones to reuse. At most
// kInUse are in use, so the reader runs only a little ahead, unless told not to wait (when the
// filler cannot take batches while the reader runs, or has given up).
class PhraseBatches {
 public:
  static constexpr std::size_t kInUse = 4;

  PhraseBatch take_spent() {
    std::unique_lock lock(_mutex);
    _changed.wait(lock, [&] { return !_spent.empty() || _made < kInUse || !_bounded; });
    if (_spent.empty()) {
      ++_made;
      return PhraseBatch();
    }
    PhraseBatch batch = std::move(_spent.back());
    _spent.pop_back();
    batch.clear();
    return batch;
  }
  void hand_over(PhraseBatch batch) {
    change([&] { _full.push_back(std::move(batch)); });
  }
  void finish() {
    change([&] { _done = true; });
  }
  // The next full batch; none once the reader has finished and every batch was taken.
  std::optional<PhraseBatch> take_full() {
    std::unique_lock lock(_mutex);
    _changed.wait(lock, [&] { return !_full.empty() || _done; });
    if (_full.empty()) return std::nullopt;
    PhraseBatch batch = std::move(_full.front());
    _full.pop_front();
    return batch;
  }
  void give_back(PhraseBatch batch) {
    change([&] { _spent.push_back(std::move(batch)); });
  }
  void stop_waiting() {
    change([&] { _bounded = false; });
  }

 private:
  // Changes the state under the lock and wakes whoever waits for it.
  template <class F>
  void change(F&& f) {
    std::lock_guard lock(_mutex);
    f();
    _changed.notify_all();
  }

  std::mutex _mutex;
  std::condition_variable _changed;
  std::deque<PhraseBatch> _full;
  std::vector<PhraseBatch> _spent;
  std::size_t _made = 0;
  bool _done = false;
  bool _bounded = true;
};

// phrases.json into `map` in file order, a later entry replacing an earlier one and an empty
// one removing it. One thread reads the file while this one fills the map, so that the reading
// overlaps the map's allocations; the map stays on the calling thread, whose later allocations
// reuse its memory once it is freed.
std::optional<std::string> load_phrases(
    const std::string& path, std::unordered_map<std::string, std::vector<std::string>>& map) {
  PhraseBatches batches;
  auto reader = background::start([&] {
    // Whatever happens, the filler learns that no more batches come.
    struct FinishOnExit {
      PhraseBatches& batches;
      ~FinishOnExit() { batches.finish(); }
    } finish_on_exit{batches};
    PhraseBatch batch = batches.take_spent();
    std::string reading;
    auto err = parse_file(path, [&](json::Reader& r) {
      return r.read_object([&](std::string_view word) {
        batch.add_string(word);
        std::size_t count = 0;
        if (!r.read_array([&](std::size_t) {
              if (!r.read_string(reading)) return false;
              batch.add_string(reading);
              ++count;
              return true;
            })) {
          return false;
        }
        batch.readings.push_back(count);
        if (batch.full()) {
          batches.hand_over(std::move(batch));
          batch = batches.take_spent();
        }
        return true;
      });
    });
    batches.hand_over(std::move(batch));
    return err;
  });
  // Without a thread of its own the reader runs here, first, with nobody to take its batches.
  if (reader.wait_for(std::chrono::seconds(0)) == std::future_status::deferred) {
    batches.stop_waiting();
    reader.wait();
  }
  struct StopWaitingOnExit {
    PhraseBatches& batches;
    ~StopWaitingOnExit() { batches.stop_waiting(); }
  } stop_waiting_on_exit{batches};
  while (auto batch = batches.take_full()) {
    std::size_t at = 0;
    std::size_t begin = 0;
    const auto next = [&] {
      const std::string_view s(batch->text.data() + begin, batch->ends[at] - begin);
      begin = batch->ends[at++];
      return s;
    };
    for (const std::size_t count : batch->readings) {
      const std::string_view word = next();
      if (count == 0) {
        map.erase(std::string(word));  // a later empty entry still wins
        continue;
      }
      std::vector<std::string> readings;
      readings.reserve(count);
      for (std::size_t i = 0; i < count; ++i) readings.emplace_back(next());
      map.insert_or_assign(std::string(word), std::move(readings));
    }
    batches.give_back(std::move(*batch));
  }
  return reader.get();
}

// Shared shape of the two optional tables: no file gives an empty table and no error, a file
// that does not read an empty table and the reason.
template <class Map, class F>
json::Loaded<Map> load_optional_table(const std::string& path, std::size_t bytes_per_entry,
                                      F&& read_table) {
  json::Loaded<Map> out;
  if (!file_exists(path)) return out;
  reserve_for(out.value, path, bytes_per_entry);
  out.error = json::read_file(path, [&](json::Reader& r) { return read_table(r, out.value); });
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

std::size_t room_for_file(const std::string& path) {
  return std::min<std::size_t>(likely_entries(path, 1), std::size_t{64} << 20);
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
  // words.json and index.json on a thread of their own (or after the phrases, when no thread can
  // be had) while this one fills the phrase map, the bulk of the work; each side writes its own
  // members of the record. The phrase map stays on the calling thread, whose later allocations
  // reuse its memory once it is freed.
  auto words_and_index = background::start([&]() -> std::optional<std::string> {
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
  const auto phrases_err = load_phrases(phrases_path, out.phrase_readings);
  // The files' errors in the order they are named: words.json, index.json, phrases.json.
  if (auto err = words_and_index.get()) return Error{*err};
  if (phrases_err) return Error{*phrases_err};
  return out;
}

json::Loaded<WordFreq> load_word_freq(const std::string& path) {
  // A frequency entry ("的":883634,) is about 14 bytes.
  return load_optional_table<WordFreq>(path, 12, [](json::Reader& r, WordFreq& table) {
    const bool read = r.read_object([&](std::string_view word) {
      std::uint32_t freq = 0;
      if (!r.read_u32(freq)) return false;
      table.append(word, freq);
      return true;
    });
    if (read) table.index_appended();
    return read;
  });
}

json::Loaded<Bigrams> load_bigrams(const std::string& path) {
  std::vector<std::string> scratch;
  return load_optional_table<Bigrams>(path, kBigramBytesPerEntry,
                                      [&](json::Reader& r, Bigrams& table) {
                                        return r.read_map(table, [&](std::vector<std::string>& v) {
                                          if (!r.read_strings(scratch)) return false;
                                          v = taken(scratch);
                                          return true;
                                        });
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
