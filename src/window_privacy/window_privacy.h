// Keeping the main window out of screen capture, and the window-privacy state
// shared by the taskbar, click-through and tray routines.
//
// Every routine here runs on the main thread. The lock of WindowPrivacyState
// is taken for one read or one write of a field at a time and never held
// across a system call, a window operation or the sending of an event.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "common/result.h"
#include "desktop/app.h"
#include "platform/os.h"

namespace brindlow::window_privacy {

// The outcome of one application of content protection, as the page sees it.
// desired is false after every failure, so it is never true while effective
// is false.
struct ContentProtectionStatus {
  bool desired = true;
  bool effective = false;
  bool supported = true;
  std::optional<std::string> reason;  // null, or one of the reasons below
  bool operator==(const ContentProtectionStatus&) const = default;
};

inline constexpr const char* kReasonUnsupportedWindowsVersion = "unsupported_windows_version";
inline constexpr const char* kReasonVerificationFailed = "verification_failed";
inline constexpr const char* kReasonApplyFailed = "apply_failed";

inline constexpr const char* kStatusChangedEvent = "window-content-protection-status-changed";

// The last Windows build without capture exclusion.
inline constexpr std::uint32_t kLastUnsupportedBuild = 19040;

// The host's window-privacy record, managed state of the application. The
// initial last_status (desired without effective) is one no application can
// produce, so the first computed status is always sent.
struct WindowPrivacyState {
  std::mutex lock;
  ContentProtectionStatus last_status;  // the last status sent to the page
  bool desired_protection = true;       // the user's wish for protection
  bool preferred_skip_taskbar = false;  // the user's hide-from-taskbar preference
  bool click_through = false;
  bool hidden_in_tray = false;  // the main window was sent to the tray
};

// The managed WindowPrivacyState; a missing registration is a programming
// error and throws std::logic_error.
WindowPrivacyState& privacy_state(desktop::App& app);

// ---- the stored flags, for the window controls (each one locked read or write)

bool protection_wanted(desktop::App& app);
// Sets the user's wish for protection without applying it.
void set_protection_wanted(desktop::App& app, bool wanted);
bool click_through(desktop::App& app);
// Records that the window now lets clicks through (or no longer does).
void set_click_through(desktop::App& app, bool enabled);
// Records the user's hide-from-taskbar preference.
void set_preferred_skip_taskbar(desktop::App& app, bool enabled);

// ---- commands

// Sets the wish and applies it (tag "frontend_set"); never fails.
ContentProtectionStatus set_window_content_protected(desktop::App& app, desktop::Window& window,
                                                     bool enabled);
// Verifies the window against the wish (tag "frontend_get"); never fails and
// never sets the exclusion.
ContentProtectionStatus get_window_content_protection_status(desktop::App& app,
                                                             desktop::Window& window);

// ---- module operations

// Applies the stored wish to the window, checks that it holds, stores the
// outcome's desired as the wish and sends the status event when it changed.
ContentProtectionStatus apply_content_protection(desktop::App& app, desktop::Window& window,
                                                 const std::string& source);
// As apply, but only reads the affinity; removes the exclusion when it is
// wanted but not in force.
ContentProtectionStatus verify_content_protection(desktop::App& app, desktop::Window& window,
                                                  const std::string& source);
// Sets WDA_NONE and reports {false, read-back is the exclusion, true, reason}.
ContentProtectionStatus clear_content_protection(desktop::Window& window,
                                                 const std::string& reason);

Result<std::uint32_t> read_display_affinity(desktop::Window& window);
Status write_display_affinity(desktop::Window& window, std::uint32_t value);
// The system's version, for the build check.
Result<platform::OsVersion> query_windows_build();

void log_protection_diagnostics(desktop::Window& window, WindowPrivacyState& state,
                                const std::string& source);
// Sends the status when it differs from the last one sent; returns it.
ContentProtectionStatus emit_protection_status(desktop::App& app, WindowPrivacyState& state,
                                               const ContentProtectionStatus& status,
                                               const std::string& source);

// Applies protection to window "main" at start-up (tag "startup"); does
// nothing without that window.
void apply_protection_at_startup(desktop::App& app);

// Removes the taskbar button, re-applies protection and minimises window
// "main" (the close-to-tray path and the hot key).
Status send_main_window_to_tray(desktop::App& app);
// Brings window "main" back from the tray or a minimised state: the taskbar
// button per the user's preference, unminimised, protection re-applied with
// the given tag, focused. Never shows a hidden window.
Status restore_main_window(desktop::App& app, const std::string& source);

// The JSON object the page receives: {desired, effective, supported, reason}.
std::string status_json(const ContentProtectionStatus& status);

}  // namespace brindlow::window_privacy
