// Tokenizer, value helpers and writer of json.h. The reader keeps one token of lookahead;
// containers are checked by the read_object / read_array loops that consume them.
#include "json.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "file_read.h"
#include "utf8.h"

namespace json {

// The bytes the reader works through: either a caller's text, held whole as one buffer with no
// file, or a file read into buf one chunk at a time. position() is base plus the distance of cur
// from start.
struct Reader::Source {
  std::FILE* file = nullptr;
  const char* cur = nullptr;
  const char* end = nullptr;
  std::uint64_t base = 0;  // file offset of the first byte of the buffer
  // Where the current buffer begins: the caller's text itself, or buf. refill() and position()
  // both count from here.
  const char* start = nullptr;
  char buf[kReadBuffer];

  // Only a reader made by open() owns a FILE. A string reader borrows the caller's text without
  // copying it, so that text must outlive the Reader.
  ~Source() {
    if (file) std::fclose(file);
  }
};

Reader::Reader() : src_(std::make_unique<Source>()) {}

// The whole text is the one buffer, with base 0. refill() returns false at once because there is
// no file, so the end of the text is the end of input.
Reader::Reader(std::string_view text) : Reader() {
  src_->start = src_->cur = text.data();
  src_->end = text.data() + text.size();
}

Reader::~Reader() = default;

// open_regular refuses FIFOs, devices and folders. Once fdopen succeeds, the FILE owns the
// descriptor and fclose closes it; the descriptor is closed here only when fdopen fails. The
// buffer starts empty, so the first peek refills it.
Result<std::unique_ptr<Reader>> Reader::open(const std::string& path) {
  const auto fd = file_read::open_regular(path);
  if (!fd) return Error{fd.error()};
  std::FILE* f = ::fdopen(*fd, "rb");
  if (!f) {
    const int why = errno;
    ::close(*fd);
    return Error{std::strerror(why)};
  }
  std::unique_ptr<Reader> r(new Reader());
  r->src_->file = f;
  r->src_->start = r->src_->cur = r->src_->end = r->src_->buf;
  return r;
}

// Adds the size of the spent buffer to base before reading over it, so position() stays a file
// offset: after a full buffer of N bytes, base grows by N. A read error is recorded at that offset
// and ends input just as end of file does.
bool Reader::refill() {
  Source& s = *src_;
  if (!s.file) return false;
  s.base += static_cast<std::uint64_t>(s.end - s.start);
  const std::size_t n = std::fread(s.buf, 1, sizeof s.buf, s.file);
  s.start = s.cur = s.buf;
  s.end = s.buf + n;
  if (n == 0 && std::ferror(s.file))
    fail_at(position(), std::string("read error: ") + std::strerror(errno));
  return n > 0;
}

// Returns -1 at end of input; it refills only once the buffer is spent.
inline int Reader::peek_byte() {
  if (src_->cur == src_->end && !refill()) return -1;
  return static_cast<unsigned char>(*src_->cur);
}

inline int Reader::take_byte() {
  const int b = peek_byte();
  if (b >= 0) ++src_->cur;
  return b;
}

inline std::uint64_t Reader::position() const {
  return src_->base + static_cast<std::uint64_t>(src_->cur - src_->start);
}

// Used for errors found once a token is whole, so they are reported at the token's start. Errors
// inside a token use fail_at with the exact byte.
bool Reader::fail(std::string_view reason) {
  return fail_at(tok_pos_, reason);
}

// Only the first error is kept. Later failures still return false and leave the token as Error,
// which peek() turns into End, so every read loop stops.
bool Reader::fail_at(std::uint64_t pos, std::string_view reason) {
  if (!error_) error_ = ReadError{pos, std::string(reason)};
  tok_ = Tok::Error;
  return false;
}

std::string Reader::error() const {
  return error_ ? error_->text() : std::string();
}

std::string ReadError::text() const {
  return byte ? "byte " + std::to_string(*byte) + ": " + reason : reason;
}

// Guards against a key given twice in one object: `bit` marks that key in the caller's `seen` and
// must be below 32. For example, bit 3 is mask 8, and a second key with bit 3 fails.
bool Reader::once(std::uint32_t& seen, int bit, std::string_view key) {
  const std::uint32_t mask = std::uint32_t{1} << bit;
  if (seen & mask) return fail("key \"" + std::string(key) + "\" given twice");
  seen |= mask;
  return true;
}

// ---- tokens ----

bool Reader::lex() {
  if (failed()) return false;
  int b;
  // Skips a run of whitespace inside the buffer without a call per byte. peek_byte refills when
  // the run reaches the buffer's end, and the loop goes on if the new buffer also starts with
  // whitespace.
  for (;;) {
    const char* p = src_->cur;
    while (p < src_->end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
    src_->cur = p;
    b = peek_byte();
    if (b != ' ' && b != '\t' && b != '\n' && b != '\r') break;
  }
  // tok_pos_ is the offset at which the token starts, which is what fail() reports.
  tok_pos_ = position();
  switch (b) {
    // A read error in refill also ends input here; failed() tells it apart from a clean end.
    case -1:
      tok_ = Tok::Eof;
      return !failed();
    case '{':
      tok_ = Tok::BeginObject;
      break;
    case '}':
      tok_ = Tok::EndObject;
      break;
    case '[':
      tok_ = Tok::BeginArray;
      break;
    case ']':
      tok_ = Tok::EndArray;
      break;
    case ':':
      tok_ = Tok::Colon;
      break;
    case ',':
      tok_ = Tok::Comma;
      break;
    case '"':
      return lex_string();
    case 't':
      return lex_word("true", Tok::True);
    case 'f':
      return lex_word("false", Tok::False);
    case 'n':
      return lex_word("null", Tok::Null);
    default:
      if (b == '-' || (b >= '0' && b <= '9')) return lex_number();
      return fail_at(position(), "unexpected character");
  }
  // Single-byte tokens are consumed here; strings, literals and numbers consume their own bytes.
  ++src_->cur;
  return true;
}

// Checks the first letter again along with the rest. Input like "nul" or "trux" fails at the
// offset just past the first byte that differs.
bool Reader::lex_word(std::string_view word, Tok tok) {
  for (char c : word) {
    if (take_byte() != static_cast<unsigned char>(c)) return fail_at(position(), "invalid literal");
  }
  tok_ = tok;
  return true;
}

// Collects the number's text as written, following JSON's grammar: an optional minus, an integer
// part with no leading zero, and an optional fraction and exponent that each need at least one
// digit. For example, "-0.5e+3" passes, "1." fails, and "+1" never reaches here.
bool Reader::lex_number() {
  tok_text_.clear();
  // Copies a run of digits straight from the buffer, refilling it where the run reaches its end.
  auto digits = [&] {
    std::size_t n = 0;
    while (peek_byte() >= 0) {
      const char* p = src_->cur;
      while (p < src_->end && *p >= '0' && *p <= '9') ++p;
      tok_text_.append(src_->cur, p);
      n += static_cast<std::size_t>(p - src_->cur);
      src_->cur = p;
      // Stopping before the buffer's end means a non-digit was found. Reaching the end refills and
      // goes on, so a number split across two buffers is read whole.
      if (p < src_->end) break;
    }
    return n;
  };
  if (peek_byte() == '-') tok_text_ += static_cast<char>(take_byte());
  // For example, "0" has one digit and passes, while "012" starts with zero, has three digits and
  // fails.
  const bool leading_zero = peek_byte() == '0';
  const std::size_t int_digits = digits();
  if (int_digits == 0) return fail_at(position(), "invalid number");
  if (leading_zero && int_digits > 1) return fail_at(position(), "number with a leading zero");
  if (peek_byte() == '.') {
    tok_text_ += static_cast<char>(take_byte());
    if (digits() == 0) return fail_at(position(), "invalid number");
  }
  if (peek_byte() == 'e' || peek_byte() == 'E') {
    tok_text_ += static_cast<char>(take_byte());
    if (peek_byte() == '+' || peek_byte() == '-') tok_text_ += static_cast<char>(take_byte());
    if (digits() == 0) return fail_at(position(), "invalid number");
  }
  tok_ = Tok::Number;
  return true;
}

namespace {

int hex_value(int b) {
  if (b >= '0' && b <= '9') return b - '0';
  if (b >= 'a' && b <= 'f') return b - 'a' + 10;
  if (b >= 'A' && b <= 'F') return b - 'A' + 10;
  return -1;
}

bool is_high_surrogate(std::uint32_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
bool is_low_surrogate(std::uint32_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}

// The bytes a string holds as they are: all but the quote, the backslash and the controls.
constexpr std::array<bool, 256> kPlainInString = [] {
  // Bytes of 0x80 and above count as plain here; their UTF-8 is checked once, after the closing
  // quote.
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 256; ++c) plain[c] = c != '"' && c != '\\';
  return plain;
}();

}  // namespace

// A lone surrogate escape becomes U+FFFD instead of failing the string.
bool Reader::lex_string() {
  take_byte();  // the opening quote
  tok_text_.clear();
  std::uint32_t pending_high = 0;  // a high surrogate escape waiting for its low half
  // A high half followed by anything other than a low-half escape is written as U+FFFD.
  auto flush_pending = [&] {
    if (pending_high) utf8::append(tok_text_, utf8::kReplacement);
    pending_high = 0;
  };
  // Escapes always append valid UTF-8: only raw bytes above 0x7F need the check at the end.
  unsigned raw_bits = 0;
  for (;;) {
    // Copy a run of plain bytes straight from the buffer.
    if (!pending_high) {
      const char* p = src_->cur;
      while (p < src_->end && kPlainInString[static_cast<unsigned char>(*p)]) {
        // raw_bits ORs every raw byte together, so a single test at the end shows whether any byte
        // was above 0x7F.
        raw_bits |= static_cast<unsigned char>(*p);
        ++p;
      }
      tok_text_.append(src_->cur, p);
      src_->cur = p;
    }
    const int b = take_byte();
    if (b < 0) return fail_at(position(), "unterminated string");
    if (b == '"') {
      flush_pending();
      break;
    }
    if (b < 0x20) return fail_at(position(), "control character in string");
    // Reached only while a high half waits, because otherwise the bulk copy has already taken
    // every plain byte.
    if (b != '\\') {
      flush_pending();
      raw_bits |= static_cast<unsigned>(b);
      tok_text_ += static_cast<char>(b);
      continue;
    }
    const int e = take_byte();
    if (e == 'u') {
      std::uint32_t u = 0;
      for (int i = 0; i < 4; ++i) {
        const int h = hex_value(take_byte());
        if (h < 0) return fail_at(position(), "invalid \\u escape");
        u = (u << 4) | static_cast<std::uint32_t>(h);
      }
      if (pending_high && is_low_surrogate(u)) {
        utf8::append(tok_text_, 0x10000 + ((pending_high - 0xD800) << 10) + (u - 0xDC00));
        pending_high = 0;
        continue;
      }
      flush_pending();
      // A second high half replaces the first, which flush_pending has just written as U+FFFD.
      if (is_high_surrogate(u)) {
        pending_high = u;
      } else {
        utf8::append(tok_text_, is_low_surrogate(u) ? utf8::kReplacement : char32_t{u});
      }
      continue;
    }
    flush_pending();
    switch (e) {
      case '"':
        tok_text_ += '"';
        break;
      case '\\':
        tok_text_ += '\\';
        break;
      case '/':
        tok_text_ += '/';
        break;
      case 'b':
        tok_text_ += '\b';
        break;
      case 'f':
        tok_text_ += '\f';
        break;
      case 'n':
        tok_text_ += '\n';
        break;
      case 'r':
        tok_text_ += '\r';
        break;
      case 't':
        tok_text_ += '\t';
        break;
      default:
        return fail_at(position(), "invalid escape");
    }
  }
  // fail() places this error at the string's opening quote.
  if (raw_bits >= 0x80 && !utf8::is_valid(tok_text_)) return fail("invalid UTF-8 in string");
  tok_ = Tok::String;
  return true;
}

// ---- structure ----

bool Reader::expect(Tok tok, std::string_view what) {
  if (peek_tok() != tok) return fail("expected " + std::string(what));
  take_tok();
  return true;
}

// depth_ counts open containers and next_member lowers it at each close. The limit keeps the
// recursion of skip and read_compact from exhausting the stack on deeply nested input.
bool Reader::begin_container(Tok open, std::string_view what) {
  if (!expect(open, what)) return false;
  if (++depth_ > kMaxDepth) return fail("nesting deeper than 127 levels");
  return true;
}

// Drives the loop of one container. The first call only peeks, so an empty container closes at
// once and otherwise the first value is left for the caller. Later calls take the token after each
// value, which must be a comma or the closer. For "[1,2]": peek 1, take ',', take ']'.
bool Reader::next_member(Tok close, bool& more, bool& first) {
  const Tok t = first ? peek_tok() : take_tok();
  if (t == close) {
    if (first) take_tok();
    --depth_;
    more = false;
    return true;
  }
  if (first) {
    first = false;
    more = true;
    // Checking failed() ends the loop when lexing the first value went wrong.
    return !failed();
  }
  if (t != Tok::Comma)
    return fail(close == Tok::EndObject ? "expected ',' or '}'" : "expected ',' or ']'");
  more = true;
  return true;
}

// Maps the lookahead to a kind without consuming it; a stray comma, colon or closer fails here.
Kind Reader::peek() {
  switch (peek_tok()) {
    case Tok::Null:
      return Kind::Null;
    case Tok::True:
    case Tok::False:
      return Kind::Bool;
    case Tok::Number:
      return Kind::Number;
    case Tok::String:
      return Kind::String;
    case Tok::BeginObject:
      return Kind::Object;
    case Tok::BeginArray:
      return Kind::Array;
    case Tok::Eof:
    case Tok::Error:
      return Kind::End;
    default:
      fail("expected a value");
      return Kind::End;
  }
}

bool Reader::read_null() {
  return expect(Tok::Null, "null");
}

bool Reader::read_bool(bool& out) {
  const Tok t = peek_tok();
  if (t != Tok::True && t != Tok::False) return fail("expected true or false");
  take_tok();
  out = t == Tok::True;
  return true;
}

bool Reader::read_string(std::string& out) {
  if (!expect(Tok::String, "a string")) return false;
  out = std::move(tok_text_);
  return true;
}

bool Reader::read_strings(std::vector<std::string>& out) {
  out.clear();
  return read_array([&](std::size_t) { return read_string(out.emplace_back()); });
}

bool Reader::read_number_text(std::string& out) {
  if (!expect(Tok::Number, "a number")) return false;
  out = std::move(tok_text_);
  return true;
}

// Accepts plain digits only, so "-1", "1.0" and "1e3" are refused. The test rejects a value before
// v*10+d could pass max. With max 255, "255" passes (25 > 250/10 is false), while "256" fails (25
// > 249/10).
bool Reader::read_uint(std::uint64_t& out, std::uint64_t max) {
  if (!expect(Tok::Number, "a number")) return false;
  std::uint64_t v = 0;
  for (char c : tok_text_) {
    if (c < '0' || c > '9') return fail("expected a non-negative integer");
    const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    if (v > (max - d) / 10) return fail("number out of range");
    v = v * 10 + d;
  }
  out = v;
  return true;
}

bool Reader::read_u32(std::uint32_t& out) {
  std::uint64_t v = 0;
  if (!read_uint(v, UINT32_MAX)) return false;
  out = static_cast<std::uint32_t>(v);
  return true;
}

bool Reader::read_u8(std::uint8_t& out) {
  std::uint64_t v = 0;
  if (!read_uint(v, UINT8_MAX)) return false;
  out = static_cast<std::uint8_t>(v);
  return true;
}

// Consumes one value of any kind, recursing into containers.
bool Reader::skip() {
  switch (peek()) {
    case Kind::Object:
      return read_object([&](std::string_view) { return skip(); });
    case Kind::Array:
      return read_array([&](std::size_t) { return skip(); });
    case Kind::End:
      return fail("expected a value");
    default:
      take_tok();
      return !failed();
  }
}

// Appends one value with no whitespace: strings are re-quoted by append_quoted and numbers are
// kept as written. On failure, out holds a partial value.
bool Reader::read_compact(std::string& out) {
  switch (peek()) {
    case Kind::Object: {
      out += '{';
      bool first = true;
      const bool ok = read_object([&](std::string_view key) {
        if (!first) out += ',';
        first = false;
        append_quoted(out, key);
        out += ':';
        return read_compact(out);
      });
      out += '}';
      return ok;
    }
    case Kind::Array: {
      out += '[';
      const bool ok = read_array([&](std::size_t i) {
        if (i) out += ',';
        return read_compact(out);
      });
      out += ']';
      return ok;
    }
    // The scalar's text is taken from the lookahead before take_tok below moves on.
    case Kind::String:
      append_quoted(out, tok_text_);
      break;
    case Kind::Number:
      out += tok_text_;
      break;
    case Kind::Bool:
      out += peek_tok() == Tok::True ? "true" : "false";
      break;
    case Kind::Null:
      out += "null";
      break;
    case Kind::End:
      return fail("expected a value");
  }
  take_tok();
  return true;
}

// Call this after the top value. Anything other than end of input fails, and the result is still
// false if an earlier step failed.
bool Reader::finish() {
  if (peek_tok() != Tok::Eof) return fail("trailing text after the value");
  return !failed();
}

// ---- writer ----

void append_quoted(std::string& out, std::string_view s) {
  out += '"';
  std::size_t run = 0;  // start of the plain bytes not yet copied
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      // Valid sequences stay in the run; an ill-formed one is written as U+FFFD.
      const std::size_t start = i;
      const char32_t cp = utf8::decode(s, i);
      // decode also returns U+FFFD for ill-formed bytes, so a real U+FFFD in the text is
      // recognized by its bytes EF BF BD and kept.
      if (cp != utf8::kReplacement || s.substr(start, i - start) == "\xEF\xBF\xBD") continue;
      out.append(s.substr(run, start - run));
      utf8::append(out, utf8::kReplacement);
      run = i;
      continue;
    }
    out.append(s.substr(run, i - run));
    run = ++i;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default: {
        static const char kHex[] = "0123456789abcdef";
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
      }
    }
  }
  out.append(s.substr(run));
  out += '"';
}

