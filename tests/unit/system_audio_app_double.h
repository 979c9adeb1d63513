// A desktop::App for the audio tests: it records every emitted event at the
// moment emit is called (from any thread, in call order) and never runs a
// main-thread task unless the test asks, so a test can see that capture
// threads never wait for the main thread.
#pragma once

#include "support/timeout_scale.h"
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/app.h"

namespace brindlow::audio_test {

struct RecordedEvent {
  std::string name;
  std::string payload;
  std::thread::id thread;
  nlohmann::ordered_json json() const { return nlohmann::ordered_json::parse(payload); }
};

class QueueMainThread final : public desktop::MainThread {
 public:
  QueueMainThread() : owner_(std::this_thread::get_id()) {}
  bool is_current() const override { return std::this_thread::get_id() == owner_; }
  void post(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  std::size_t pending() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
  }

 private:
  std::thread::id owner_;
  mutable std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
};

class NoHotKeys final : public desktop::HotKeyService {
 public:
  bool is_registered(const desktop::Accelerator&) const override { return false; }
  Status register_hotkey(const desktop::Accelerator&, desktop::HotKeyHandler) override {
    return fail("no hot keys in this test");
  }
  Status unregister(const desktop::Accelerator&) override { return ok(); }
};

class NoTray final : public desktop::TrayService {
 public:
  Status create(desktop::TrayOptions) override { return fail("no tray in this test"); }
  Status set_visible(bool) override { return fail("no tray in this test"); }
  bool exists() const override { return false; }
};

class RecordingApp final : public desktop::App {
 public:
  desktop::MainThread& main_thread() override { return main_; }
  const desktop::Context& context() const override { return context_; }
  std::shared_ptr<desktop::Window> get_window(std::string_view) override { return nullptr; }

  // Records the event and returns at once; from another thread it also
  // queues a delivery task, as the real framework does.
  Status emit(std::string_view event, const std::string& payload_json) override {
    {
      std::lock_guard lock(mutex_);
      events_.push_back(RecordedEvent{std::string(event), payload_json,
                                      std::this_thread::get_id()});
      if (!main_.is_current()) main_.post([] {});
    }
    cv_.notify_all();
    if (emit_error_) return fail(*emit_error_);
    return ok();
  }

  void send_to_channel(std::string_view, std::int64_t, const std::string&) override {}
  void exit(int) override {}
  desktop::HotKeyService& hotkeys() override { return hotkeys_; }
  desktop::TrayService& tray() override { return tray_; }
  Status open_url(const std::string&) override { return ok(); }

  // Makes every emit report this failure (set before any capture starts).
  void fail_emits(std::string error) { emit_error_ = std::move(error); }

  std::vector<RecordedEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::size_t count() const {
    std::lock_guard lock(mutex_);
    return events_.size();
  }
  std::vector<RecordedEvent> named(const std::string& name) const {
    std::vector<RecordedEvent> out;
    for (auto& e : events()) {
      if (e.name == name) out.push_back(e);
    }
    return out;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }

  // Waits until pred(events) holds; false after the time-out.
  bool wait_until(const std::function<bool(const std::vector<RecordedEvent>&)>& pred,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, brindlow::testing::scaled(timeout), [&] { return pred(events_); });
  }
  bool wait_for_count(const std::string& name, std::size_t n,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return wait_until(
        [&](const std::vector<RecordedEvent>& events) {
          std::size_t k = 0;
          for (auto& e : events) k += e.name == name;
          return k >= n;
        },
        timeout);
  }

  QueueMainThread& queue() { return main_; }

 protected:
  std::shared_ptr<void> state_by_type(std::type_index) const override { return nullptr; }
  std::vector<desktop::Facility*> facilities() const override { return {}; }

 private:
  QueueMainThread main_;
  desktop::Context context_;
  NoHotKeys hotkeys_;
  NoTray tray_;
  std::optional<std::string> emit_error_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<RecordedEvent> events_;
};

// Polls a condition with a bounded time-out.
inline bool eventually(const std::function<bool()>& pred,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace brindlow::audio_test
