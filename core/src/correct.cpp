// The reading corrector: parse -> resolve -> apply_sandhi -> emit over one token list.
// Every commit, preview and reading-menu correction of the session runs through these steps.
#include "correct.h"

#include <algorithm>

#include "utf8.h"

namespace correct {
namespace {

constexpr char32_t kYi = U'\u4E00';  // 一
constexpr char32_t kBu = U'\u4E0D';  // 不

// A tag is usable when the dictionary knows both the glyph and the character it draws.
std::optional<data::TagEntry> usable_tag(const data::CorrectorData& record, char32_t c) {
  const auto tag = record.pua_tag(c);
  if (!tag || !record.char_entry(tag->base_code_point)) return std::nullopt;
  return tag;
}

Token text_token(char32_t c) {
  return Token{Token::Text{utf8::encode(c)}};
}

// Gives every token of the longest phrase that starts at each position the phrase's reading.
// "发行行长" with the phrases 发行 and 行长: 发行 matches first and the walk continues after it,
// so the second 行 of 发行 is never re-read as the háng of 行长.
void match_phrases(std::vector<Token>& tokens, const data::CorrectorData& record) {
  const std::size_t n = tokens.size();
  std::string window;                 // the characters of the Han run from d, up to the cap
  std::vector<std::size_t> char_end;  // byte end of each of those characters in `window`
  std::string key;
  std::size_t d = 0;
  while (d < n) {
    const std::size_t longest = std::min(n - d, record.max_phrase_chars);
    // A window that holds a Text token is never a phrase, so only the Han run from d counts.
    window.clear();
    char_end.clear();
    for (std::size_t k = 0; k < longest; ++k) {
      const Token::Han* h = tokens[d + k].han();
      if (h == nullptr) break;
      utf8::append(window, h->ch);
      char_end.push_back(window.size());
    }
    std::size_t matched = 0;
    for (std::size_t w = char_end.size(); w >= 2; --w) {
      key.assign(window, 0, char_end[w - 1]);
      const auto found = record.phrase_readings_of(key);
      if (!found) continue;
      const word_pool::WordList& readings = *found;
      for (std::size_t k = 0; k < w && k < readings.size(); ++k) {
        Token::Han& h = *tokens[d + k].han();
        if (h.locked || h.reading == readings[k]) continue;
        h.reading = readings[k];
        h.differs = true;
        h.source = ReadingSource::Automatic;
      }
      matched = w;
      break;
    }
    // A match moves past its whole window even when it changed nothing.
    d += matched == 0 ? 1 : matched;
  }
}

// Sandhi gives a reading only when the font can draw it: the default reading, or one with a
// glyph. Returns whether the token changed.
bool change_if_allowed(Token::Han& h, const data::CorrectorData& record, std::string_view target) {
  if (h.reading == target) return false;
  const auto info = record.char_entry(h.code_point);
  if (!info) return false;
  if (target != info->default_reading() && !info->glyph_code(target)) return false;
  h.reading = target;
  h.source = ReadingSource::Automatic;
  h.differs = target != info->default_reading();
  return true;
}

// The tone of a reading: its first ASCII digit, or -1 without one.
int first_tone_digit(std::string_view reading) {
  for (char c : reading) {
    if (c >= '0' && c <= '9') return c - '0';
  }
  return -1;
}

// The tone that 一 and 不 change before. A neutral syllable lends them its character's own
// tone: 一个 read yi1 ge is said yí ge, as 个 is ge4.
int tone_of_next(const Token::Han& next, const data::CorrectorData& record) {
  const int written = first_tone_digit(next.reading);
  if (written >= 0) return written;
  const auto info = record.char_entry(next.code_point);
  return info ? first_tone_digit(info->default_reading()) : -1;
}

bool is_one_of(char32_t c, std::u32string_view set) {
  return set.find(c) != set.npos;
}

}  // namespace

bool is_private_use(char32_t c) {
  return c >= 0xE000 && c <= 0xF8FF;
}

std::string choice_key(std::uint32_t code_point, std::size_t occurrence) {
  return std::to_string(code_point) + ":" + std::to_string(occurrence);
}

std::vector<Token> parse(std::string_view text, const data::CorrectorData& record, bool read_tags) {
  std::vector<Token> tokens;
  tokens.reserve(utf8::count(text));
  std::unordered_map<std::uint32_t, std::size_t> seen;  // code point -> Han tokens so far
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = utf8::decode(text, pos);
    if (read_tags && is_private_use(c)) {
      // Every tag is a token of its own: "发行" followed by the tag of 行 read háng and 业 is
      // 发行行业, four characters; folding the tag into the 行 before it would drop one.
      // A private-use character that is no tag of ours (an icon font's, U+F8FF) stays as is.
      const auto tag = usable_tag(record, c);
      if (!tag) {
        tokens.push_back(text_token(c));
        continue;
      }
      const std::uint32_t base = tag->base_code_point;
      tokens.push_back(Token{Token::Han{
          .reading = std::string(tag->reading),
          .occurrence = seen[base]++,
          .ch = utf8::is_scalar(base) ? static_cast<char32_t>(base) : U'\0',
          .code_point = base,
          .locked = true,
          .differs = true,
          .source = ReadingSource::Tag,
      }});
      continue;
    }
    const auto info = record.char_entry(c);
    if (!info) {
      tokens.push_back(text_token(c));
      continue;
    }
    tokens.push_back(Token{Token::Han{
        .reading = std::string(info->default_reading()),
        .occurrence = seen[c]++,
        .ch = c,
        .code_point = c,
    }});
  }
  return tokens;
}

