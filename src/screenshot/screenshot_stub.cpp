// Placeholder bodies until screen capture is built.
#include "common/not_available.h"
#include "screenshot/screenshot.h"

namespace brindlow::screenshot {

// The parameters are unnamed because the bodies never read them; the command's own name, passed to
// not_available, is the only input to the result.
Status capture_fullscreen(desktop::App&) { return not_available("capture_fullscreen"); }
Status capture_region(desktop::App&, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
  return not_available("capture_region");
}
Status start_auto_screenshot_capture(desktop::App&, std::uint64_t) {
  return not_available("start_auto_screenshot_capture");
}
Status stop_auto_screenshot_capture() { return not_available("stop_auto_screenshot_capture"); }
Status start_triple_click_monitoring(desktop::App&) {
  return not_available("start_triple_click_monitoring");
}
Status stop_triple_click_monitoring() { return not_available("stop_triple_click_monitoring"); }
// A status has no failure form, so the news travels in the message, while the struct's defaults
// leave both flags false and the phase "inactive".
TripleClickStatus get_triple_click_monitoring_status() {
  TripleClickStatus s;
  s.message = "Triple-click selection is not available yet.";
  return s;
}

// The probes fail as a Status, so a readiness check gets a reason in words.
Status probe_screen_capture() { return fail("Screenshot capture is not available yet"); }
Status probe_mouse_hook() { return fail("Region screenshot listener is not available yet"); }

}  // namespace brindlow::screenshot
