// The reading menus: menu entries from the character index, re-annotation that drops what the
// text carried before, and the session's two menu operations over its dictionary record. Tags
// are read back first, so that 银 followed by the glyph of 行 read háng is corrected as the two
// characters 银行, not as 银 and an unknown symbol.
#include "menu.h"

#include <algorithm>

#include "ime.h"
#include "pinyin_tone.h"
#include "utf8.h"

namespace menu {
namespace {

// Parse with tags read, forget every earlier reading, then choices, phrases, sandhi, emit. The
// menus always run the automatic steps: the user asked for a correction, so the annotation
// switch of the session does not apply.
std::string reannotate(std::string_view text, const correct::ChoiceMap& choices,
                       const data::CorrectorData& record) {
  std::vector<correct::Token> tokens = correct::parse(text, record, true);
  reset_to_defaults(tokens, record);
  correct::resolve(tokens, record, true, choices);
  correct::apply_sandhi(tokens, record);
  return correct::emit(tokens, record);
}

}  // namespace

std::vector<ReadingChoice> char_readings(std::uint32_t code_point,
                                         const data::CorrectorData& record) {
  std::vector<ReadingChoice> choices;
  const auto info = record.char_entry(code_point);
  if (!info) return choices;
  const std::string itself = utf8::encode(info->ch());
  for (const std::string_view reading : info->readings()) {
    const bool listed = std::any_of(choices.begin(), choices.end(),
                                    [&](const ReadingChoice& c) { return c.reading == reading; });
    if (listed) continue;
    ReadingChoice choice{std::string(reading), pinyin::pretty(reading), itself,
                         reading == info->default_reading()};
    if (!choice.is_default) {
      const auto glyph = info->glyph_code(reading);
      if (glyph && utf8::is_scalar(*glyph)) choice.glyph = utf8::encode(*glyph);
    }
    choices.push_back(std::move(choice));
  }
  return choices;
}

void reset_to_defaults(std::vector<correct::Token>& tokens, const data::CorrectorData& record) {
  if (!record.has_chars()) return;
  for (correct::Token& token : tokens) {
    correct::Token::Han* h = token.han();
    if (h == nullptr) continue;
    const auto found = record.char_entry(h->code_point);
    if (!found) continue;
    h->reading = found->default_reading();
    h->locked = false;
    h->source = correct::ReadingSource::Default;
  }
}

std::string correct_with_choice(std::string_view text, std::uint32_t code_point, std::size_t nth,
                                std::string_view reading, const data::CorrectorData& record) {
  const correct::ChoiceMap choices{{correct::choice_key(code_point, nth), std::string(reading)}};
  return reannotate(text, choices, record);
}

std::string multi_auto_correct(std::string_view text, const data::CorrectorData& record) {
  return reannotate(text, {}, record);
}

}  // namespace menu

namespace ime {

std::optional<std::string> Ime::menu_fix(std::string_view text, std::uint32_t code_point,
                                         std::size_t nth, std::string_view reading) const {
  return menu::correct_with_choice(text, code_point, nth, reading, *corrector_data);
}

std::optional<std::string> Ime::menu_auto_correct(std::string_view text) const {
  return menu::multi_auto_correct(text, *corrector_data);
}

}  // namespace ime
