// Placeholder bodies until the main-window hot key is built.
#include "common/not_available.h"
#include "window_shortcut/window_shortcut.h"

namespace brindlow::window_shortcut {

bool is_main_window_shortcut_ready(desktop::App&, WindowShortcutState&) { return false; }
Status configure_main_window_shortcut(desktop::App&, WindowShortcutState&,
                                      std::optional<std::string>) {
  return not_available("configure_main_window_shortcut");
}

}  // namespace brindlow::window_shortcut
