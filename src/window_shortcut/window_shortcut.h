// The system-wide hot key that shows the main window or sends it to the tray.
// The page only chooses the combination; pressing it is handled here, so it
// works while the window sits in the tray with its taskbar button and tray
// icon hidden.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/result.h"
#include "desktop/app.h"
#include "desktop/hotkeys.h"

namespace brindlow::window_shortcut {

using Clock = std::function<std::chrono::steady_clock::time_point()>;

// The main-window hot key currently registered. The lock is held across a
// whole reconfiguration, calls into the hot-key service included. A
// reconfiguration that failed abnormally marks the state poisoned.
struct WindowShortcutState {
  std::mutex lock;
  bool poisoned = false;
  std::optional<desktop::Accelerator> registered_shortcut;
  // The monotonic clock the press debounce reads (tests replace it).
  Clock clock = [] { return std::chrono::steady_clock::now(); };
};

// Per registration: presses within this time of the last accepted one are
// ignored.
inline constexpr std::chrono::milliseconds kToggleDebounce{300};

// Created fresh for every registration and owned by its handler.
struct ShortcutDebounceState {
  std::mutex lock;
  bool poisoned = false;
  std::optional<std::chrono::steady_clock::time_point> last_toggle;
  bool key_held = false;  // a press was seen and its release not yet
  Clock clock = [] { return std::chrono::steady_clock::now(); };
};

bool is_main_window_shortcut_ready(desktop::App& app, WindowShortcutState& state);
Status configure_main_window_shortcut(desktop::App& app, WindowShortcutState& state,
                                      std::optional<std::string> shortcut);

// The debounce alone: records the event and says whether it toggles.
bool accept_event(ShortcutDebounceState& debounce, desktop::HotKeyState event);
// The handler given to the hot-key service (any thread): debounces and hands
// the toggle to the main thread.
void handle_main_window_shortcut(const std::shared_ptr<ShortcutDebounceState>& debounce,
                                 desktop::App& app, const desktop::Accelerator& shortcut,
                                 desktop::HotKeyState event);
// Sends the main window to the tray when the user is looking at it, else
// brings it to the front (showing it first when it is not visible). Main thread.
Status toggle_main_window(desktop::App& app);

}  // namespace brindlow::window_shortcut
