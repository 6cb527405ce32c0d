// A strict pull reader and a compact writer for the JSON files of the engine.
//
// The reader is strict RFC 8259 with the rules that all our files share: one value per text
// (only white space after it), objects and arrays at most 127 levels deep, strings valid UTF-8,
// a lone surrogate escape (\uD800) read as U+FFFD. Files are read through an 8192-byte buffer,
// never whole. Callers map values onto records by pulling them in order; the first error sticks
// and every later call fails, so mapping code can simply return false up the stack.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "loaded.h"
#include "result.h"

namespace json {

inline constexpr int kMaxDepth = 127;
inline constexpr std::size_t kReadBuffer = 8192;

enum class Kind { Null, Bool, Number, String, Object, Array, End };

class Reader {
 public:
  // Reads JSON text held in memory; the text must outlive the reader.
  explicit Reader(std::string_view text);
  // Opens a regular file read-only; fails with the system's error text, or with
  // file_read::kNotRegular for a FIFO, a device or a folder (which would block or never end).
  static Result<std::unique_ptr<Reader>> open(const std::string& path);
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // The kind of the next value, without consuming it. Kind::End when the text is used up
  // (or after an error, which error() then describes).
  Kind peek();

  // Each read_* consumes the next value; a value of another kind is an error.
  bool read_null();
  bool read_bool(bool& out);
  bool read_string(std::string& out);
  // A non-negative integer written with digits only (no sign, fraction or exponent) that is
  // at most `max`. Anything else is an error.
  bool read_uint(std::uint64_t& out, std::uint64_t max = UINT64_MAX);
  bool read_u32(std::uint32_t& out);
  bool read_u8(std::uint8_t& out);
  // The number's text exactly as written (for callers with their own number rules).
  bool read_number_text(std::string& out);

  // Reads an object, calling on_key(key) for each member; on_key must consume the value
  // (or call skip()) and return false to stop with an error.
  template <class F>
  bool read_object(F&& on_key);
  // Reads an array, calling on_item(index) for each element, which must consume it.
  template <class F>
  bool read_array(F&& on_item);

  // An array of strings, replacing `out`.
  bool read_strings(std::vector<std::string>& out);
  // An object from word to value, added to `out`; a word given twice keeps the later value.
  // read_value(value) consumes one value.
  template <class Map, class F>
  bool read_map(Map& out, F&& read_value);

  // Consumes the next value whatever it is.
  bool skip();
  // Consumes the next value and gives its compact JSON text.
  bool read_compact(std::string& out);

  // A record with listed keys, given as an object (keys not listed are skipped, a listed key
  // given twice is an error) or as an array of its values in listed order with at least
  // `min_items` and at most keys.size() elements. field(i) consumes the value of key i; `seen`
  // gets bit i for every key given, so the caller can check required keys.
  template <class F>
  bool read_record(std::initializer_list<std::string_view> keys, std::size_t min_items,
                   std::uint32_t& seen, F&& field);

  // After the top value: only white space may remain.
  bool finish();

  // Records an error at the current position (first error wins). Always returns false.
  bool fail(std::string_view reason);
  bool failed() const { return error_.has_value(); }
  // "byte N: reason" of the first error, or empty.
  std::string error() const;
  // The first error with its byte and reason apart; none before an error.
  const std::optional<ReadError>& read_error() const { return error_; }

  // Checks that a listed key appears at most once in one record: `seen` is the caller's
  // bit set, `bit` the key's position in its list.
  bool once(std::uint32_t& seen, int bit, std::string_view key);

 private:
  enum class Tok {
    None,
    BeginObject,
    EndObject,
    BeginArray,
    EndArray,
    Colon,
    Comma,
    String,
    Number,
    True,
    False,
    Null,
    Eof,
    Error
  };
  struct Source;

  Reader();
  // The next token, lexed on first sight; an error token stays.
  Tok peek_tok() {
    if (tok_ == Tok::None) lex();
    return tok_;
  }
  Tok take_tok() {
    const Tok t = peek_tok();
    if (t != Tok::Error) tok_ = Tok::None;
    return t;
  }
  bool lex();
  bool lex_string();
  bool lex_number();
  bool lex_word(std::string_view word, Tok tok);
  bool refill();
  int peek_byte();
  int take_byte();
  std::uint64_t position() const;
  bool fail_at(std::uint64_t pos, std::string_view reason);
  bool expect(Tok tok, std::string_view what);
  bool begin_container(Tok open, std::string_view what);
  bool next_member(Tok close, bool& more, bool& first);

