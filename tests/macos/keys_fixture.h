// An active session fed keys the way the system delivers them: the controller first, the
// client's default action when the controller leaves the key.
#pragma once

#include <string>
#include <string_view>

#include "compose_fixture.h"
#include "platform.h"
#include "vorlen_ime.h"

namespace keys_fixture {

// 行 reads xíng, háng (glyph U+E004); 好 hǎo; three characters read shi4 for learning; one
// character beyond the BMP.
inline constexpr const char* kIndex =
    R"({"chars":[{"c":20320,"d":"ni3","o":[]},{"c":22909,"d":"ha3o","o":[]},)"
    R"({"c":34892,"d":"xi2ng","o":[["ha2ng",57348]]},{"c":38134,"d":"yi2n","o":[]},)"
    R"({"c":20204,"d":"me2n","o":[]},{"c":26159,"d":"shi4","o":[]},)"
    R"({"c":20107,"d":"shi4","o":[]},{"c":24066,"d":"shi4","o":[]},)"
    R"({"c":131072,"d":"qi1","o":[]}]})";
inline constexpr const char* kPhrases =
    R"({"你好":["ni3","ha3o"],"银行":["yi2n","ha2ng"],"你们":["ni3","me2n"]})";
inline constexpr const char* kBigrams =
    R"({"你":["好","们","行","银"],"们":["好","你"],"好":["你","们"]})";

class Typing : public compose_fixture::Composing {
 protected:
  void SetUp() override {
    Composing::SetUp();
    // The Shift-tap cycle is the process's: each case starts from its first tap.
    vorlen_ime_shift_reset();
    handle_fixture::write_file(data.dir / "phrases.json", kPhrases);
    handle_fixture::write_file(data.dir / "bigrams.json", kBigrams);
    startSession(kIndex);
  }
  // One key: `code` with `chars` and `flags`; whether the controller took it.
  bool press(std::uint16_t code, std::string_view chars, std::uint64_t flags = 0) {
    return plat::deliver_key(*server, client, plat::key_down(code, chars, flags));
  }
  // A named key (Return, Delete, an arrow...) with the characters the system gives it.
  bool press(std::uint16_t code) {
    return plat::deliver_key(*server, client, plat::special_key(code));
  }
  // Types each character of `text` on a US keyboard.
  void typeKeys(std::string_view text) {
    for (char ch : text) plat::deliver_key(*server, client, plat::typed_key(ch));
  }
  void flags(std::uint64_t modifiers, std::uint16_t code = plat::keycode::kShift) {
    plat::deliver_key(*server, client, plat::flags_changed(code, modifiers));
  }
  // Shift pressed alone and released after `held` seconds.
  void shiftTap(double held = 0.2) {
    flags(plat::modifier::kShift);
    p->main.advance(held);
    flags(0);
  }
  // A panel button pressed, as its key reports it.
  void button(const std::string& key) { panel().onButton()(key); }
  std::string text() const { return client->text_utf8(); }
};

}  // namespace keys_fixture