// need_comma_ is false right after an opener or a key, so a first item and a key's value get no
// comma; after any value it is true.
void Writer::separate() {
  if (need_comma_) out_ += ',';
  need_comma_ = true;
}

Writer& Writer::begin_object() {
  separate();
  out_ += '{';
  need_comma_ = false;
  return *this;
}

Writer& Writer::end_object() {
  out_ += '}';
  need_comma_ = true;
  return *this;
}

Writer& Writer::begin_array() {
  separate();
  out_ += '[';
  need_comma_ = false;
  return *this;
}

Writer& Writer::end_array() {
  out_ += ']';
  need_comma_ = true;
  return *this;
}

// The value that follows gets no comma. The caller must write exactly one value after each key,
// and the Writer does not check this.
Writer& Writer::key(std::string_view k) {
  separate();
  append_quoted(out_, k);
  out_ += ':';
  need_comma_ = false;
  return *this;
}

Writer& Writer::string(std::string_view s) {
  separate();
  append_quoted(out_, s);
  return *this;
}

Writer& Writer::number(std::uint64_t n) {
  separate();
  out_ += std::to_string(n);
  return *this;
}

Writer& Writer::boolean(bool b) {
  separate();
  out_ += b ? "true" : "false";
  return *this;
}

Writer& Writer::null() {
  separate();
  out_ += "null";
  return *this;
}

}  // namespace json
