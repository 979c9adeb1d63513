// The main-thread queue on the GLib default main context. Tasks from any
// thread go into one FIFO queue; one idle source drains it on the loop thread.
// When the loop has ended the queue closes: queued and later tasks are dropped
// (destroyed without running, outside the queue's lock).
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "desktop/main_thread.h"

namespace brindlow::desktop::gtk {

class GtkMainThread final : public MainThread {
 public:
  GtkMainThread();
  ~GtkMainThread() override;

  bool is_current() const override;
  void post(std::function<void()> task) override;
  void post_after(std::chrono::milliseconds delay, std::function<void()> task) override;

  // The calling thread becomes the main thread (open() and run() call this).
  void claim_current_thread();
  // Drops every queued task and every later post.
  void close();

 private:
  struct Queue {
    std::mutex mutex;
    std::deque<std::function<void()>> tasks;
    bool scheduled = false;
    bool closed = false;
  };
  static int drain(void* data);
  static void release(void* data);

  std::shared_ptr<Queue> queue_;
  std::atomic<std::thread::id> owner_;
};

}  // namespace brindlow::desktop::gtk
