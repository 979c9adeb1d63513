/*
 * Ends both kinds of ongoing screenshot activity when a page loads; the two stops are attempted
 * independently, and a failure is only logged, so one cannot prevent the other.
 */
#include "screenshot/screenshot.h"

#include "common/log.h"
#include "screenshot/capture.h"
#include "screenshot/triple_click.h"

namespace brindlow::screenshot {

void stop_all_for_page_reload() {
  if (auto stopped = stop_auto_screenshot_capture(); !stopped) {
    log::error(kLogTarget, "[auto-screenshot] stop on page load failed: " + stopped.error());
  }
  if (auto stopped = stop_triple_click_monitoring_if_used(); !stopped) {
    log::error(kLogTarget, "Failed to stop triple-click monitoring on page load: " + stopped.error());
  }
}

}  // namespace brindlow::screenshot
