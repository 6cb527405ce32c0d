// Lexicon text export and import. Import reads line by line and never stops early: a
// refused line is counted, and the first refusal is kept as a message for the user.
#include "lexicon.h"

#include <algorithm>
#include <vector>

#include "lexicon_lines.h"
#include "text.h"
#include "utf8.h"

namespace lexicon {
namespace {

constexpr std::string_view kFormMessage = "格式：词,读音,读音 —— 半角逗号分隔，每个字一个读音";
constexpr std::string_view kLengthMessage = "至少两个字，且读音个数要与字数一致";
constexpr std::string_view kControlMessage = "词和读音里不能有控制字符、双向控制符或零宽字符";
constexpr std::string_view kTooLongMessage = "一个词最多 64 个字";
// Ties the message text to the bound, so changing kMaxWordChars without rewording kTooLongMessage
// fails the build.
static_assert(kMaxWordChars == 64, "the message names the bound");

// Any of these four bytes would split the exported line or its reading fields when the text is
// imported again.
bool breaks_line(std::string_view text) {
  return text.find_first_of(",\t\n\r") != std::string_view::npos;
}

// Always yields at least one piece: "" gives one empty piece and "a,,b" gives "a", "", "b". The
// last piece takes the rest of the text, because substr clamps the length when end is npos.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> out;
  for (std::size_t begin = 0;;) {
    const std::size_t end = text.find(separator, begin);
    out.push_back(text.substr(begin, end - begin));
    if (end == std::string_view::npos) return out;
    begin = end + 1;
  }
}

// Readings separated by ",", each trimmed; "ci2,,yu3 " gives ci2 and yu3.
std::vector<std::string> split_readings(std::string_view field) {
  std::vector<std::string> out;
  for (std::string_view piece : split(field, ',')) {
    piece = utf8::trim(piece);
    if (!piece.empty()) out.emplace_back(piece);
  }
  return out;
}

// The TAB form's count field: digits with an optional leading "+", up to UINT32_MAX.
// Anything else ("-1", "12x", "", "99999999999") gives the default.
std::uint32_t parse_count(std::string_view field) {
  field = utf8::trim(field);
  // Only one "+" is taken off, so "++5" reaches the digit loop with a "+" and falls back to the
  // default.
  if (!field.empty() && field.front() == '+') field.remove_prefix(1);
  if (field.empty()) return kDefaultImportCount;
  // The check runs after every digit, so the value stays below 10 × UINT32_MAX + 9 and never
  // overflows 64 bits. For example, "4294967296" passes its first nine digits and is refused at
  // the tenth.
  std::uint64_t value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return kDefaultImportCount;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > UINT32_MAX) return kDefaultImportCount;
  }
  return static_cast<std::uint32_t>(value);
}

struct Line {
  std::string word;
  std::vector<std::string> readings;
  std::uint32_t count = kDefaultImportCount;
};

Line parse_line(std::string_view text) {
  Line line;
  // A TAB anywhere selects the TAB form. fields[0] always exists, fields past the third are
  // ignored, and only this form can set a count.
  if (text.find('\t') != std::string_view::npos) {
    const auto fields = split(text, '\t');
    line.word = utf8::trim(fields[0]);
    if (fields.size() > 1) line.readings = split_readings(fields[1]);
    if (fields.size() > 2) line.count = parse_count(fields[2]);
  } else {
    const std::size_t comma = text.find(',');
    // With no comma, substr(0, npos) makes the whole text the word, and the readings stay empty,
    // so refusal() answers kFormMessage.
    line.word = utf8::trim(text.substr(0, comma));
    if (comma != std::string_view::npos) line.readings = split_readings(text.substr(comma + 1));
  }
  return line;
}

// Why a line is refused, or empty when it can be taken. Controls come first: "\x1b[2J,qing1"
// is refused for its ESC, not for its count of readings.
std::string_view refusal(const Line& line) {
  if (text::holds_hidden_character(line.word) ||
      std::any_of(line.readings.begin(), line.readings.end(), text::holds_hidden_character)) {
    return kControlMessage;
  }
  // The checks run in a fixed order: hidden characters, then empty fields, then length, then the
  // reading count. A two-character word with three readings gets kLengthMessage, but a
  // 70-character word gets kTooLongMessage whatever its readings.
  if (line.word.empty() || line.readings.empty()) return kFormMessage;
  const std::size_t chars = utf8::count(line.word);
  if (chars > kMaxWordChars) return kTooLongMessage;
  if (chars < userdata::kMinWordChars || line.readings.size() != chars) return kLengthMessage;
  return {};
}

