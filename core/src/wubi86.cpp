// Loading and querying the wubi86 code table. Codes are kept in CodeOrder (length, then bytes),
// so a completion or wildcard listing is a walk over the map from a lower_bound, stopped as
// soon as the limit is reached; the wildcard walk over codes of up to 4 letters runs on the
// packed integer lists instead of the tree.
#include "wubi86.h"

#include <algorithm>
#include <unordered_set>

#include "data.h"
#include "json.h"
#include "text.h"
#include "utf8.h"

namespace wubi86 {
namespace {

using text::is_ascii;
using text::is_cjk;

constexpr std::size_t kMaxPacked = 4;  // bytes of a code that fits a packed integer
constexpr std::size_t kMaxCharCode = 4;
constexpr std::size_t kShortCode = 2;
constexpr std::size_t kMaxWordCode = 4;

// Byte i of a code lands in bits 31-8i..24-8i, so codes of one length compare as integers
// exactly as they compare bytewise.
std::uint32_t pack(std::string_view code) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < kMaxPacked; ++i) {
    v = (v << 8) | (i < code.size() ? static_cast<unsigned char>(code[i]) : 0u);
  }
  return v;
}

std::string unpack(std::uint32_t v, std::size_t length) {
  std::string code(length, '\0');
  for (std::size_t i = 0; i < length; ++i) code[i] = static_cast<char>(v >> (24 - 8 * i));
  return code;
}

// A code with its words, from the table or from the learned codes.
struct CodeEntry {
  std::string_view code;
  word_pool::WordList words;
};

CodeEntry entry_of(const CodeMap::value_type& learned) {
  return {learned.first, word_pool::WordList(learned.second)};
}

// Position in the table's codes of the first code not ordered before `probe` in CodeOrder.
template <class Probe>
std::size_t table_lower_bound(const WubiTable& table, const Probe& probe) {
  std::size_t low = 0;
  std::size_t high = table.codes.size();
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (CodeOrder{}(table.codes.key(mid), probe)) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

std::optional<std::size_t> table_find(const WubiTable& table, std::string_view code) {
  const std::size_t at = table_lower_bound(table, code);
  if (at == table.codes.size() || table.codes.key(at) != code) return std::nullopt;
  return at;
}

CodeEntry table_entry(const WubiTable& table, std::size_t at) {
  return {table.codes.key(at), table.codes.list(at, table.words)};
}

// Visits, in CodeOrder, every code of at least `min_length` bytes that begins with `prefix`
// (min_length >= prefix.size()), until `visit` returns false. Each length present costs one
// lower_bound; lengths absent are skipped in a single step.
template <class F>
void for_each_code_starting(const CodeMap& codes, std::string_view prefix, std::size_t min_length,
                            F&& visit) {
  std::size_t length = min_length;
  for (;;) {
    auto it = codes.lower_bound(CodeStart{prefix, length});
    if (it == codes.end()) return;
    if (it->first.size() > length) {
      length = it->first.size();
      continue;
    }
    for (; it != codes.end() && it->first.size() == length && it->first.starts_with(prefix); ++it) {
      if (!visit(entry_of(*it))) return;
    }
    ++length;
  }
}

// The same walk over the table's flat codes.
template <class F>
void for_each_code_starting(const WubiTable& table, std::string_view prefix, std::size_t min_length,
                            F&& visit) {
  const std::size_t count = table.codes.size();
  std::size_t length = min_length;
  for (;;) {
    std::size_t at = table_lower_bound(table, CodeStart{prefix, length});
    if (at == count) return;
    if (table.codes.key(at).size() > length) {
      length = table.codes.key(at).size();
      continue;
    }
    for (; at < count && table.codes.key(at).size() == length &&
           table.codes.key(at).starts_with(prefix);
         ++at) {
      if (!visit(table_entry(table, at))) return;
    }
    ++length;
  }
}

// for_each_code_starting over the table and the learned codes together, in CodeOrder, with the
// learned list wherever both hold a code. The learned codes are few: they are gathered first.
template <class F>
void for_each_code_merged(const WubiTable& table, const CodeMap& learned, std::string_view prefix,
                          std::size_t min_length, F&& visit) {
  if (learned.empty()) return for_each_code_starting(table, prefix, min_length, visit);
  std::vector<CodeEntry> extra;
  for_each_code_starting(learned, prefix, min_length, [&](const CodeEntry& entry) {
    extra.push_back(entry);
    return true;
  });
  std::size_t next = 0;
  bool going = true;
  for_each_code_starting(table, prefix, min_length, [&](const CodeEntry& entry) {
    while (next < extra.size() && CodeOrder{}(extra[next].code, entry.code)) {
      if (!visit(extra[next++])) return going = false;
    }
    if (next < extra.size() && extra[next].code == entry.code) return going = visit(extra[next++]);
    return going = visit(entry);
  });
  while (going && next < extra.size()) going = visit(extra[next++]);
}

// Gathers up to `limit` items, each word once. The seen set holds views of the engine's own
// strings, which stay put while a const query runs.
template <class Item>
struct Gatherer {
  std::size_t limit;
  std::vector<Item> items;
  std::unordered_set<std::string_view> seen;

  bool full() const { return items.size() >= limit; }
  // Takes the words of one list in order; false once the limit is reached.
  template <class Make>
  bool take(const word_pool::WordList& words, Make&& make) {
    for (std::string_view word : words) {
      if (full()) return false;
      if (seen.insert(word).second) items.push_back(make(word));
    }
    return !full();
  }
  bool take(const word_pool::WordList& words) {
    return take(words, [](std::string_view w) { return std::string(w); });
  }
};

// The single CJK character of `word`, if it is exactly one.
std::optional<char32_t> single_cjk(std::string_view word) {
  if (word.empty()) return std::nullopt;
  std::size_t pos = 0;
  const char32_t ch = utf8::decode(word, pos);
  if (pos != word.size() || !is_cjk(ch)) return std::nullopt;
  return ch;
}

// The "codes" object as read: every code and word back to back in one text, each code with the
// range of its words, in file order until sorted.
struct LoadedCodes {
  struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
  };
  struct Entry {
    Span code;   // in text
    Span words;  // in word_spans
  };
  std::string text;
  std::vector<Span> word_spans;
  std::vector<Entry> entries;

  // Room for a file of `bytes`: it holds its codes and words with at least their quotes, and a
  // word or a code in at least 4 bytes ("a":["工"]); room not written to costs no memory.
  void reserve(std::size_t bytes) {
    text.reserve(bytes);
    word_spans.reserve(bytes / 4);
    entries.reserve(bytes / 8);
  }

  std::string_view code(const Entry& entry) const { return view(entry.code); }
  std::string_view word(std::size_t i) const { return view(word_spans[i]); }
  std::string_view view(Span span) const {
    return std::string_view(text).substr(span.begin, span.end - span.begin);
  }

  // CodeOrder, each code once with the list given last, as a map filled in file order holds it.
  void sort() {
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const Entry& a, const Entry& b) { return CodeOrder{}(code(a), code(b)); });
    const auto last_of_each =
        std::unique(entries.rbegin(), entries.rend(), [&](const Entry& a, const Entry& b) {
          return code(a) == code(b);
        }).base();
    entries.erase(entries.begin(), last_of_each);
  }
};

