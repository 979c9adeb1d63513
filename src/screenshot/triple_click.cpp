/*
 * Turns a stream of global mouse events into two triple-clicked corners and captures the rectangle
 * between them. Moves update a stored cursor position; left presses, while detection is enabled,
 * are timed and passed with that position to a detector, whose outcome decides which status is
 * emitted and whether a detached capture thread starts. That thread captures outside the
 * detector's lock, then resets the state and announces the result. Starting enables detection and
 * launches a listener if none is running; stopping clears the flag and the state but leaves the
 * listener thread alive.
 */
#include "screenshot/triple_click.h"

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>
#include <thread>

#include "common/json_text.h"
#include "common/log.h"
#include "screenshot/capture.h"

namespace brindlow::screenshot {
namespace {

// Held through a shared_ptr, so a detached capture thread keeps its state alive even if the slot
// is reset meanwhile.
struct SharedState {
  std::mutex mutex;
  TripleClickState state;
};

// Process-wide slots, each behind its own mutex; no code holds two at once,
// except that the status order lock below is held around the others.
// They are never destroyed: the listener thread runs until the process ends.
struct Slots {
  // Held by a start from before it starts the listener until it has sent its
  // status, and by a failing listener around its error status: a listener
  // that fails at once reports after the start, so the page's last status is
  // the error, never a "ready" sent after it.
  std::mutex status_order_mutex;

  std::mutex cursor_mutex;
  Point cursor;

  std::mutex enabled_mutex;
  bool enabled = false;

  std::mutex listener_mutex;
  bool listener_started = false;

