/*
 * Swaps the system-wide hot key of the main window and turns its accepted presses into a toggle.
 * Configuration parses the text first, then changes the registration under the state's lock. Each
 * registration gets its own debounce record, shared with its handler. An event is debounced on the
 * thread that delivers it, and an accepted press is queued to the main thread, where the window is
 * queried and changed. The handler and the queued task hold a plain pointer to the app, so the app
 * must outlive both.
 */
#include "window_shortcut/window_shortcut.h"

#include <exception>

#include "common/log.h"
#include "window_privacy/window_privacy.h"

namespace brindlow::window_shortcut {
namespace {

constexpr std::string_view kTarget = "app_lib::window_shortcut";
constexpr const char* kPoisoned = "poisoned lock: another task failed inside";

bool same(const std::optional<desktop::Accelerator>& a,
          const std::optional<desktop::Accelerator>& b) {
  if (a.has_value() != b.has_value()) return false;
  // Past the first test both are set or both are empty, so checking a alone allows both to be
  // dereferenced.
  return !a || *a == *b;
}

Status reconfigure(desktop::App& app, WindowShortcutState& state,
                   const std::optional<desktop::Accelerator>& wanted) {
  auto& hotkeys = app.hotkeys();
  if (same(wanted, state.registered_shortcut)) return ok();

  if (!wanted) {
    if (auto s = hotkeys.unregister(*state.registered_shortcut); !s) return s;
    state.registered_shortcut.reset();
    return ok();
  }

  if (hotkeys.is_registered(*wanted)) return fail("Shortcut is already registered");
  auto debounce = std::make_shared<ShortcutDebounceState>();
  debounce->clock = state.clock;
  desktop::App* handle = &app;
  auto handler = [debounce, handle](const desktop::Accelerator& shortcut,
                                    desktop::HotKeyState event) {
    handle_main_window_shortcut(debounce, *handle, shortcut, event);
  };
  // The new key is registered before the old one is dropped, so a refused combination leaves the
  // old hot key working. If the old one cannot be removed, the new one is taken back and the
  // record stays as it was.
  if (auto s = hotkeys.register_hotkey(*wanted, std::move(handler)); !s) return s;
  if (state.registered_shortcut) {
    if (auto s = hotkeys.unregister(*state.registered_shortcut); !s) {
      (void)hotkeys.unregister(*wanted);
      return s;
    }
  }
  state.registered_shortcut = *wanted;
  return ok();
}

}  // namespace

Status configure_main_window_shortcut(desktop::App& app, WindowShortcutState& state,
                                      std::optional<std::string> shortcut) {
  std::optional<desktop::Accelerator> wanted;
  if (shortcut) {
    auto parsed = desktop::parse_accelerator(*shortcut);
    if (!parsed) return fail(parsed.error());
    wanted = std::move(*parsed);
  }
  std::lock_guard lock(state.lock);
  if (state.poisoned) return fail(kPoisoned);
  try {
    return reconfigure(app, state, wanted);
  } catch (...) {
    // Nothing here resets the flag: later configurations fail with kPoisoned and the readiness
    // check answers false.
    state.poisoned = true;
    throw;
  }
}

bool is_main_window_shortcut_ready(desktop::App& app, WindowShortcutState& state) {
  std::optional<desktop::Accelerator> registered;
  {
    std::lock_guard lock(state.lock);
    if (state.poisoned) return false;
    // Copied out so that the hot-key service is asked without the lock held.
    registered = state.registered_shortcut;
  }
  return registered && app.hotkeys().is_registered(*registered);
}

bool accept_event(ShortcutDebounceState& debounce, desktop::HotKeyState event) {
  std::lock_guard lock(debounce.lock);
  if (debounce.poisoned) return false;
  const auto now = debounce.clock();
  if (event == desktop::HotKeyState::released) {
    debounce.key_held = false;
    return false;
  }
  // A repeated press while the keys stay down.
  if (debounce.key_held) return false;
  // Set before the time check, so a press refused as too early also needs a release before the
  // next one can count.
  debounce.key_held = true;
  if (debounce.last_toggle) {
    auto since = now - *debounce.last_toggle;
    if (since < std::chrono::steady_clock::duration::zero()) {
      since = std::chrono::steady_clock::duration::zero();
    }
    // Only accepted presses move last_toggle. After one at 1000 ms, a press at 1250 ms is refused
    // (250 < 300), and a fresh press at 1300 ms is accepted, still measured from 1000.
    if (since < kToggleDebounce) return false;
  }
  debounce.last_toggle = now;
  return true;
}

void handle_main_window_shortcut(const std::shared_ptr<ShortcutDebounceState>& debounce,
                                 desktop::App& app, const desktop::Accelerator&,
                                 desktop::HotKeyState event) {
  bool toggle = false;
  try {
    toggle = accept_event(*debounce, event);
  } catch (...) {
    // Unwinding has already released the lock taken in accept_event, so it can be taken again
    // here.
    std::lock_guard lock(debounce->lock);
    debounce->poisoned = true;
  }
  if (!toggle) return;
  desktop::App* handle = &app;
  app.main_thread().run([handle] {
    try {
      if (auto s = toggle_main_window(*handle); !s) {
        log::warn(kTarget, "Failed to toggle main window: " + s.error());
      }
    } catch (const std::exception& e) {
      log::warn(kTarget, std::string("Failed to toggle main window: ") + e.what());
    } catch (...) {
      log::warn(kTarget, "Failed to toggle main window: unknown failure");
    }
  });
}

Status toggle_main_window(desktop::App& app) {
  auto window = app.get_window("main");
  if (!window) return fail("Main window not found");
  auto visible = window->is_visible();
  if (!visible) return fail(visible.error());
  auto minimized = window->is_minimized();
  if (!minimized) return fail(minimized.error());
  auto focused = window->is_focused();
  if (!focused) return fail(focused.error());

  // The user is looking at it.
  if (*visible && *focused && !*minimized) return window_privacy::send_main_window_to_tray(app);

  auto visible_now = window->is_visible();
  if (!visible_now) return fail(visible_now.error());
  if (!*visible_now) {
    // The exclusion is in place before the window appears.
    (void)window_privacy::apply_content_protection(app, *window, "window_shortcut");
    if (auto s = window->show(); !s) return s;
  }
  return window_privacy::restore_main_window(app, "window_shortcut");
}

}  // namespace brindlow::window_shortcut
