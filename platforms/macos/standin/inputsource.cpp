// Selecting a keyboard input source posts the change notice.
#include "inputsource.h"

#include "notifications.h"

namespace plat {

void TextInputSources::select(std::optional<InputSource> source, NotificationCenter& distributed) {
  current = std::move(source);
  distributed.post(kSelectedKeyboardInputSourceChanged);
}

}  // namespace plat
