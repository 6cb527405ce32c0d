// Text input sources (the current keyboard source and the notice that it changed) and
// secure event input.
#pragma once

#include <optional>
#include <string>

namespace plat {

struct NotificationCenter;

struct InputSource {
  std::optional<std::string> id;  // a source may have no identifier
};

struct TextInputSources {
  std::optional<InputSource> current;  // none: no current keyboard source
  bool secure_event_input = false;

  // Makes `source` current and posts the change notice on `distributed`.
  void select(std::optional<InputSource> source, NotificationCenter& distributed);
};

}  // namespace plat