void resolve(std::vector<Token>& tokens, const data::CorrectorData& record, bool automatic,
             const ChoiceMap& choices) {
  for (Token& token : tokens) {
    Token::Han* h = token.han();
    if (h == nullptr) continue;
    if (!choices.empty()) {
      const auto chosen = choices.find(choice_key(h->code_point, h->occurrence));
      if (chosen != choices.end()) {
        h->reading = chosen->second;
        h->locked = true;
        h->differs = true;
        h->source = ReadingSource::UserChoice;
        continue;
      }
    }
    if (h->locked) continue;
    const auto info = record.char_entry(h->code_point);
    if (info && h->reading != info->default_reading()) {
      h->reading = info->default_reading();
      h->source = ReadingSource::Default;
      h->differs = false;
    }
  }
  if (automatic) match_phrases(tokens, record);
  for (Token& token : tokens) {
    Token::Han* h = token.han();
    if (h == nullptr) continue;
    if (const auto info = record.char_entry(h->code_point)) {
      h->differs = h->reading != info->default_reading();
    }
  }
}

bool yi_stands_as_a_digit(const std::vector<Token>& tokens, std::size_t position) {
  if (position + 1 < tokens.size()) {
    const Token::Han* next = tokens[position + 1].han();
    if (next != nullptr && is_one_of(next->ch, U"〇一二三四五六七八九零")) return true;
  }
  if (position >= 1 && position <= tokens.size()) {
    const Token::Han* prev = tokens[position - 1].han();
    if (prev != nullptr && is_one_of(prev->ch, U"〇万亿十千百零")) return true;
  }
  return false;
}

void apply_sandhi(std::vector<Token>& tokens, const data::CorrectorData& record) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    Token::Han* h = tokens[i].han();
    if (h == nullptr || h->locked) continue;
    if (h->ch == kYi && yi_stands_as_a_digit(tokens, i)) {
      // 十一, 一二三: the numeral keeps yi1 even against a phrase reading.
      change_if_allowed(*h, record, "yi1");
      continue;
    }
    if ((h->ch != kYi && h->ch != kBu) || h->source != ReadingSource::Default) continue;
    const Token::Han* next = i + 1 < tokens.size() ? tokens[i + 1].han() : nullptr;
    if (next == nullptr) continue;
    // 看一看, 好不好: between two equal characters the citation tone stays.
    const Token::Han* prev = i >= 1 ? tokens[i - 1].han() : nullptr;
    if (prev != nullptr && prev->ch == next->ch) continue;
    const int tone = tone_of_next(*next, record);
    std::string_view target;
    if (h->ch == kYi) {
      if (tone >= 1 && tone <= 3) target = "yi4";  // 一天 yìtiān
      if (tone == 4) target = "yi2";               // 一个 yígè
    } else if (tone == 4) {
      target = "bu2";  // 不是 búshì
    }
    if (!target.empty()) change_if_allowed(*h, record, target);
  }
}

std::string plain_text(std::string_view text, const data::CorrectorData& record) {
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t c = utf8::decode(text, pos);
    const auto tag = is_private_use(c) ? usable_tag(record, c) : std::nullopt;
    if (tag && utf8::is_scalar(tag->base_code_point)) {
      utf8::append(plain, static_cast<char32_t>(tag->base_code_point));
    } else {
      plain.append(text.substr(start, pos - start));
    }
  }
  return plain;
}

std::string emit(const std::vector<Token>& tokens, const data::CorrectorData& record) {
  std::string out;
  out.reserve(tokens.size() * 3);
  for (const Token& token : tokens) {
    const Token::Han* h = token.han();
    if (h == nullptr) {
      out += std::get<Token::Text>(token.value).text;
      continue;
    }
    if (const auto info = record.char_entry(h->code_point);
        info && h->reading != info->default_reading()) {
      const auto glyph = info->glyph_code(h->reading);
      if (glyph && utf8::is_scalar(*glyph)) {
        utf8::append(out, *glyph);
        continue;
      }
    }
    // A tag whose base code point is no character has nothing to write: never a NUL byte.
    if (h->ch != U'\0') utf8::append(out, h->ch);
  }
  return out;
}

}  // namespace correct
