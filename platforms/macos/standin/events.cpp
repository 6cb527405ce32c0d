// Event construction helpers and the event monitors.
#include "events.h"

#include <algorithm>

namespace plat {

Event key_down(std::uint16_t key_code, std::string_view chars, std::uint64_t flags) {
  Event e;
  e.type = EventType::KeyDown;
  e.key_code = key_code;
  e.characters = to_utf16(chars);
  e.characters_ignoring_modifiers = e.characters;
  e.modifier_flags = flags;
  return e;
}

Event flags_changed(std::uint16_t key_code, std::uint64_t flags) {
  Event e;
  e.type = EventType::FlagsChanged;
  e.key_code = key_code;
  e.modifier_flags = flags;
  return e;
}

MonitorId EventMonitors::add_global(EventMask mask, std::function<void(const Event&)> fn) {
  std::lock_guard lock(mutex_);
  monitors_.push_back(Monitor{next_id_, mask, false, std::move(fn), {}});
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
  std::erase_if(monitors_, [&](const Monitor& m) { return m.id == id; });
}

std::size_t EventMonitors::count() const {
  std::lock_guard lock(mutex_);
  return monitors_.size();
}

std::vector<EventMonitors::Monitor> EventMonitors::snapshot(bool local, EventType type) const {
  std::lock_guard lock(mutex_);
  std::vector<Monitor> out;
  for (const auto& m : monitors_)
    if (m.local == local && (m.mask & mask_of(type))) out.push_back(m);
  return out;
}

void EventMonitors::deliver_global(const Event& e) {
  for (const auto& m : snapshot(false, e.type)) m.global_fn(e);
}

std::optional<Event> EventMonitors::deliver_local(const Event& e) {
  std::optional<Event> current = e;
  for (const auto& m : snapshot(true, e.type)) {
    current = m.local_fn(*current);
    if (!current) break;
  }
  return current;
}

}  // namespace plat
