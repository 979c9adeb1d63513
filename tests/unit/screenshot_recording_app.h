// The application double and log capture of the screen-capture tests, used
// by the unit tests (fake platform) and the integration tests (X11).
#pragma once

#include "support/log_capture.h"
#include "support/recording_app.h"

namespace brindlow::screenshot_test {

using EmittedEvent = testing::RecordedEvent;
using testing::RecordingApp;

// The application of the screen-capture tests. It lives for the whole test
// process (listener and series threads keep it), and main-thread posts run
// at once, on the posting thread.
inline RecordingApp& recording_app() {
  static auto* app = new RecordingApp({}, RecordingApp::Posts::run_at_once);
  return *app;
}

using testing::LogCapture;

}  // namespace brindlow::screenshot_test