// The "codes" object. A code holding a non-ASCII byte is read and dropped, since no typed code
// can reach it and cutting its first two bytes for a short code would split a UTF-8 sequence.
bool read_codes(json::Reader& r, LoadedCodes& codes) {
  std::string word;
  return r.read_object([&](std::string_view code) {
    const LoadedCodes::Span code_span{codes.text.size(), codes.text.size() + code.size()};
    const std::size_t first_word = codes.word_spans.size();
    codes.text += code;
    if (!r.read_array([&](std::size_t) {
          if (!r.read_string(word)) return false;
          codes.word_spans.push_back({codes.text.size(), codes.text.size() + word.size()});
          codes.text += word;
          return true;
        })) {
      return false;
    }
    if (is_ascii(code)) {
      codes.entries.push_back({code_span, {first_word, codes.word_spans.size()}});
    } else {
      codes.text.resize(code_span.begin);
      codes.word_spans.resize(first_word);
    }
    return true;
  });
}

bool read_table(json::Reader& r, LoadedCodes& codes) {
  std::uint32_t seen = 0;
  const bool ok = r.read_record({"_meta", "codes"}, 2, seen, [&](std::size_t i) {
    return i == 0 ? r.skip() : read_codes(r, codes);
  });
  if (!ok) return false;
  return (seen & 2u) != 0 || r.fail("no \"codes\"");
}

// For each character listed alone under a code of 1 to 4 bytes: the longest such code, the
// bytewise smallest among equally long ones, so the file's order does not matter. Sorted by
// character.
std::vector<WubiTable::CharCode> longest_char_codes(const LoadedCodes& codes) {
  std::vector<WubiTable::CharCode> out;
  out.reserve(codes.word_spans.size());
  for (const auto& entry : codes.entries) {
    const std::string_view code = codes.code(entry);
    if (code.empty() || code.size() > kMaxCharCode) continue;
    for (std::size_t at = entry.words.begin; at < entry.words.end; ++at) {
      const std::optional<char32_t> ch = single_cjk(codes.word(at));
      if (ch) out.push_back({*ch, pack(code), static_cast<std::uint8_t>(code.size())});
    }
  }
  // Codes of one length compare packed as they compare bytewise.
  std::sort(out.begin(), out.end(), [](const WubiTable::CharCode& a, const WubiTable::CharCode& b) {
    if (a.ch != b.ch) return a.ch < b.ch;
    if (a.length != b.length) return a.length > b.length;
    return a.packed < b.packed;
  });
  out.erase(std::unique(out.begin(), out.end(),
                        [](const WubiTable::CharCode& a, const WubiTable::CharCode& b) {
                          return a.ch == b.ch;
                        }),
            out.end());
  return out;
}

