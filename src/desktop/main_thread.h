// The main-thread queue. Every window operation and every event delivery from
// another thread is posted here; a post from the main thread itself runs at once
// through run().
#pragma once

#include <chrono>
#include <functional>

namespace brindlow::desktop {

class MainThread {
 public:
  virtual ~MainThread() = default;

  // True when called on the thread that runs the event loop.
  virtual bool is_current() const = 0;

  // Queues a task; tasks run on the main thread in the order they were posted.
  // Safe from any thread. Tasks posted after the loop ended are dropped.
  virtual void post(std::function<void()> task) = 0;

  // Queues a task to run once `delay` has passed. This default posts it at
  // once; the event-loop backends wait on a timer of the loop.
  virtual void post_after(std::chrono::milliseconds delay, std::function<void()> task) {
    (void)delay;
    post(std::move(task));
  }

  // Runs the task now when already on the main thread, else posts it.
  void run(std::function<void()> task) {
    if (is_current()) {
      task();
    } else {
      post(std::move(task));
    }
  }
};

}  // namespace brindlow::desktop
