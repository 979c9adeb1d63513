// The scriptable mouse listener for unit tests: a test injects events, which
// the listener thread hands to its callback in order, and can make the
// listener fail to start or end with an error.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "platform/mouse.h"

namespace brindlow::platform::fake {

// Queues events for the running (or next) listener.
void inject_mouse(std::vector<MouseEvent> events);
// Waits until every injected event has been handed to the callback and the
// callback returned; false on time-out.
bool wait_mouse_delivered(std::chrono::milliseconds timeout);
// Waits until a listener is running; false on time-out.
bool wait_mouse_listening(std::chrono::milliseconds timeout);
// The next start of the listener fails with this message.
void fail_next_listen(std::string message);
// The running listener returns with this message.
void end_listener(std::string message);
// How often the listener was started, and whether one runs now.
int mouse_listener_starts();
bool mouse_listening();
// What probe_mouse_hook answers (success by default).
void set_mouse_probe(Status result);

// Convenience constructors.
inline MouseEvent move_to(double x, double y) { return {MouseEventKind::move, x, y}; }
inline MouseEvent press(MouseButtonKind button = MouseButtonKind::left) {
  return {MouseEventKind::press, 0, 0, button};
}
inline MouseEvent release(MouseButtonKind button = MouseButtonKind::left) {
  return {MouseEventKind::release, 0, 0, button};
}

}  // namespace brindlow::platform::fake
