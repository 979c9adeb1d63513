// The system-wide hot key that shows the main window or sends it to the tray.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "common/result.h"
#include "desktop/app.h"
#include "desktop/hotkeys.h"

namespace brindlow::window_shortcut {

// The main-window hot key currently registered. The lock is held across a
// whole reconfiguration.
struct WindowShortcutState {
  std::mutex lock;
  std::optional<desktop::Accelerator> registered;
};

bool is_main_window_shortcut_ready(desktop::App& app, WindowShortcutState& state);
Status configure_main_window_shortcut(desktop::App& app, WindowShortcutState& state,
                                      std::optional<std::string> shortcut);

}  // namespace brindlow::window_shortcut
