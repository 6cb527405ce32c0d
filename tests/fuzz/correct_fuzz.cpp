// Any byte string through the corrector: no crash, always well-formed UTF-8 out, no NUL the
// input did not hold, text unchanged with annotation off, and tags read back as written.
// The first byte picks the flags (bit 0 automatic readings, bit 1 tags read), the rest is text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "correct.h"
#include "utf8.h"

namespace {

const data::CorrectorData& dictionary() {
  static const data::CorrectorData record = [] {
    data::CorrectorData r;
    auto add = [&r](char32_t ch, const char* reading, const char* other, std::uint32_t glyph) {
      data::CharInfo& info = r.char_info[ch];
      info.default_reading = reading;
      info.index_readings = {reading};
      if (other != nullptr) {
        info.index_readings.push_back(other);
        info.glyph_codes[other] = glyph;
        r.pua_tags[glyph] = {other, glyph, static_cast<std::uint32_t>(ch)};
      }
      info.choice_readings = info.index_readings;
      info.ch = ch;
      info.code_point = ch;
    };
    add(U'一', "yi1", "yi2", 0xE001);
    r.char_info[U'一'].glyph_codes["yi4"] = 0xE002;
    r.pua_tags[0xE002] = {"yi4", 0xE002, U'一'};
    add(U'不', "bu4", "bu2", 0xE003);
    add(U'行', "xi2ng", "ha2ng", 0xE004);
    add(U'个', "ge4", nullptr, 0);
    add(U'十', "shi2", nullptr, 0);
    add(U'银', "yi2n", nullptr, 0);
    r.phrase_readings = {{"银行", {"yi2n", "ha2ng"}}, {"一行", {"yi1", "ha2ng"}}};
    return r;
  }();
  return record;
}

std::string annotate(std::string_view text, bool automatic, bool read_tags) {
  std::vector<correct::Token> tokens = correct::parse(text, dictionary(), read_tags);
  correct::resolve(tokens, dictionary(), automatic, {});
  if (automatic) correct::apply_sandhi(tokens, dictionary());
  return correct::emit(tokens, dictionary());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool automatic = (data[0] & 1) != 0;
  const bool read_tags = (data[0] & 2) != 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  const std::string out = annotate(text, automatic, read_tags);
  if (!utf8::is_valid(out)) __builtin_trap();
  if (out.find('\0') != std::string::npos && text.find('\0') == std::string_view::npos) {
    __builtin_trap();
  }
  if (!automatic && !read_tags && out != utf8::sanitize(text)) __builtin_trap();
  if (!automatic && read_tags && annotate(out, false, true) != out) __builtin_trap();
  return 0;
}
