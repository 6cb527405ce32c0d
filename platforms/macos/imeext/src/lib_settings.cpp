// The exported settings functions. Settings live in the handle's user data and are saved with
// it; the feature bits, the annotation switch and the scheme also have a live value in the
// session that the engine consults, kept in step here.
#include <cstdint>
#include <optional>
#include <utility>

#include "lib_handle.h"
#include "lib_toggles.h"
#include "mode.h"
#include "userdata.h"
#include "vorlen_ime.h"

// The header's names are the engine's values: a host may store either.
static_assert(VORLEN_IME_MODE_CHINESE == mode::kChinese &&
              VORLEN_IME_MODE_ENGLISH == mode::kEnglish &&
              VORLEN_IME_MODE_TONE_PINYIN == mode::kTonePinyin);
static_assert(VORLEN_IME_SCHEME_PINYIN == ime::kSchemePinyin &&
              VORLEN_IME_SCHEME_WUBI86 == ime::kSchemeWubi &&
              VORLEN_IME_SCHEME_MIXED == ime::kSchemeMixed);

namespace {

constexpr uint32_t kDefaultAutoHideSecs = 10;

// The setting of a handle's user data, or `fallback` when it is unset or there is no handle.
template <class T, class Field>
T stored_or(ImeHandle* handle, T fallback, Field field) {
  return lib::with_handle(handle, fallback, [&](ImeHandle& h) {
    return static_cast<T>(field(h.session.user_data.settings).value_or(fallback));
  });
}

uint8_t stored_bool_or(ImeHandle* handle, uint8_t fallback, auto field) {
  return lib::with_handle(handle, lib::to_c_bool(lib::from_c_bool(fallback)), [&](ImeHandle& h) {
    const std::optional<bool>& value = field(h.session.user_data.settings);
    return lib::to_c_bool(value ? *value : lib::from_c_bool(fallback));
  });
}

// Sets or clears one feature bit of the live session.
void set_feature(ime::Ime& session, uint32_t bit, bool on) {
  session.features = on ? (session.features | bit) : (session.features & ~bit);
}

}  // namespace

