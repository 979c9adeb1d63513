// Placeholder bodies until the window control commands are built.
#include "common/not_available.h"
#include "window_controls/window_controls.h"

namespace brindlow::window_controls {

// These bodies share their signatures with window_controls.cpp, so a program links one of the two
// files; linking both would define the commands twice. No window is touched here.
Status set_window_ignore_cursor_events(desktop::App&, desktop::Window&, bool) {
  return not_available("set_window_ignore_cursor_events");
}
Status set_window_always_on_top(desktop::Window&, bool) {
  return not_available("set_window_always_on_top");
}
// Passes on the outcome of not_available instead of a plain false, which a caller would read as
// "not on top".
Result<bool> get_window_is_always_on_top(desktop::Window&) {
  return not_available("get_window_is_always_on_top");
}
Status set_window_skip_taskbar(desktop::App&, desktop::Window&, bool) {
  return not_available("set_window_skip_taskbar");
}
Status move_window_by(desktop::Window&, std::int32_t, std::int32_t) {
  return not_available("move_window_by");
}
Status open_external_url(desktop::App&, const std::string&) {
  return not_available("open_external_url");
}
// Does not look for the icon, so the outcome is the same whether or not a tray icon exists.
Status set_tray_visible(desktop::App&, bool) { return not_available("set_tray_visible"); }

}  // namespace brindlow::window_controls
