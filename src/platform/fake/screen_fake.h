// The scriptable screen-capture backend for unit tests: a configurable list
// of screens whose pixels follow a known pattern, injectable failures, and a
// record of every capture.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen.h"

namespace brindlow::platform::fake {

// The colour of the desktop pixel at (x, y), as RGBA (alpha 255).
std::uint32_t pattern_rgba(std::int64_t desktop_x, std::int64_t desktop_y);

struct CaptureCall {
  std::string screen;  // the screen's name
  bool whole = false;
  std::int64_t left = 0;  // offsets as passed to capture_area
  std::int64_t top = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::chrono::steady_clock::time_point at;  // when the capture was asked for
};

// Puts the backend back to one 1920 x 1080 primary screen "fake-0" at (0, 0)
// with no failures, and forgets the recorded calls.
void reset_screens();
void set_screens(std::vector<ScreenInfo> screens);
// Makes every listing fail with this message (nullopt: listings succeed).
void fail_listing(std::optional<std::string> message);
// Makes every capture fail with this message.
void fail_capture(std::optional<std::string> message);
// Makes every capture return an image without pixels.
void return_empty_images(bool empty);
// Captures report this pixel layout (the pattern is stored accordingly).
void set_layout(PixelLayout layout);

std::vector<CaptureCall> capture_calls();
int listing_count();

}  // namespace brindlow::platform::fake
