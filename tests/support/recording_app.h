// The one application double of the native tests: a desktop::App without
// windows that records every event emitted (from any thread, in call order,
// with the thread and the time), can be made to refuse them, and gives the
// code under test a main thread of the test's choice. Hot keys and the tray
// are not available; URLs to open are recorded.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/app.h"
#include "support/timeout_scale.h"

namespace brindlow::testing {

struct RecordedEvent {
  std::string name;
  std::string payload;
  std::thread::id thread;
  std::chrono::steady_clock::time_point at;
  // False when the app refused it (see RecordingApp::fail_emits).
  bool delivered = true;
  nlohmann::ordered_json json() const { return nlohmann::ordered_json::parse(payload); }
};

// A main thread whose tasks wait in a queue until the test runs them (or
// forever): code under test can be seen never to wait for the main thread.
// Or, for code that needs its posts to run, one that runs every task at once
// on the posting thread and counts every thread as the main thread.
class QueueMainThread final : public desktop::MainThread {
 public:
  enum class Posts { queued, run_at_once };
  explicit QueueMainThread(Posts posts) : posts_(posts), owner_(std::this_thread::get_id()) {}

  bool is_current() const override {
    return posts_ == Posts::run_at_once || std::this_thread::get_id() == owner_;
  }
  void post(std::function<void()> task) override {
    if (posts_ == Posts::run_at_once) {
      task();
      return;
    }
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  std::size_t pending() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
  }
  // Runs the queued tasks (on the calling thread); returns how many ran.
  std::size_t run_pending() {
    std::deque<std::function<void()>> tasks;
    {
      std::lock_guard lock(mutex_);
      tasks.swap(tasks_);
    }
    for (auto& task : tasks) task();
    return tasks.size();
  }

 private:
  Posts posts_;
  std::thread::id owner_;
  mutable std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
};

class RecordingApp final : public desktop::App {
 public:
  using Posts = QueueMainThread::Posts;

  explicit RecordingApp(desktop::Context context = {}, Posts posts = Posts::queued)
      : main_(posts), context_(std::move(context)) {}

  desktop::MainThread& main_thread() override { return main_; }
  const desktop::Context& context() const override { return context_; }
  std::shared_ptr<desktop::Window> get_window(std::string_view) override { return nullptr; }

  // Records the event and returns at once; from another thread it also
  // queues a delivery task, as the real framework does.
  Status emit(std::string_view event, const std::string& payload_json) override {
    std::optional<std::string> refused;
    {
      std::lock_guard lock(mutex_);
      refused = emit_error_;
      events_.push_back(RecordedEvent{std::string(event), payload_json,
                                      std::this_thread::get_id(),
                                      std::chrono::steady_clock::now(), !refused});
      // Under the same lock, so a test never counts an event whose delivery
      // task is not queued yet.
      if (!main_.is_current()) main_.post([] {});
    }
    changed_.notify_all();
    if (refused) return fail(*refused);
    return ok();
  }

  void send_to_channel(std::string_view, std::int64_t, const std::string&) override {}
  void exit(int) override {}
  desktop::HotKeyService& hotkeys() override { return hotkeys_; }
  desktop::TrayService& tray() override { return tray_; }
  Status open_url(const std::string& url) override {
    std::lock_guard lock(mutex_);
    opened_urls_.push_back(url);
    return ok();
  }

  // ---- the test's side

  // Makes every emit report this failure (nullopt: deliver again).
  void fail_emits(std::optional<std::string> error) {
    std::lock_guard lock(mutex_);
    emit_error_ = std::move(error);
  }

  // Every emit call (delivered or refused), optionally of one name.
  std::vector<RecordedEvent> events(std::string_view name = {}) const {
    return select(name, /*delivered_only=*/false);
  }
  std::vector<RecordedEvent> named(std::string_view name) const { return events(name); }
  // Only the events the app accepted.
  std::vector<RecordedEvent> delivered(std::string_view name = {}) const {
    return select(name, /*delivered_only=*/true);
  }
  std::size_t count() const {
    std::lock_guard lock(mutex_);
    return events_.size();
  }
  std::vector<std::string> opened_urls() const {
    std::lock_guard lock(mutex_);
    return opened_urls_;
  }

  // Forgets the events.
  void clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }
  // Forgets the events and delivers again.
  void reset() {
    std::lock_guard lock(mutex_);
    events_.clear();
    opened_urls_.clear();
    emit_error_.reset();
  }

  // Waits until pred(events) holds; false after the (scaled) time-out.
  bool wait_until(const std::function<bool(const std::vector<RecordedEvent>&)>& pred,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, scaled(timeout), [&] { return pred(events_); });
  }
  // Waits until at least n events of that name were emitted.
  bool wait_for_count(std::string_view name, std::size_t n,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
    return wait_until(
        [&](const std::vector<RecordedEvent>& events) {
          std::size_t k = 0;
          for (const auto& e : events) k += e.name == name;
          return k >= n;
        },
        timeout);
  }

  QueueMainThread& queue() { return main_; }

 protected:
  std::shared_ptr<void> state_by_type(std::type_index) const override { return nullptr; }
  std::vector<desktop::Facility*> facilities() const override { return {}; }

 private:
  std::vector<RecordedEvent> select(std::string_view name, bool delivered_only) const {
    std::lock_guard lock(mutex_);
    std::vector<RecordedEvent> out;
    for (const auto& e : events_) {
      if ((name.empty() || e.name == name) && (!delivered_only || e.delivered)) out.push_back(e);
    }
    return out;
  }

  struct NoHotKeys final : desktop::HotKeyService {
    bool is_registered(const desktop::Accelerator&) const override { return false; }
    Status register_hotkey(const desktop::Accelerator&, desktop::HotKeyHandler) override {
      return fail("no hot keys in this test");
    }
    Status unregister(const desktop::Accelerator&) override { return ok(); }
  };
  struct NoTray final : desktop::TrayService {
    Status create(desktop::TrayOptions) override { return fail("no tray in this test"); }
    Status set_visible(bool) override { return fail("no tray in this test"); }
    bool exists() const override { return false; }
  };

  QueueMainThread main_;
  desktop::Context context_;
  NoHotKeys hotkeys_;
  NoTray tray_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<RecordedEvent> events_;
  std::vector<std::string> opened_urls_;
  std::optional<std::string> emit_error_;
};

}  // namespace brindlow::testing
