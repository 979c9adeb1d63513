// Placeholder bodies until content protection is built. Restoring the main
// window already works: show, unminimise and focus.
#include "window_privacy/window_privacy.h"

namespace brindlow::window_privacy {
namespace {

ContentProtectionStatus unsupported() {
  ContentProtectionStatus s;
  s.desired = false;
  s.effective = false;
  s.supported = false;
  s.reason = "unsupported_windows_version";
  return s;
}

}  // namespace

ContentProtectionStatus set_window_content_protected(desktop::App&, desktop::Window&, bool) {
  return unsupported();
}
ContentProtectionStatus get_window_content_protection_status(desktop::App&, desktop::Window&) {
  return unsupported();
}
void apply_protection_at_startup(desktop::App&) {}

Status restore_main_window(desktop::App& app, const std::string&) {
  auto window = app.get_window("main");
  if (!window) return fail("Main window not found");
  if (auto s = window->show(); !s) return s;
  if (auto s = window->unminimize(); !s) return s;
  return window->set_focus();
}

}  // namespace brindlow::window_privacy