// The codes are in CodeOrder, so each packed list comes out sorted.
PackedCodes packed_codes(const LoadedCodes& codes) {
  PackedCodes out;
  for (const auto& entry : codes.entries) {
    const std::string_view code = codes.code(entry);
    if (code.size() >= 1 && code.size() <= kMaxPacked) {
      out.by_length[code.size()].edit().push_back(pack(code));
    }
  }
  return out;
}

// The loaded codes laid out flat, still in CodeOrder.
void store_flat(const LoadedCodes& codes, WubiTable& table) {
  std::vector<std::uint32_t> ids;
  for (const auto& entry : codes.entries) {
    ids.clear();
    for (std::size_t at = entry.words.begin; at < entry.words.end; ++at) {
      ids.push_back(table.words.add(codes.word(at)));
    }
    table.codes.append(codes.code(entry), ids);
  }
}

}  // namespace

json::Loaded<WubiEngine> WubiEngine::load(const std::string& path) {
  json::Loaded<WubiEngine> loaded;
  LoadedCodes codes;
  codes.reserve(data::room_for_file(path));
  loaded.error = json::read_file(path, [&](json::Reader& r) { return read_table(r, codes); });
  if (loaded.error) return loaded;
  codes.sort();

  auto table = std::make_shared<WubiTable>();
  table->char_codes = longest_char_codes(codes);
  table->packed = packed_codes(codes);
  store_flat(codes, *table);
  loaded.value.table = std::move(table);
  return loaded;
}

WubiWords WubiEngine::query(std::string_view input, std::size_t limit) const {
  if (input.empty() || !is_ascii(input)) return {};
  Gatherer<std::string> found{limit, {}, {}};
  if (const auto words = words_of(input)) found.take(*words);
  const std::size_t exact = found.items.size();
  if (!found.full()) {
    for_each_code_merged(*table, learned_codes, input, input.size() + 1,
                         [&](const CodeEntry& entry) { return found.take(entry.words); });
  }
  return WubiWords{std::move(found.items), exact};
}

std::optional<SplitWords> WubiEngine::split_query(std::string_view input, std::size_t limit) const {
  if (input.size() < 2 || !is_ascii(input)) return std::nullopt;
  for (std::size_t length = input.size() - 1; length >= 1; --length) {
    const auto words = words_of(input.substr(0, length));
    if (!words || words->empty()) continue;
    Gatherer<std::string> found{limit, {}, {}};
    found.take(*words);
    return SplitWords{std::move(found.items), length};
  }
  return std::nullopt;
}

std::vector<WildcardHit> WubiEngine::query_wildcard(std::string_view pattern,
                                                    std::size_t limit) const {
  const std::size_t first_z = pattern.find('z');
  if (first_z == std::string_view::npos || !is_ascii(pattern)) return {};
  const std::string_view fixed = pattern.substr(0, first_z);
  const std::size_t n = pattern.size();

  Gatherer<WildcardHit> found{limit, {}, {}};
  auto take = [&](const CodeEntry& entry) {
    return found.take(entry.words, [&](std::string_view w) {
      return WildcardHit{std::string(w), std::string(entry.code)};
    });
  };
  if (found.full()) return {};

  if (n <= kMaxPacked) {
    std::uint32_t mask = 0, want = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (pattern[i] == 'z') continue;
      const unsigned shift = static_cast<unsigned>(24 - 8 * i);
      mask |= 0xFFu << shift;
      want |= static_cast<std::uint32_t>(static_cast<unsigned char>(pattern[i])) << shift;
    }
    // Codes that begin with the letters before the first z form one run of each list (at most
    // 3 letters, as the z lies within the first 4 bytes).
    const std::uint32_t low = pack(fixed);
    const std::uint32_t high =
        fixed.empty() ? UINT32_MAX : low | (0xFFFFFFFFu >> (8 * fixed.size()));
    const auto matches = [&](std::string_view code) { return (pack(code) & mask) == want; };
    for (std::size_t length = n; length <= kMaxPacked; ++length) {
      // The learned codes of this length that match, in order, go in among the table's.
      std::vector<CodeEntry> extra;
      for_each_code_starting(learned_codes, fixed, length, [&](const CodeEntry& entry) {
        if (entry.code.size() > length) return false;
        if (matches(entry.code)) extra.push_back(entry);
        return true;
      });
      std::size_t next = 0;
      const flat::Array<std::uint32_t>& list = table->packed.by_length[length];
      auto it = std::lower_bound(list.begin(), list.end(), low);
      const auto end = std::upper_bound(it, list.end(), high);
      for (; it != end; ++it) {
        if ((*it & mask) != want) continue;
        while (next < extra.size() && pack(extra[next].code) < *it) {
          if (!take(extra[next++])) return std::move(found.items);
        }
        if (next < extra.size() && pack(extra[next].code) == *it) {
          if (!take(extra[next++])) return std::move(found.items);
          continue;
        }
        const auto at = table_find(*table, unpack(*it, length));
        if (at && !take(table_entry(*table, *at))) return std::move(found.items);
      }
      while (next < extra.size()) {
        if (!take(extra[next++])) return std::move(found.items);
      }
    }
  }
  for_each_code_merged(*table, learned_codes, fixed, std::max(n, kMaxPacked + 1),
                       [&](const CodeEntry& entry) {
                         for (std::size_t i = first_z; i < n; ++i) {
                           if (pattern[i] != 'z' && pattern[i] != entry.code[i]) return true;
                         }
                         return take(entry);
                       });
  return std::move(found.items);
}

