// Window control commands: move, keep on top, click-through, taskbar, tray
// visibility and opening external addresses. Each acts on the calling window
// on the main thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"
#include "desktop/app.h"

namespace brindlow::window_controls {

Status set_window_ignore_cursor_events(desktop::App& app, desktop::Window& window, bool enabled);
Status set_window_always_on_top(desktop::Window& window, bool enabled);
Result<bool> get_window_is_always_on_top(desktop::Window& window);
Status set_window_skip_taskbar(desktop::App& app, desktop::Window& window, bool enabled);
Status move_window_by(desktop::Window& window, std::int32_t dx, std::int32_t dy);
Status open_external_url(desktop::App& app, const std::string& url);
Status set_tray_visible(desktop::App& app, bool visible);

// The rejection of open_external_url.
inline constexpr const char* kExternalUrlRejected =
    "Only the service's sign-in links can be opened in the browser";

// The host of the service's API origin (the build setting BRINDLOW_API_BASE_URL),
// lower case.
std::string api_host();
// Checks a URL against the allow-list of open_external_url for the given API
// host: "https://" + host + "/auth/google/open", optionally followed by a query.
Status check_external_url(std::string_view url, std::string_view allowed_host);

// a + b in 64 bits, saturated to the signed 32-bit range.
std::int32_t saturating_add(std::int32_t a, std::int32_t b);

}  // namespace brindlow::window_controls
