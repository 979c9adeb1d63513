// Screen capture: full screen, region, periodic and triple-click selection.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/result.h"
#include "desktop/app.h"

namespace brindlow::screenshot {

struct TripleClickStatus {
  bool enabled = false;
  bool monitoring = false;
  std::string phase = "inactive";
  std::optional<std::string> message;
};

// Run on a worker of the asynchronous runtime.
Status capture_fullscreen(desktop::App& app);
Status capture_region(desktop::App& app, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                      std::int32_t y2);

// Main thread.
Status start_auto_screenshot_capture(desktop::App& app, std::uint64_t interval_seconds);
Status stop_auto_screenshot_capture();
Status start_triple_click_monitoring(desktop::App& app);
Status stop_triple_click_monitoring();
TripleClickStatus get_triple_click_monitoring_status();

// Readiness checks: screen capture works (a 1 x 1 capture of the first
// screen), and the global mouse hook can be installed. Any thread.
Status probe_screen_capture();
Status probe_mouse_hook();

// Ends what the page started and would no longer hear about: the periodic
// series and triple-click monitoring (the listener thread keeps running,
// disabled). Called when the main web view starts loading a new page.
void stop_all_for_page_reload();

}  // namespace brindlow::screenshot