// A word line with the full-width separators the user may type folded to the import's own.
Line read_line(const lexicon_lines::Line& word_line) {
  // The folding runs before parsing, so a full-width or ideographic comma inside the word itself
  // also splits the word there.
  std::string normalized(word_line.content);
  normalized = text::replace_all(normalized, "，", ",");
  normalized = text::replace_all(normalized, "、", ",");
  normalized = text::replace_all(normalized, "：", ":");
  return parse_line(utf8::trim(normalized));
}

}  // namespace

std::string export_lexicon(const userdata::UserData& user) {
  // Pointers into the map avoid copying entries. They stay valid only while `user` is not changed
  // during the export.
  std::vector<const std::pair<const std::string, userdata::LearnedWord>*> entries;
  entries.reserve(user.words.size());
  for (const auto& entry : user.words) entries.push_back(&entry);
  // Ties in count fall back to the word's bytes, so the output order is the same however the map
  // happens to order its entries.
  std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) {
    if (a->second.count != b->second.count) return a->second.count > b->second.count;
    return a->first < b->first;  // std::string compares bytes as unsigned
  });
  std::string out;
  for (const auto* entry : entries) {
    const auto& readings = entry->second.readings;
    // A skipped word is dropped without any trace: nothing is counted or reported for it.
    if (breaks_line(entry->first) ||
        std::any_of(readings.begin(), readings.end(),
                    [](const std::string& r) { return breaks_line(r); })) {
      continue;
    }
    out += entry->first;
    out += ',';
    for (std::size_t i = 0; i < readings.size(); ++i) {
      if (i > 0) out += ',';
      out += readings[i];
    }
    out += '\n';
  }
  return out;
}

std::size_t drop_overlong_words(userdata::UserData& user) {
  return std::erase_if(user.words,
                       [](const auto& entry) { return utf8::count(entry.first) > kMaxWordChars; });
}

ImportReport import_lexicon(userdata::UserData& user, std::string_view text) {
  ImportReport report;
  for (const lexicon_lines::Line& word_line : lexicon_lines::word_lines(text)) {
    Line line = read_line(word_line);
    const std::string_view why = refusal(line);
    if (!why.empty()) {
      ++report.rejected;
      // Only the first refusal keeps a message, numbered by the line's own number from word_lines.
      // Later refusals only raise `rejected`.
      if (report.first_error.empty()) {
        report.first_error = "第 " + std::to_string(word_line.number) + " 行：" + std::string(why);
      }
      continue;
    }
    // The count and pin are set after learn_word, so they override whatever it stored. When a word
    // appears on two lines, the later line's count wins.
    user.learn_word(line.word, std::move(line.readings));
    userdata::LearnedWord& stored = user.words[line.word];
    stored.count = line.count;
    stored.pinned = true;
    ++report.imported;
  }
  return report;
}

std::size_t lines_held(const userdata::UserData& user, std::string_view text) {
  std::size_t held = 0;
  for (const lexicon_lines::Line& word_line : lexicon_lines::word_lines(text)) {
    const Line line = read_line(word_line);
    // Refused lines count as none here, even if their word is stored.
    if (!refusal(line).empty()) continue;
    const auto stored = user.words.find(line.word);
    // Readings must match in the same order; vector equality compares them element by element.
    if (stored != user.words.end() && stored->second.readings == line.readings) ++held;
  }
  return held;
}

std::unordered_set<std::string> words_named(std::string_view text) {
  std::unordered_set<std::string> words;
  for (const lexicon_lines::Line& word_line : lexicon_lines::word_lines(text)) {
    // Unlike import, a refused line still names its word here; only an empty word is left out.
    Line line = read_line(word_line);
    if (!line.word.empty()) words.insert(std::move(line.word));
  }
  return words;
}

}  // namespace lexicon