  std::unique_ptr<Source> src_;
  Tok tok_ = Tok::None;
  std::string tok_text_;  // string contents (unescaped) or number text
  std::uint64_t tok_pos_ = 0;
  int depth_ = 0;
  std::optional<ReadError> error_;
};

// Opens `path` and reads it whole with `read(reader)`, then finish(): none when it read, else
// why not.
template <class F>
std::optional<ReadError> read_file(const std::string& path, F&& read) {
  auto opened = Reader::open(path);
  if (!opened) return ReadError{std::nullopt, opened.error()};
  Reader& r = **opened;
  if (read(r) && r.finish()) return std::nullopt;
  // The first error stands; this only names a refusal that `read` gave without one.
  r.fail("not a value of this file's format");
  return r.read_error();
}

template <class F>
bool Reader::read_object(F&& on_key) {
  if (!begin_container(Tok::BeginObject, "an object")) return false;
  bool first = true, more = false;
  std::string key;
  while (next_member(Tok::EndObject, more, first) && more) {
    if (peek_tok() != Tok::String) return fail("expected a key");
    take_tok();
    key.swap(tok_text_);  // both keep their room for the next key
    if (!expect(Tok::Colon, "':'")) return false;
    if (!on_key(std::string_view(key))) return fail("bad value for key \"" + key + "\"");
  }
  return !failed();
}

template <class F>
bool Reader::read_array(F&& on_item) {
  if (!begin_container(Tok::BeginArray, "an array")) return false;
  bool first = true, more = false;
  std::size_t index = 0;
  while (next_member(Tok::EndArray, more, first) && more) {
    if (!on_item(index++)) return fail("bad array element");
  }
  return !failed();
}

template <class Map, class F>
bool Reader::read_map(Map& out, F&& read_value) {
  return read_object([&](std::string_view key) {
    typename Map::mapped_type value{};
    if (!read_value(value)) return false;
    out.insert_or_assign(std::string(key), std::move(value));
    return true;
  });
}

template <class F>
bool Reader::read_record(std::initializer_list<std::string_view> keys, std::size_t min_items,
                         std::uint32_t& seen, F&& field) {
  seen = 0;
  if (peek() == Kind::Array) {
    std::size_t count = 0;
    if (!read_array([&](std::size_t i) {
          if (i >= keys.size()) return fail("too many elements in record array");
          seen |= std::uint32_t{1} << i;
          ++count;
          return field(i);
        })) {
      return false;
    }
    return count >= min_items || fail("too few elements in record array");
  }
  return read_object([&](std::string_view key) {
    int i = 0;
    for (std::string_view k : keys) {
      if (k == key) return once(seen, i, key) && field(static_cast<std::size_t>(i));
      ++i;
    }
    return skip();
  });
}

// Compact writer: no white space, keys in the order the caller writes them. Strings are
// escaped as the user data file requires: \" \\ \b \t \n \f \r, other controls as \u00xx,
// everything else (the solidus and non-ASCII included) as UTF-8 bytes; invalid UTF-8 is
// written as U+FFFD so the output is always valid.
class Writer {
 public:
  Writer& begin_object();
  Writer& end_object();
  Writer& begin_array();
  Writer& end_array();
  Writer& key(std::string_view k);
  Writer& string(std::string_view s);
  Writer& number(std::uint64_t n);
  Writer& boolean(bool b);
  Writer& null();
  template <class T>
  Writer& optional(const std::optional<T>& v) {
    if (!v) return null();
    if constexpr (std::is_same_v<T, bool>)
      return boolean(*v);
    else if constexpr (std::is_integral_v<T>)
      return number(*v);
    else
      return string(*v);
  }

  // Room for about `bytes` of output, so that a large text is not copied as it grows.
  void reserve(std::size_t bytes) { out_.reserve(bytes); }
  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void separate();
  std::string out_;
  bool need_comma_ = false;
};

// Appends `s` as a JSON string literal (quotes included) with the writer's escapes.
void append_quoted(std::string& out, std::string_view s);

}  // namespace json
