// The application the window-privacy, window-control, tray and hot-key tests
// run: the fake desktop backend with the program's own setup hook, command
// table, global-shortcut facility and managed state, the fake OS and display
// affinity reset, and the log records captured.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/log.h"
#include "desktop/facilities.h"
#include "lib/commands.h"
#include "lib/run.h"
#include "platform/fake/fake_display_affinity.h"
#include "platform/fake/fake_os.h"
#include "support/fake_host.h"
#include "support/log_capture.h"
#include "window_privacy/window_privacy.h"
#include "window_shortcut/window_shortcut.h"

namespace brindlow::testing {

inline const std::vector<std::string>& window_commands() {
  static const std::vector<std::string> names = {
      "set_window_content_protected", "get_window_content_protection_status",
      "set_window_ignore_cursor_events", "set_window_always_on_top",
      "get_window_is_always_on_top", "set_window_skip_taskbar", "move_window_by",
      "open_external_url", "set_tray_visible", "set_dock_icon_visible",
      "configure_main_window_shortcut", "is_main_window_shortcut_ready",
      "global_shortcut.register", "global_shortcut.unregister", "global_shortcut.is_registered"};
  return names;
}

struct WindowHarness {
  FakeHost host;
  std::shared_ptr<window_privacy::WindowPrivacyState> privacy =
      std::make_shared<window_privacy::WindowPrivacyState>();
  std::shared_ptr<window_shortcut::WindowShortcutState> shortcut =
      std::make_shared<window_shortcut::WindowShortcutState>();
  bool with_setup_hook = true;
  LogCapture logs;

  WindowHarness() {
    platform::fake::fake_os().reset();
    platform::fake::fake_display_affinity().reset();
  }

  platform::fake::FakeOs& os() { return platform::fake::fake_os(); }
  platform::fake::FakeDisplayAffinity& affinity() {
    return platform::fake::fake_display_affinity();
  }
  desktop::fake::FakeBackend& backend() { return host.backend(); }

  // Runs the application; body runs on the main thread once setup is done
  // (the setup hook runs after "ready", so body is posted behind it). Returns
  // the exit code.
  int run(const std::function<void(desktop::App&, desktop::fake::FakeWindow&)>& body,
          desktop::Context context = test_context(window_commands())) {
    const std::string first_label = context.windows.empty() ? "main" : context.windows[0].label;
    desktop::Builder builder(host.take_backend());
    builder.facility(std::make_unique<desktop::GlobalShortcutFacility>())
        .manage(privacy)
        .manage(shortcut)
        .commands(lib::dispatch_command);
    if (with_setup_hook) builder.setup(lib::setup_app);
    auto app = builder.build(std::move(context));
    EXPECT_TRUE(app.has_value()) << (app ? "" : app.error());
    if (!app) return -1;
    return (*app)->run([&](desktop::App& a, desktop::RunEvent e) {
      if (e != desktop::RunEvent::ready) return;
      a.main_thread().post([&] {
        auto window = backend().window(first_label);
        EXPECT_NE(window, nullptr);
        if (window) body(a, *window);
        a.exit(0);
      });
    });
  }

  // Events "window-content-protection-status-changed" delivered so far.
  std::vector<std::string> status_events() {
    std::vector<std::string> out;
    if (auto w = host.main_window()) {
      for (const auto& e : w->events()) {
        if (e.event == window_privacy::kStatusChangedEvent) out.push_back(e.payload);
      }
    }
    return out;
  }
};

// Whether the privacy state says the window is hidden in the tray.
inline bool hidden_in_tray(WindowHarness& h) {
  std::lock_guard lock(h.privacy->lock);
  return h.privacy->hidden_in_tray;
}

}  // namespace brindlow::testing
