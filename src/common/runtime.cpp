/*
 * Runs tasks on two thread pools, one sized to the cores and one for blocking work. submit()
 * queues a task and either starts a thread or wakes an idle one; each thread loops in work(),
 * taking tasks from the front of the queue. One mutex guards the queue and both thread counts.
 */
#include "common/runtime.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "common/log.h"

namespace brindlow::runtime {
namespace {

// The catch-all also covers thrown values that are not std::exception, so work() gets back to its
// relock.
void run_guarded(const std::function<void()>& task) {
  try {
    task();
  } catch (const std::exception& e) {
    log::error("app_lib", std::string("a runtime task failed: ") + e.what());
  } catch (...) {
    log::error("app_lib", "a runtime task failed");
  }
}

// A pool that starts threads on demand up to a limit; idle threads beyond the
// minimum leave after a while.
class Pool {
 public:
  Pool(std::size_t min_threads, std::size_t max_threads, std::chrono::seconds idle)
      : min_(min_threads), max_(max_threads), idle_(idle) {}

  void submit(std::function<void()> task) {
    std::unique_lock lock(mutex_);
    queue_.push_back(std::move(task));
    if (idle_threads_ == 0 && threads_ < max_) {
      ++threads_;
      // The detached thread keeps a raw this, so a pool must never be destroyed.
      std::thread([this] { work(); }).detach();
    } else {
      cv_.notify_one();
    }
  }

 private:
  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (queue_.empty()) {
        ++idle_threads_;
        bool woke = cv_.wait_for(lock, idle_, [this] { return !queue_.empty(); });
        --idle_threads_;
        // With a minimum of 0 every idle thread may leave; when both limits are equal none does.
        if (!woke && threads_ > min_) {
          --threads_;
          return;
        }
        continue;
      }
      auto task = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      run_guarded(task);
      lock.lock();
    }
  }

  const std::size_t min_;
  const std::size_t max_;
  const std::chrono::seconds idle_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  std::size_t threads_ = 0;
  std::size_t idle_threads_ = 0;
};

Pool& workers() {
  static Pool* pool = [] {
    // hardware_concurrency() may return 0, which would leave a pool without threads.
    std::size_t n = std::max(1u, std::thread::hardware_concurrency());
    return new Pool(n, n, std::chrono::seconds(3600));  // lives until exit
  }();
  return *pool;
}

Pool& blocking() {
  static Pool* pool = new Pool(0, 512, std::chrono::seconds(10));
  return *pool;
}

}  // namespace

void spawn(std::function<void()> task) { workers().submit(std::move(task)); }
void spawn_blocking(std::function<void()> task) { blocking().submit(std::move(task)); }

}  // namespace brindlow::runtime