std::optional<std::string> WubiTable::char_code(char32_t ch) const {
  const auto it = std::lower_bound(char_codes.begin(), char_codes.end(), ch,
                                   [](const CharCode& entry, char32_t c) { return entry.ch < c; });
  if (it == char_codes.end() || it->ch != ch) return std::nullopt;
  return unpack(it->packed, it->length);
}

std::optional<std::string> WubiEngine::short_code(char32_t ch) const {
  const std::optional<std::string> code = table->char_code(ch);
  if (!code) return std::nullopt;
  return code->substr(0, kShortCode);
}

std::optional<std::string> WubiEngine::code_for_word(std::string_view word) const {
  if (word.empty()) return std::nullopt;
  std::string joined;
  for (std::size_t pos = 0; pos < word.size();) {
    const char32_t ch = utf8::decode(word, pos);
    if (!is_cjk(ch)) return std::nullopt;
    const std::optional<std::string> part = short_code(ch);
    if (!part) return std::nullopt;
    joined += *part;
    if (joined.size() > kMaxWordCode) return std::nullopt;
  }
  return joined;
}

std::optional<word_pool::WordList> WubiEngine::words_of(std::string_view code) const {
  if (!learned_codes.empty()) {
    if (auto it = learned_codes.find(code); it != learned_codes.end()) {
      return word_pool::WordList(it->second);
    }
  }
  const auto at = table_find(*table, code);
  if (!at) return std::nullopt;
  return table->codes.list(*at, table->words);
}

std::size_t WubiEngine::code_count() const {
  return table->codes.size() +
         std::count_if(learned_codes.begin(), learned_codes.end(),
                       [&](const auto& entry) { return !table_find(*table, entry.first); });
}

bool WubiEngine::add_word(std::string_view code, std::string_view word) {
  if (code.empty() || !is_ascii(code)) return false;
  const auto words = words_of(code);
  if (words && std::find(words->begin(), words->end(), word) != words->end()) return false;
  auto it = learned_codes.find(code);
  if (it == learned_codes.end()) {
    it = learned_codes
             .emplace(std::string(code), words ? words->to_vector() : std::vector<std::string>())
             .first;
  }
  it->second.insert(it->second.begin(), std::string(word));
  return true;
}

void WubiEngine::forget_added_words() {
  learned_codes.clear();
}

void WubiTable::write_image(image_io::Writer& out) const {
  words.write_image(out);
  codes.write_image(out);
  out.array(char_codes);
  for (const flat::Array<std::uint32_t>& list : packed.by_length) out.array(list);
}

std::optional<WubiTable> WubiTable::read_image(image_io::Reader& in) {
  auto words = word_pool::WordPool::read_image(in);
  auto codes = words ? pinyin::FlatIndex::read_image(in, words->size()) : std::nullopt;
  if (!codes) return std::nullopt;
  WubiTable table;
  table.words = std::move(*words);
  table.codes = std::move(*codes);
  table.char_codes = in.array<CharCode>();
  for (flat::Array<std::uint32_t>& list : table.packed.by_length) list = in.array<std::uint32_t>();
  const bool lengths_fit = std::all_of(
      table.char_codes.begin(), table.char_codes.end(),
      [](const CharCode& entry) { return entry.length >= 1 && entry.length <= kMaxCharCode; });
  if (!in.ok() || !lengths_fit || !table.packed.by_length[0].empty()) {
    in.refuse();
    return std::nullopt;
  }
  return table;
}

}  // namespace wubi86
