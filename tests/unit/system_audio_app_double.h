// The application double of the audio tests: the shared recording App with a
// main thread whose tasks only queue (so a test can see that capture threads
// never wait for the main thread), and the shared condition wait.
#pragma once

#include <chrono>
#include <functional>

#include "support/process.h"
#include "support/recording_app.h"

namespace brindlow::audio_test {

using testing::QueueMainThread;
using testing::RecordedEvent;
using testing::RecordingApp;

// Polls a condition with a bounded (scaled) time-out.
inline bool eventually(const std::function<bool()>& pred,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  return testing::wait_until(pred, timeout);
}

}  // namespace brindlow::audio_test
