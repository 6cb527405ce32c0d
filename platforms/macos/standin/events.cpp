// Event construction helpers and the event monitors.
#include "events.h"

#include <algorithm>

namespace plat {

Event key_down(std::uint16_t key_code, std::string_view chars, std::uint64_t flags) {
  Event e;
  e.type = EventType::KeyDown;
  e.key_code = key_code;
  e.characters = to_utf16(chars);
  // No modifier-stripped variant is computed, so typing 'A' gives "A" in both fields.
  e.characters_ignoring_modifiers = e.characters;
  e.modifier_flags = flags;
  return e;
}

Event flags_changed(std::uint16_t key_code, std::uint64_t flags) {
  // A flags-changed event carries no characters, only the key code and the new flags.
  Event e;
  e.type = EventType::FlagsChanged;
  e.key_code = key_code;
  e.modifier_flags = flags;
  return e;
}

std::uint16_t us_key_code(char ch) {
  // Key codes by the keys' places on the board, which do not follow the alphabet.
  static constexpr struct {
    const char* chars;  // unshifted, shifted
    std::uint16_t code;
  } kKeys[] = {
      {"aA", 0},  {"sS", 1},  {"dD", 2},   {"fF", 3},  {"hH", 4},  {"gG", 5},   {"zZ", 6},
      {"xX", 7},  {"cC", 8},  {"vV", 9},   {"bB", 11}, {"qQ", 12}, {"wW", 13},  {"eE", 14},
      {"rR", 15}, {"yY", 16}, {"tT", 17},  {"1!", 18}, {"2@", 19}, {"3#", 20},  {"4$", 21},
      {"6^", 22}, {"5%", 23}, {"=+", 24},  {"9(", 25}, {"7&", 26}, {"-_", 27},  {"8*", 28},
      {"0)", 29}, {"]}", 30}, {"oO", 31},  {"uU", 32}, {"[{", 33}, {"iI", 34},  {"pP", 35},
      {"lL", 37}, {"jJ", 38}, {"'\"", 39}, {"kK", 40}, {";:", 41}, {"\\|", 42}, {",<", 43},
      {"/?", 44}, {"nN", 45}, {"mM", 46},  {".>", 47}, {"`~", 50}, {"  ", 49},
  };
  // A linear search in which the first entry holding `ch` in either position wins. The space entry
  // lists ' ' in both positions.
  for (const auto& key : kKeys)
    if (key.chars[0] == ch || key.chars[1] == ch) return key.code;
  // Anything not in the table gives 0xFFFF, including control characters and bytes above ASCII.
  return 0xFFFF;
}

Event typed_key(char ch, std::uint64_t flags) {
  static constexpr std::string_view kShifted = "ABCDEFGHIJKLMNOPQRSTUVWXYZ!@#$%^&*()_+{}|:\"<>?~";
  // The caller's flags are kept and Shift is added: '!' gives key code 18 with kShift, while 'a'
  // gives key code 0 with the flags unchanged.
  if (kShifted.find(ch) != kShifted.npos) flags |= modifier::kShift;
  return key_down(us_key_code(ch), std::string_view(&ch, 1), flags);
}

Event special_key(std::uint16_t key_code, std::uint64_t flags) {
  static constexpr struct {
    std::uint16_t code;
    char16_t ch;
  } kKeys[] = {
      {keycode::kReturn, u'\r'},      {keycode::kTab, u'\t'},        {keycode::kSpace, u' '},
      {keycode::kDelete, 0x7F},       {keycode::kEscape, 0x1B},      {keycode::kKeypadEnter, 0x03},
      {keycode::kHome, 0xF729},       {keycode::kEnd, 0xF72B},       {keycode::kLeftArrow, 0xF702},
      {keycode::kRightArrow, 0xF703}, {keycode::kDownArrow, 0xF701}, {keycode::kUpArrow, 0xF700},
  };
  std::string chars;
  // No break is used, so a later matching entry would win. A key code not in the table gets empty
  // characters.
  for (const auto& key : kKeys)
    if (key.code == key_code) chars = to_utf8(std::u16string(1, key.ch));
  return key_down(key_code, chars, flags);
}

MonitorId EventMonitors::add_global(EventMask mask, std::function<void(const Event&)> fn) {
  std::lock_guard lock(mutex_);
  monitors_.push_back(Monitor{next_id_, mask, false, std::move(fn), {}});
  // Ids start at 1 and only grow, so 0 is never issued and no id is reused within one
  // EventMonitors.
  return next_id_++;
}

MonitorId EventMonitors::add_local(EventMask mask,
                                   std::function<std::optional<Event>(const Event&)> fn) {
  std::lock_guard lock(mutex_);
  monitors_.push_back(Monitor{next_id_, mask, true, {}, std::move(fn)});
  return next_id_++;
}

void EventMonitors::remove(MonitorId id) {
  std::lock_guard lock(mutex_);
  // An unknown id is ignored.
  std::erase_if(monitors_, [&](const Monitor& m) { return m.id == id; });
}

std::size_t EventMonitors::count() const {
  std::lock_guard lock(mutex_);
  return monitors_.size();
}

// Matching monitors are copied under the lock so that callbacks run without it. A callback may
// then add or remove monitors without deadlock, and a monitor removed during delivery still
// receives the current event.
std::vector<EventMonitors::Monitor> EventMonitors::snapshot(bool local, EventType type) const {
  std::lock_guard lock(mutex_);
  std::vector<Monitor> out;
  for (const auto& m : monitors_)
    if (m.local == local && (m.mask & mask_of(type))) out.push_back(m);
  return out;
}

void EventMonitors::deliver_global(const Event& e) {
  // Monitors are called in the order they were added.
  for (const auto& m : snapshot(false, e.type)) m.global_fn(e);
}

std::optional<Event> EventMonitors::deliver_local(const Event& e) {
  std::optional<Event> current = e;
  // Monitors are selected by the original event type, even if an earlier monitor changes the type.
  for (const auto& m : snapshot(true, e.type)) {
    // Each monitor receives the previous one's result. With no matching monitors the event comes
    // back unchanged.
    current = m.local_fn(*current);
    if (!current) break;
  }
  return current;
}

}  // namespace plat
