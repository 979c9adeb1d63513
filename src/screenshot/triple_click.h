// Triple-click region selection: three quick left presses at one corner,
// three at the opposite corner, and the rectangle between them is captured.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "desktop/app.h"
#include "platform/mouse.h"
#include "screenshot/screenshot.h"

namespace brindlow::screenshot {

inline constexpr std::string_view kTripleClickEvent = "triple-click-status-changed";

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const Point&) const = default;
};

using DetectorClock = std::chrono::steady_clock;

// The detector's state, shared by the listener, the capture threads and the
// commands under one mutex.
struct TripleClickState {
  std::optional<std::string> last_error;
  std::optional<Point> first_point;  // present while waiting for the second corner
  std::optional<DetectorClock::time_point> first_point_time;
  std::optional<DetectorClock::time_point> last_click_time;
  std::optional<Point> last_click_position;
  std::uint8_t click_count = 0;
  bool capturing = false;
};

struct DetectorTimes {
  // The first corner expires when the next left press comes later than this.
  DetectorClock::duration corner_timeout = std::chrono::seconds(10);
  // The next press of a sequence must follow the previous one sooner than this.
  DetectorClock::duration click_interval = std::chrono::milliseconds(500);
};
// Presses of a sequence may differ by at most this in x and in y.
inline constexpr std::int32_t kClickDistance = 4;
inline constexpr std::uint8_t kClicksPerTripleClick = 3;

struct PressOutcome {
  enum class Kind {
    ignored,        // a capture is under way
    counted,        // nothing to announce
    ready,          // the first corner expired
    first_corner,   // a triple click recorded the first corner
    second_corner,  // a triple click completed the region; capturing is set
  };
  Kind kind = Kind::counted;
  Point first;   // first_corner, second_corner
  Point second;  // second_corner
};

// Applies one left press at `position` (where the pointer was) at `now`.
PressOutcome detect_left_press(TripleClickState& state, Point position,
                               DetectorClock::time_point now, const DetectorTimes& times = {});

// A listener coordinate as a screen coordinate: NaN becomes 0, values are
// clamped to the 32-bit range and truncated toward zero.
std::int32_t to_screen_coordinate(double value);

TripleClickStatus build_triple_click_status(std::string phase, std::optional<std::string> message);
// {"enabled":..,"monitoring":..,"phase":..,"message":..} in that order.
std::string encode_triple_click_status(const TripleClickStatus& status);
void emit_triple_click_status(desktop::App& app, std::string phase,
                              std::optional<std::string> message);

// The listener callback: records moves, feeds left presses to the detector
// while monitoring is enabled, announces phases and starts region captures.
void handle_triple_click_mouse_event(desktop::App& app, const platform::MouseEvent& event,
                                     const DetectorTimes& times);

// Stops monitoring like stop_triple_click_monitoring, but only once it was
// ever started or stopped (before that there is nothing to stop, and the
// status stays "inactive").
Status stop_triple_click_monitoring_if_used();

bool is_triple_click_enabled();
Point last_cursor_position();

namespace testing {
// Forgets the detector state and the enabled flag (as before any start or
// stop); a listener thread that runs keeps running.
void reset_triple_click();
}  // namespace testing

}  // namespace brindlow::screenshot
