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

// Readiness probes for the pre-start checklist (any thread): whether a screen
// can be captured, and whether the global mouse listener of region selection
// can be installed.
Status probe_screen_capture();
Status probe_mouse_hook();

}  // namespace brindlow::screenshot
