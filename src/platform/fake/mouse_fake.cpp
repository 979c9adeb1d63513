/*
 * Replaces the system's mouse hook with a queue that a test fills. listen_mouse() occupies its
 * thread and passes the events to the callback one by one, until end_listener() makes it return an
 * error. Both sides share one State and one condition variable, on which the test also waits for
 * delivery, start and end.
 */
#include "platform/fake/mouse_fake.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace brindlow::platform::fake {
namespace {

struct State {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<MouseEvent> queue;
  bool delivering = false;
  std::optional<std::string> fail_next;
  std::optional<std::string> end_with;
  int starts = 0;
  bool listening = false;
  Status probe = ok();
};

State& state() {
  static auto* s = new State();  // the listener thread may outlive main()
  return *s;
}

}  // namespace

void inject_mouse(std::vector<MouseEvent> events) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  for (auto& e : events) s.queue.push_back(e);
  s.changed.notify_all();
}

bool wait_mouse_delivered(std::chrono::milliseconds timeout) {
  State& s = state();
  std::unique_lock lock(s.mutex);
  // An empty queue is not enough: the last event is taken off before its callback runs, and
  // delivering covers that time.
  return s.changed.wait_for(lock, timeout, [&] { return s.queue.empty() && !s.delivering; });
}

bool wait_mouse_listening(std::chrono::milliseconds timeout) {
  State& s = state();
  std::unique_lock lock(s.mutex);
  return s.changed.wait_for(lock, timeout, [&] { return s.listening; });
}

void fail_next_listen(std::string message) {
  std::lock_guard lock(state().mutex);
  state().fail_next = std::move(message);
}

void end_listener(std::string message) {
  State& s = state();
  std::unique_lock lock(s.mutex);
  s.end_with = std::move(message);
  // One condition variable serves the listener and the waiting tests, so all are woken and each
  // tests its own condition. Calling this from the mouse callback would block forever, as the
  // listener could not leave.
  s.changed.notify_all();
  // Returns once the listener has left, so a test can rely on it.
  s.changed.wait(lock, [&] { return !s.listening; });
}

int mouse_listener_starts() {
  std::lock_guard lock(state().mutex);
  return state().starts;
}

bool mouse_listening() {
  std::lock_guard lock(state().mutex);
  return state().listening;
}

void set_mouse_probe(Status result) {
  std::lock_guard lock(state().mutex);
  state().probe = std::move(result);
}

}  // namespace brindlow::platform::fake

namespace brindlow::platform {

Status listen_mouse(const MouseCallback& callback) {
  fake::State& s = fake::state();
  std::unique_lock lock(s.mutex);
  // Starts that fail on request are counted too.
  ++s.starts;
  if (s.fail_next) {
    std::string message = std::move(*s.fail_next);
    s.fail_next.reset();
    s.changed.notify_all();
    return fail(message);
  }
  s.listening = true;
  // Drops a request made while no listener ran, which would otherwise end this one at once.
  s.end_with.reset();
  s.changed.notify_all();
  for (;;) {
    s.changed.wait(lock, [&] { return !s.queue.empty() || s.end_with; });
    // Ending comes before delivery, so events still queued wait for the next listener.
    if (s.end_with) {
      std::string message = std::move(*s.end_with);
      s.end_with.reset();
      s.listening = false;
      s.changed.notify_all();
      return fail(message);
    }
    MouseEvent event = s.queue.front();
    s.queue.pop_front();
    s.delivering = true;
    // The callback runs without the mutex, so it may itself inject events or query this fake.
    lock.unlock();
    callback(event);
    lock.lock();
    s.delivering = false;
    s.changed.notify_all();
  }
}

Status probe_mouse_hook() {
  std::lock_guard lock(fake::state().mutex);
  return fake::state().probe;
}

}  // namespace brindlow::platform
