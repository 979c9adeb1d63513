// Window control commands: move, keep on top, click-through, taskbar, tray
// visibility and opening external addresses.
#pragma once

#include <cstdint>
#include <string>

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

}  // namespace brindlow::window_controls
