// Commit and annotation previews: the text a candidate, the typed letters or a planned sentence
// puts into the client, with every character read other than by default written as its glyph
// tag when annotation is on; the partial commit that keeps the letters a pick did not use.
#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "correct.h"
#include "ime.h"
#include "text.h"
#include "utf8.h"

namespace ime {

namespace {

// What the corrector writes for a private-use character that is no tag or for ill-formed bytes.
constexpr char32_t kReplacement = 0xFFFD;
constexpr std::string_view kReplacementBytes = "\xEF\xBF\xBD";

// Whether the corrector's steps would give `text` back as it is: no glyph tag or ill-formed byte
// in it, and no character that any reading draws with a glyph (你好). Most candidate rows are
// such texts, and every keystroke shows all of them.
bool nothing_to_annotate(std::string_view text, const data::CorrectorData& record) {
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t c = utf8::decode(text, pos);
    if (correct::is_private_use(c)) return false;
    if (c == kReplacement && text.substr(start, pos - start) != kReplacementBytes) return false;
    const auto info = record.char_entry(static_cast<std::uint32_t>(c));
    if (info && info->has_glyph_codes()) return false;
  }
  return true;
}

// The corrector's four steps over `text`. The typed-reading override is asked only when the
// text is one Han token: "行" picked from "hang" is read háng, "银行" keeps its phrase reading.
// `typed_reading` gives that token's reading from the composition, or none.
template <class TypedReading>
std::string annotate(const Ime& s, std::string_view text, TypedReading typed_reading) {
  const data::CorrectorData& record = *s.corrector_data;
  if (nothing_to_annotate(text, record)) return std::string(text);
  std::vector<correct::Token> tokens = correct::parse(text, record, true);
  correct::ChoiceMap choices;
  if (s.correct && tokens.size() == 1) {
    if (const correct::Token::Han* han = tokens.front().han()) {
      if (auto reading = typed_reading(*han)) {
        choices.emplace(correct::choice_key(han->code_point, han->occurrence), std::move(*reading));
      }
    }
  }
  correct::resolve(tokens, record, s.correct, choices);
  if (s.correct) correct::apply_sandhi(tokens, record);
  return correct::emit(tokens, record);
}

std::string annotate_as_is(const Ime& s, std::string_view text) {
  return annotate(s, text, [](const correct::Token::Han&) { return std::optional<std::string>(); });
}

bool ends_with_digit(std::string_view text) {
  return !text.empty() && text.back() >= '0' && text.back() <= '9';
}

// The candidate a commit of index i takes: none for a negative index or an empty list, the
// first for an index past the end (a stale index from the host still commits a word).
const Candidate* picked(const std::vector<Candidate>& candidates, std::int32_t i) {
  if (i < 0 || candidates.empty()) return nullptr;
  const auto at = static_cast<std::size_t>(i);
  return &candidates[at < candidates.size() ? at : 0];
}

}  // namespace

std::optional<std::string> Ime::match_typed_reading(char32_t ch, std::size_t consumed) const {
  std::string_view typed = composer.text;
  if (typed.empty()) return std::nullopt;
  const auto info = corrector_data->char_entry(static_cast<std::uint32_t>(ch));
  if (!info) return std::nullopt;
  // 行 picked for the "hang" of "hangxi" (caret after g) is compared with "hang" alone.
  if (consumed > 0 && consumed < typed.size()) typed = typed.substr(0, consumed);
  for (const std::string_view reading : info->readings()) {
    if (pinyin::toneless(reading) == typed) return std::string(reading);
  }
  return std::nullopt;
}

std::string Ime::row_preview(std::size_t i) const {
  if (i >= candidates.size()) std::abort();
  const Candidate& candidate = candidates[i];
  // Only a pinyin word was spelled by the letters typed: an abbreviation "h" or a wubi86 code
  // says nothing about the reading.
  if (candidate.source != "py") return annotate_as_is(*this, candidate.text);
  return annotate(*this, candidate.text, [&](const correct::Token::Han& han) {
    return match_typed_reading(han.ch, candidate.consumed);
  });
}

std::string Ime::commit_preview(std::int32_t i) const {
  const Candidate* candidate = picked(candidates, i);
  if (candidate == nullptr) return annotate_as_is(*this, composer.text);
  return row_preview(static_cast<std::size_t>(candidate - candidates.data()));
}

std::string Ime::annotate_preview(std::string_view text) const {
  return annotate(*this, text,
                  [&](const correct::Token::Han& han) { return match_typed_reading(han.ch); });
}

std::string Ime::commit_picked(std::int32_t i) {
  const std::string typed = composer.text;
  std::string output = commit_preview(i);
  // Copied before a rebuild below replaces the list.
  std::optional<Candidate> chosen;
  if (const Candidate* candidate = picked(candidates, i)) chosen = *candidate;
  const std::size_t consumed = chosen ? chosen->consumed : 0;
  if (consumed > 0 && consumed < typed.size() && utf8::is_boundary(typed, consumed)) {
    const std::size_t caret = composer.caret;
    composer.text.erase(0, consumed);
    composer.caret = caret < consumed ? 0 : std::min(composer.text.size(), caret - consumed);
    update_candidates();
  } else {
    reset();
  }
  AFTER_DIGITS = ends_with_digit(output);
  // The word as the dictionary writes it, not its glyph tags: 行 read háng is learned as 行,
  // so that the order list and the learned word match the next candidate 行.
  if (chosen && chosen->learnable) learn(typed, chosen->text);
  return output;
}

std::string Ime::commit_text(std::string_view text) {
  std::string output = annotate_as_is(*this, text);
  AFTER_DIGITS = ends_with_digit(output);
  reset();
  return output;
}

std::optional<std::string> Ime::whole_sentence(std::string typed) {
  if ((features & kSentence) == 0 || typed.empty() || !text::is_ascii(typed)) {
    return std::nullopt;
  }
  auto plan = plan_lattice(typed);
  if (!plan) {
    unsigned budget = kPlanBudget;
    plan = plan_run(typed, (features & kAbbrev) != 0, 0, budget);
  }
  if (!plan) return std::nullopt;
  std::string sentence;
  for (const RunPiece& piece : *plan) {
    sentence += piece.syllable ? piece.text : commit_text(piece.text);
  }
  return sentence;
}

}  // namespace ime
