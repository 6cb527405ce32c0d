// Chinese punctuation conversion, full-width forms and the after-digits note.
#include "punct.h"

#include <algorithm>
#include <iterator>

#include "ime.h"

namespace punct {
namespace {

constexpr std::string_view kFullStop = "\u3002";
constexpr std::string_view kTwoFullStops = "\u3002\u3002";
constexpr std::string_view kEllipsis = "\u2026\u2026";

struct Fixed {
  char32_t key;
  std::string_view text;
};

// Keys whose conversion does not depend on state ("." and the quotes do). "*", "+", "-" and "="
// convert to themselves: they are still punctuation the converter inserted.
constexpr Fixed kFixed[] = {
    {U'!', "\uFF01"},
    {U'#', "\uFF03"},
    {U'$', "\uFFE5"},
    {U'%', "\uFF05"},
    {U'&', "\uFF06"},
    {U'(', "\uFF08"},
    {U')', "\uFF09"},
    {U'*', "*"},
    {U'+', "+"},
    {U',', "\uFF0C"},
    {U'-', "-"},
    {U':', "\uFF1A"},
    {U';', "\uFF1B"},
    {U'<', "\u300A"},
    {U'=', "="},
    {U'>', "\u300B"},
    {U'?', "\uFF1F"},
    {U'@', "\uFF20"},
    {U'[', "\u3010"},
    {U'\\', "\u3001"},
    {U']', "\u3011"},
    {U'^', kEllipsis},
    {U'_', "\u2014\u2014"},
    {U'`', "\uFF40"},
    {U'|', "\uFF5C"},
    {U'~', "\uFF5E"},
};

}  // namespace

std::optional<PunctOutput> PunctConverter::convert(char32_t key) {
  std::string_view text;
  if (key == U'"') {
    text = double_open ? "\u201D" : "\u201C";
    double_open = !double_open;
  } else if (key == U'\'') {
    text = single_open ? "\u2019" : "\u2018";
    single_open = !single_open;
  } else if (key == U'.') {
    // "3" committed, then ".": the user is writing a number.
    if (ime::AFTER_DIGITS.exchange(false)) return PunctOutput{".", 0};
    if (history.ends_with(kTwoFullStops)) {
      history.resize(history.size() - kTwoFullStops.size());
      history += kEllipsis;
      return PunctOutput{std::string(kEllipsis), 2};
    }
    text = kFullStop;
  } else {
    const Fixed* hit = std::find_if(std::begin(kFixed), std::end(kFixed),
                                    [key](const Fixed& f) { return f.key == key; });
    if (hit == std::end(kFixed)) return std::nullopt;
    text = hit->text;
  }
  // Any other converted key ends the number: in "1，." the "." is a sentence's full stop.
  ime::AFTER_DIGITS = false;
  history += text;
  return PunctOutput{std::string(text), 0};
}

PunctConverter& thread_converter() {
  thread_local PunctConverter converter;
  return converter;
}

std::optional<char32_t> fullwidth_of(char32_t c) {
  if (c == U' ') return U'\u3000';
  if (c >= 0x21 && c <= 0x7E) return c + 0xFEE0;
  return std::nullopt;
}

void note_commit(std::string_view committed) {
  // A UTF-8 continuation byte is never an ASCII digit, so the last byte decides.
  ime::AFTER_DIGITS = !committed.empty() && committed.back() >= '0' && committed.back() <= '9';
}

}  // namespace punct
