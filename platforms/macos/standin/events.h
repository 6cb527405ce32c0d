// Input events as the front end sees them: key down with key code, characters and modifier
// flags, flags changed, mouse events; and the global and local event monitors.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation.h"

namespace plat {

// Event types carry the platform's numbers, so the masks the front end quotes
// (flags changed 1 << 12; mouse activity 0x240004A) select the same events here.
enum class EventType : std::uint8_t {
  LeftMouseDown = 1,
  LeftMouseUp = 2,
  RightMouseDown = 3,
  RightMouseUp = 4,
  LeftMouseDragged = 6,
  KeyDown = 10,
  KeyUp = 11,
  FlagsChanged = 12,
  ScrollWheel = 22,
  OtherMouseDown = 25,
};

using EventMask = std::uint64_t;
constexpr EventMask mask_of(EventType t) {
  return EventMask{1} << static_cast<unsigned>(t);
}

// Modifier flag bits, device-independent part.
namespace modifier {
inline constexpr std::uint64_t kCapsLock = 1u << 16;
inline constexpr std::uint64_t kShift = 1u << 17;
inline constexpr std::uint64_t kControl = 1u << 18;
inline constexpr std::uint64_t kOption = 1u << 19;
inline constexpr std::uint64_t kCommand = 1u << 20;
inline constexpr std::uint64_t kFunction = 1u << 23;
}  // namespace modifier

// Hardware key codes of the keys the front end treats specially.
namespace keycode {
inline constexpr std::uint16_t kReturn = 36;
inline constexpr std::uint16_t kTab = 48;
inline constexpr std::uint16_t kSpace = 49;
inline constexpr std::uint16_t kDelete = 51;
inline constexpr std::uint16_t kEscape = 53;
inline constexpr std::uint16_t kShift = 56;
inline constexpr std::uint16_t kRightShift = 60;
inline constexpr std::uint16_t kKeypadEnter = 76;
inline constexpr std::uint16_t kHome = 115;
inline constexpr std::uint16_t kEnd = 119;
inline constexpr std::uint16_t kLeftArrow = 123;
inline constexpr std::uint16_t kRightArrow = 124;
inline constexpr std::uint16_t kDownArrow = 125;
inline constexpr std::uint16_t kUpArrow = 126;
}  // namespace keycode

struct Event {
  EventType type = EventType::KeyDown;
  std::uint16_t key_code = 0;
  std::u16string characters;
  std::u16string characters_ignoring_modifiers;
  std::uint64_t modifier_flags = 0;
  Point location;  // mouse events, screen coordinates
};

// A key-down event for `chars` typed on `key_code` with `flags`.
Event key_down(std::uint16_t key_code, std::string_view chars, std::uint64_t flags = 0);
Event flags_changed(std::uint16_t key_code, std::uint64_t flags);
// The key code of the key that types the printable ASCII `ch` on a US keyboard (Shift for
// upper case and the upper symbols is up to the caller); 0xFFFF for any other character.
std::uint16_t us_key_code(char ch);
// A key-down event for the printable ASCII `ch` as a US keyboard types it, Shift included.
Event typed_key(char ch, std::uint64_t flags = 0);
// A key-down event for one of the keys in `keycode`, with the characters the system gives it
// (Return "\r", Delete DEL, the arrows, Home and End their function-key characters).
Event special_key(std::uint16_t key_code, std::uint64_t flags = 0);

using MonitorId = std::uint64_t;

// Global monitors see events sent to other applications (and cannot change them); local
// monitors see this process's events first and may swallow them by returning nothing.
struct EventMonitors {
  MonitorId add_global(EventMask mask, std::function<void(const Event&)> fn);
  MonitorId add_local(EventMask mask, std::function<std::optional<Event>(const Event&)> fn);
  void remove(MonitorId id);

  void deliver_global(const Event& e);
  // The event after every matching local monitor, or nothing when one swallowed it.
  std::optional<Event> deliver_local(const Event& e);
  std::size_t count() const;

 private:
  struct Monitor {
    MonitorId id = 0;
    EventMask mask = 0;
    bool local = false;
    std::function<void(const Event&)> global_fn;
    std::function<std::optional<Event>(const Event&)> local_fn;
  };
  std::vector<Monitor> snapshot(bool local, EventType type) const;
  mutable std::mutex mutex_;
  std::vector<Monitor> monitors_;
  MonitorId next_id_ = 1;
};

}  // namespace plat
