// Keeping the main window out of screen capture, and the window-privacy state
// shared by the taskbar, click-through and tray routines.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "common/result.h"
#include "desktop/app.h"

namespace brindlow::window_privacy {

struct ContentProtectionStatus {
  bool desired = true;
  bool effective = false;
  bool supported = true;
  std::optional<std::string> reason;
  bool operator==(const ContentProtectionStatus&) const = default;
};

// The host's window-privacy record. Every flag is read or written under its
// own short acquisition of the lock.
struct WindowPrivacyState {
  std::mutex lock;
  ContentProtectionStatus last_status;  // last status sent to the page
  bool protection_wanted = true;
  bool skip_taskbar_preference = false;
  bool click_through = false;
  bool sent_to_tray = false;
};

ContentProtectionStatus set_window_content_protected(desktop::App& app, desktop::Window& window,
                                                     bool enabled);
ContentProtectionStatus get_window_content_protection_status(desktop::App& app,
                                                             desktop::Window& window);
// Applies protection to window "main" at start-up (source tag "startup").
void apply_protection_at_startup(desktop::App& app);
// Brings window "main" back from the tray or a minimised state and focuses it.
Status restore_main_window(desktop::App& app, const std::string& source);

}  // namespace brindlow::window_privacy