  std::mutex state_mutex;
  std::shared_ptr<SharedState> state;  // null until the first start or stop
};

// Only the pointer is static, so no destructor runs at exit while the detached listener may still
// lock a mutex. The language makes the first initialization safe between threads.
Slots& slots() {
  static auto* s = new Slots();
  return *s;
}

std::shared_ptr<SharedState> detector_state() {
  std::lock_guard lock(slots().state_mutex);
  return slots().state;
}

// The null test and the creation share one lock, so two first callers at the same time get the
// same object.
std::shared_ptr<SharedState> ensure_detector_state() {
  std::lock_guard lock(slots().state_mutex);
  if (!slots().state) slots().state = std::make_shared<SharedState>();
  return slots().state;
}

bool listener_started() {
  std::lock_guard lock(slots().listener_mutex);
  return slots().listener_started;
}

void set_enabled(bool enabled) {
  std::lock_guard lock(slots().enabled_mutex);
  slots().enabled = enabled;
}

std::string point_text(Point p) {
  return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

// The caller must hold the state's mutex. last_error and capturing are left alone, since the
// callers set them differently.
void clear_sequence(TripleClickState& s) {
  s.first_point.reset();
  s.first_point_time.reset();
  s.last_click_time.reset();
  s.last_click_position.reset();
  s.click_count = 0;
}

void run_triple_click_capture(desktop::App& app, std::shared_ptr<SharedState> shared, Point first,
                              Point second) {
  auto captured = capture_region_and_emit(app, first.x, first.y, second.x, second.y);
  std::string phase = "ready";
  std::optional<std::string> message;
  if (captured) {
    log::info(kLogTarget, "Triple-click region captured successfully");
  } else {
    log::error(kLogTarget, "Failed to capture triple-click region: " + captured.error());
    phase = "error";
    message = captured.error();
  }
  {
    // The state is reset before the status goes out, so a press made once the page hears "ready"
    // is no longer ignored because of this capture.
    std::lock_guard lock(shared->mutex);
    TripleClickState& s = shared->state;
    s.capturing = false;
    clear_sequence(s);
    s.last_error = message;
  }
  emit_triple_click_status(app, phase, message);
}

// The thread is detached and holds app by reference, so app must outlive it; the state and both
// corners are copied.
void start_capture_thread(desktop::App& app, std::shared_ptr<SharedState> shared, Point first,
                          Point second) {
  try {
    std::thread([&app, shared, first, second] {
      // An exception that left a thread's function would terminate the process.
      try {
        run_triple_click_capture(app, shared, first, second);
      } catch (const std::exception& e) {
        log::error(kLogTarget, std::string("Triple-click capture thread failed: ") + e.what());
      }
    }).detach();
  } catch (const std::system_error& e) {
    const std::string message = std::string("Failed to start the capture thread: ") + e.what();
    log::error(kLogTarget, "Failed to capture triple-click region: " + message);
    {
      // The detector has already set capturing. No thread will clear it, so it is cleared here;
      // otherwise later presses would be ignored until a stop.
      std::lock_guard lock(shared->mutex);
      shared->state.capturing = false;
      shared->state.last_error = message;
    }
    emit_triple_click_status(app, "error", message);
  }
}

void run_mouse_listener(desktop::App& app, DetectorTimes times) {
  auto listened = platform::listen_mouse(
      [&app, times](const platform::MouseEvent& event) {
        // Exceptions end here, so one event that fails does not unwind into the platform's
        // listening code.
        try {
          handle_triple_click_mouse_event(app, event, times);
        } catch (const std::exception& e) {
          log::error(kLogTarget, std::string("Triple-click event handling failed: ") + e.what());
        }
      });
  // Coming back from listen_mouse means that no more events arrive, so even a successful return is
  // reported as an error.
  const std::string reason = listened ? std::string("the listener ended") : listened.error();
  log::error(kLogTarget, "Failed to listen for mouse events: " + reason);
  // Taken before listener_mutex, the same order as in a start; the reverse order could deadlock
  // with it.
  std::lock_guard order(slots().status_order_mutex);
  {
    // Released before the emission, because building a status locks listener_mutex again through
    // listener_started().
    std::lock_guard lock(slots().listener_mutex);
    slots().listener_started = false;  // the next start tries again
  }
  emit_triple_click_status(app, "error", "Failed to listen for mouse events: " + reason);
}

}  // namespace

// ---- the detector

PressOutcome detect_left_press(TripleClickState& s, Point position, DetectorClock::time_point now,
                               const DetectorTimes& times) {
  if (s.capturing) return {PressOutcome::Kind::ignored};
  bool announce_ready = false;
  // No timer watches the first corner: it expires only when a press comes too late. With a timeout
  // of 10 s, a press exactly 10 s after the corner still counts, while one at 10.001 s clears it
  // and becomes the first click of a new sequence.
  if (s.first_point_time && now - *s.first_point_time > times.corner_timeout) {
    clear_sequence(s);
    announce_ready = true;
  }
  // The 64-bit subtraction cannot overflow, even between the two ends of the 32-bit range. The
  // limit holds per axis: after (100, 100), a press at (104, 96) is near and one at (105, 100) is
  // not.
  const bool near = s.last_click_position &&
                    std::abs(std::int64_t(s.last_click_position->x) - position.x) <= kClickDistance &&
                    std::abs(std::int64_t(s.last_click_position->y) - position.y) <= kClickDistance;
  if (!s.last_click_time) {
    s.click_count = 1;
  } else if (near && now - *s.last_click_time < times.click_interval) {
    if (s.click_count < 255) ++s.click_count;
  } else {
    // A press that is too late or too far starts a new sequence instead of being dropped. With a
    // 500 ms interval, presses at 0, 300 and 900 ms are counted 1, 2, 1.
    s.click_count = 1;
  }
  // Each press is compared with the one before it, not with the first, so x positions of 100, 104
  // and 108 still form one triple click.
  s.last_click_time = now;
  s.last_click_position = position;

  if (s.click_count >= kClicksPerTripleClick) {
    // Without this reset a fourth quick press would count as another triple click and could set
    // the second corner at once.
    s.last_click_time.reset();
    s.last_click_position.reset();
    s.click_count = 0;
    if (!s.first_point) {
      s.first_point = position;
      s.first_point_time = now;
      s.last_error.reset();
      return {PressOutcome::Kind::first_corner, position};
    }
    // Copies the first corner into the outcome before the reset below empties it.
    PressOutcome out{PressOutcome::Kind::second_corner, *s.first_point, position};
    s.first_point.reset();
    s.first_point_time.reset();
    // Set under the caller's lock, so no press can begin another region before the capture thread
    // runs.
    s.capturing = true;
    s.last_error.reset();
    return out;
  }
  // A press that expires the corner always has count 1, so it ends here and its "ready" is not
  // lost.
  return {announce_ready ? PressOutcome::Kind::ready : PressOutcome::Kind::counted};
}

std::int32_t to_screen_coordinate(double value) {
  // NaN compares false with both limits, so it must be caught before the conversion, which is
  // undefined for values outside the range.
  if (std::isnan(value)) return 0;
  if (value <= double(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (value >= double(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return std::int32_t(value);  // truncates toward zero
}

// ---- status

TripleClickStatus build_triple_click_status(std::string phase, std::optional<std::string> message) {
  TripleClickStatus status;
  // This and the next line each lock a slot's mutex, so a caller must hold neither enabled_mutex
  // nor listener_mutex.
  status.enabled = is_triple_click_enabled();
  status.monitoring = listener_started();
  status.phase = std::move(phase);
  status.message = std::move(message);
  return status;
}

std::string encode_triple_click_status(const TripleClickStatus& status) {
  // ordered_json keeps the order of insertion, where plain json would sort the keys. An absent
  // message is written as null, so the key is still there.
  nlohmann::ordered_json j;
  j["enabled"] = status.enabled;
  j["monitoring"] = status.monitoring;
  j["phase"] = status.phase;
  j["message"] = status.message ? nlohmann::ordered_json(*status.message) : nullptr;
  return json_text(j);
}

void emit_triple_click_status(desktop::App& app, std::string phase,
                              std::optional<std::string> message) {
  const auto status = build_triple_click_status(std::move(phase), std::move(message));
  // A status the page cannot hear about changes nothing here.
  (void)app.emit(kTripleClickEvent, encode_triple_click_status(status));
}

bool is_triple_click_enabled() {
  std::lock_guard lock(slots().enabled_mutex);
  return slots().enabled;
}

Point last_cursor_position() {
  std::lock_guard lock(slots().cursor_mutex);
  return slots().cursor;
}

// ---- the listener callback

// The detector's time of a press: from the input system's own time stamp
// where the event has one (the gap to the previous stamped press, added to
// that press's time point; unsigned arithmetic carries the stamp's wrap), so
// the listener thread's delays do not stretch the intervals between clicks.
namespace {

DetectorClock::time_point press_time(const platform::MouseEvent& event) {
  static std::mutex mutex;
  static std::optional<std::pair<std::uint32_t, DetectorClock::time_point>> last;
  const auto now = DetectorClock::now();
  if (!event.time_ms) return now;
  std::lock_guard lock(mutex);
  DetectorClock::time_point at = now;
  if (last) {
    // With a previous stamp of 4294967290 and a new one of 10, the gap is 16 ms. If a press
    // stamped 200 ms after the last is handled 700 ms after it, the detector still sees 200 ms and
    // counts a quick click.
    const std::uint32_t gap = *event.time_ms - last->first;
    const auto stamped = last->second + std::chrono::milliseconds(gap);
    // A stamp from another clock (a new display server) or one far off is
    // not trusted: the thread's own time takes over.
    if (gap < 60'000 && stamped <= now) at = stamped;
  }
  // Stored even when the gap was rejected, so the next press is measured from the new clock's
  // stamp.
  last = std::pair{*event.time_ms, at};
  return at;
}

}  // namespace

void handle_triple_click_mouse_event(desktop::App& app, const platform::MouseEvent& event,
                                     const DetectorTimes& times) {
  if (event.kind == platform::MouseEventKind::move) {
    // Moves are recorded while monitoring is disabled too, so the first press after a start has a
    // current position.
    std::lock_guard lock(slots().cursor_mutex);
    slots().cursor = Point{to_screen_coordinate(event.x), to_screen_coordinate(event.y)};
    return;
  }
  if (event.kind != platform::MouseEventKind::press ||
      event.button != platform::MouseButtonKind::left) {
    return;
  }
  if (!is_triple_click_enabled()) return;
  const auto now = press_time(event);
  // The position comes from the last recorded move, not from the press event; before any move it
  // is (0, 0).
  const Point position = last_cursor_position();
  auto shared = detector_state();
  if (!shared) return;

  PressOutcome outcome;
  {
    // The lock covers only the detection: a capture thread that cannot start locks the same mutex
    // again on this thread.
    std::lock_guard lock(shared->mutex);
    outcome = detect_left_press(shared->state, position, now, times);
  }
  switch (outcome.kind) {
    case PressOutcome::Kind::ignored:
    case PressOutcome::Kind::counted:
      break;
    case PressOutcome::Kind::ready:
      emit_triple_click_status(app, "ready", std::nullopt);
      break;
    case PressOutcome::Kind::first_corner:
      log::info(kLogTarget, "First triple-click detected at: " + point_text(outcome.first));
      emit_triple_click_status(app, "waiting-second-point", std::nullopt);
      break;
    case PressOutcome::Kind::second_corner:
      log::info(kLogTarget, "Second triple-click detected at: " + point_text(outcome.second));
      // Sent before the thread starts, so the "ready" or "error" of that capture comes after it.
      emit_triple_click_status(app, "capturing", std::nullopt);
      start_capture_thread(app, shared, outcome.first, outcome.second);
      break;
  }
}

// ---- commands

Status start_triple_click_monitoring(desktop::App& app) {
  // The state is created before the flag is set, because the callback checks the flag first and
  // drops a press that finds no state.
  ensure_detector_state();
  set_enabled(true);
  std::lock_guard order(slots().status_order_mutex);
  {
    std::lock_guard lock(slots().listener_mutex);
    // A repeated start keeps the running listener and only sends the status again.
    if (!slots().listener_started) {
      const DetectorTimes times;
      try {
        std::thread([&app, times] { run_mouse_listener(app, times); }).detach();
      } catch (const std::system_error& e) {
        return fail(std::string("Failed to start the mouse listener thread: ") + e.what());
      }
      // Set while the lock is held, so a listener that fails at once clears
      // it after this, not before.
      slots().listener_started = true;
    }
  }
  const TripleClickStatus status = get_triple_click_monitoring_status();
  (void)app.emit(kTripleClickEvent, encode_triple_click_status(status));
  return ok();
}

Status stop_triple_click_monitoring() {
  // A stop before any start creates the state too, so the status then reads "ready" with enabled
  // false instead of "inactive".
  auto shared = ensure_detector_state();
  set_enabled(false);
  std::lock_guard lock(shared->mutex);
  clear_sequence(shared->state);
  shared->state.last_error.reset();
  shared->state.capturing = false;
  return ok();
}

Status stop_triple_click_monitoring_if_used() {
  if (!detector_state()) return ok();
  return stop_triple_click_monitoring();
}

TripleClickStatus get_triple_click_monitoring_status() {
  auto shared = detector_state();
  if (!shared) return build_triple_click_status("inactive", std::nullopt);
  std::string phase;
  std::optional<std::string> message;
  {
    std::lock_guard lock(shared->mutex);
    const TripleClickState& s = shared->state;
    // The phase is derived from the current state, so after a failed capture it reads "ready"
    // while the message still holds the error.
    phase = s.capturing ? "capturing" : s.first_point ? "waiting-second-point" : "ready";
    message = s.last_error;
  }
  return build_triple_click_status(std::move(phase), std::move(message));
}

namespace testing {

void reset_triple_click() {
  set_enabled(false);
  std::lock_guard lock(slots().state_mutex);
  slots().state.reset();
}

}  // namespace testing

}  // namespace brindlow::screenshot