extern "C" {

uint8_t vorlen_ime_get_mode(ImeHandle* handle, uint8_t default_mode) {
  return stored_or(handle, default_mode, [](auto& s) { return s.mode; });
}

void vorlen_ime_set_mode(ImeHandle* handle, uint8_t mode) {
  lib::with_handle(handle, [&](ImeHandle& h) { h.session.user_data.settings.mode = mode; });
}

uint8_t vorlen_ime_get_full_width(ImeHandle* handle, uint8_t default_value) {
  return stored_bool_or(
      handle, default_value, [](auto& s) -> auto& { return s.full_width; });
}

void vorlen_ime_set_full_width(ImeHandle* handle, uint8_t on) {
  lib::with_handle(handle, [&](ImeHandle& h) {
    h.session.user_data.settings.full_width = lib::from_c_bool(on);
  });
}

uint8_t vorlen_ime_get_cn_punct(ImeHandle* handle, uint8_t default_value) {
  return stored_bool_or(
      handle, default_value, [](auto& s) -> auto& { return s.cn_punct; });
}

void vorlen_ime_set_cn_punct(ImeHandle* handle, uint8_t on) {
  lib::with_handle(
      handle, [&](ImeHandle& h) { h.session.user_data.settings.cn_punct = lib::from_c_bool(on); });
}

uint8_t vorlen_ime_get_correct(ImeHandle* handle, uint8_t default_value) {
  return lib::with_handle(handle, lib::to_c_bool(lib::from_c_bool(default_value)),
                          [](ImeHandle& h) { return lib::to_c_bool(h.session.correct); });
}

void vorlen_ime_set_correct(ImeHandle* handle, uint8_t on) {
  lib::with_handle(handle, [&](ImeHandle& h) {
    h.session.correct = lib::from_c_bool(on);
    h.session.user_data.settings.correct = lib::from_c_bool(on);
  });
}

void vorlen_ime_set_correct_for_session(ImeHandle* handle, uint8_t on) {
  lib::with_handle(handle, [&](ImeHandle& h) { h.session.correct = lib::from_c_bool(on); });
}

uint8_t vorlen_ime_correct_allowed(ImeHandle* handle) {
  return vorlen_ime_get_correct(handle, 0);
}

uint8_t vorlen_ime_get_scheme(ImeHandle* handle) {
  return lib::with_handle(handle, uint8_t{0}, [](ImeHandle& h) { return h.session.scheme; });
}

void vorlen_ime_set_scheme(ImeHandle* handle, uint8_t scheme) {
  lib::with_handle(handle, [&](ImeHandle& h) { h.session.set_scheme(scheme); });
}

uint8_t vorlen_ime_get_scheme_option(ImeHandle* handle, uint8_t selector, uint8_t default_value) {
  return stored_bool_or(
      handle, default_value, [&](auto& s) -> auto& {
        return selector == VORLEN_IME_OPTION_PINYIN ? s.scheme_pinyin : s.scheme_wubi;
      });
}

void vorlen_ime_set_scheme_options(ImeHandle* handle, uint8_t pinyin_allowed,
                                   uint8_t wubi_allowed) {
  lib::with_handle(handle, [&](ImeHandle& h) {
    const bool pinyin = lib::from_c_bool(pinyin_allowed);
    const bool wubi = lib::from_c_bool(wubi_allowed);
    // With both off nothing could be typed at all.
    if (!pinyin && !wubi) return;
    ime::Ime& s = h.session;
    s.user_data.settings.scheme_pinyin = pinyin;
    s.user_data.settings.scheme_wubi = wubi;
    // The mixed scheme keeps both lists whatever the options say.
    if (s.scheme == ime::kSchemePinyin && !pinyin) s.set_scheme(ime::kSchemeWubi);
    if (s.scheme == ime::kSchemeWubi && !wubi) s.set_scheme(ime::kSchemePinyin);
  });
}

uint8_t vorlen_ime_scheme_locked(ImeHandle* handle) {
  return lib::with_handle(handle, uint8_t{0}, [](ImeHandle& h) {
    const auto& s = h.session.user_data.settings;
    return lib::to_c_bool(s.scheme_pinyin == false || s.scheme_wubi == false);
  });
}

uint8_t vorlen_ime_get_feature_option(ImeHandle* handle, uint8_t selector, uint8_t default_value) {
  return stored_bool_or(
      handle, default_value, [&](auto& s) -> auto& {
        return selector == VORLEN_IME_FEATURE_SUGGEST ? s.suggest
               : selector == VORLEN_IME_FEATURE_TYPO  ? s.typo
                                                      : s.fuzzy;
      });
}

void vorlen_ime_set_feature_options(ImeHandle* handle, uint8_t suggest, uint8_t typo,
                                    uint8_t fuzzy) {
  lib::with_handle(handle, [&](ImeHandle& h) {
    ime::Ime& s = h.session;
    const bool flags[] = {lib::from_c_bool(suggest), lib::from_c_bool(typo),
                          lib::from_c_bool(fuzzy)};
    s.user_data.settings.suggest = flags[0];
    s.user_data.settings.typo = flags[1];
    s.user_data.settings.fuzzy = flags[2];
    set_feature(s, ime::kSuggest, flags[0]);
    set_feature(s, ime::kTypo, flags[1]);
    set_feature(s, ime::kFuzzy, flags[2]);
    s.refresh();
  });
}

uint32_t vorlen_ime_get_auto_hide(ImeHandle* handle) {
  return stored_or(handle, kDefaultAutoHideSecs, [](auto& s) { return s.auto_hide_secs; });
}

void vorlen_ime_set_auto_hide(ImeHandle* handle, uint32_t seconds) {
  lib::with_handle(handle,
                   [&](ImeHandle& h) { h.session.user_data.settings.auto_hide_secs = seconds; });
}

void vorlen_ime_apply_toggles(ImeHandle* handle, const char* user_json) {
  lib::with_handle(handle, [&](ImeHandle& h) {
    const auto text = lib::read_text(user_json);
    if (!text) return;
    const auto parsed = userdata::UserData::from_json(*text);
    if (!parsed) return;
    ime::Ime& s = h.session;
    // A setting changed here since the last load or successful save keeps its value: its save
    // may have failed on a held lock, and the next save is to write it.
    const userdata::Settings from = lib::untouched_toggles(parsed->settings, s.user_data.settings,
                                                           lib::saved_settings(*h.save_chain));
    lib::take_toggles(from, s.user_data.settings);
    // The values were read, not chosen here: the next merging save must not write them back
    // over what another process saved since.
    lib::note_toggles_taken(*h.save_chain, from);
    if (from.correct) s.correct = *from.correct;
    // The live list is pinyin or wubi86; "both" starts on pinyin.
    if (from.scheme && *from.scheme <= ime::kSchemeMixed) {
      s.scheme = *from.scheme == ime::kSchemeWubi ? ime::kSchemeWubi : ime::kSchemePinyin;
    }
    const std::pair<const std::optional<bool>&, uint32_t> features[] = {
        {from.suggest, ime::kSuggest}, {from.typo, ime::kTypo}, {from.fuzzy, ime::kFuzzy}};
    for (const auto& [value, bit] : features) {
      if (value) set_feature(s, bit, *value);
    }
  });
}

}  // extern "C"
