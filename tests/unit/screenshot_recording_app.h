// A minimal application handle for the screen-capture tests: it records
// every emitted event (from any thread) and can be made to refuse them.
// Used by the unit tests (fake platform) and the integration tests (X11).
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/log.h"
#include "desktop/app.h"

namespace brindlow::screenshot_test {

struct EmittedEvent {
  std::string name;
  std::string payload;
  std::chrono::steady_clock::time_point at;
};

class RecordingApp final : public desktop::App {
 public:
  // Lives for the whole test process: listener and series threads keep it.
  static RecordingApp& instance() {
    static auto* app = new RecordingApp();
    return *app;
  }

  desktop::MainThread& main_thread() override { return main_thread_; }
  const desktop::Context& context() const override { return context_; }
  std::shared_ptr<desktop::Window> get_window(std::string_view) override { return nullptr; }

  Status emit(std::string_view event, const std::string& payload_json) override {
    std::lock_guard lock(mutex_);
    if (emit_error_) return fail(*emit_error_);
    events_.push_back({std::string(event), payload_json, std::chrono::steady_clock::now()});
    changed_.notify_all();
    return ok();
  }

  void send_to_channel(std::string_view, std::int64_t, const std::string&) override {}
  void exit(int) override {}
  desktop::HotKeyService& hotkeys() override { return hotkeys_; }
  desktop::TrayService& tray() override { return tray_; }
  Status open_url(const std::string&) override { return ok(); }

  // ---- test side

  void reset() {
    std::lock_guard lock(mutex_);
    events_.clear();
    emit_error_.reset();
  }

  void fail_emits(std::optional<std::string> error) {
    std::lock_guard lock(mutex_);
    emit_error_ = std::move(error);
  }

  std::vector<EmittedEvent> events(std::string_view name = {}) const {
    std::lock_guard lock(mutex_);
    std::vector<EmittedEvent> out;
    for (const auto& e : events_) {
      if (name.empty() || e.name == name) out.push_back(e);
    }
    return out;
  }

  // Waits until at least `count` events of that name were emitted.
  bool wait_for(std::string_view name, std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
      std::size_t n = 0;
      for (const auto& e : events_) n += e.name == name;
      return n >= count;
    });
  }

 private:
  RecordingApp() = default;

  struct Queue final : desktop::MainThread {
    bool is_current() const override { return true; }
    void post(std::function<void()> task) override { task(); }
  };
  struct NoHotKeys final : desktop::HotKeyService {
    bool is_registered(const desktop::Accelerator&) const override { return false; }
    Status register_hotkey(const desktop::Accelerator&, desktop::HotKeyHandler) override {
      return fail("not available in this test");
    }
    Status unregister(const desktop::Accelerator&) override { return ok(); }
  };
  struct NoTray final : desktop::TrayService {
    Status create(desktop::TrayOptions) override { return fail("not available in this test"); }
    Status set_visible(bool) override { return ok(); }
    bool exists() const override { return false; }
  };

  std::shared_ptr<void> state_by_type(std::type_index) const override { return nullptr; }
  std::vector<desktop::Facility*> facilities() const override { return {}; }

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<EmittedEvent> events_;
  std::optional<std::string> emit_error_;
  Queue main_thread_;
  desktop::Context context_;
  NoHotKeys hotkeys_;
  NoTray tray_;
};

// Records log lines for the duration of a test.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  std::vector<std::string> lines(std::string_view containing = {}) const;
  bool wait_for(std::string_view containing, std::chrono::milliseconds timeout) const {
    return wait_count(containing, 1, timeout);
  }
  // Waits until at least `count` lines contain the text.
  bool wait_count(std::string_view containing, std::size_t count,
                  std::chrono::milliseconds timeout) const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

struct LogCapture::Shared {
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::vector<std::string> lines;
};

inline LogCapture::LogCapture() : shared_(std::make_shared<Shared>()) {
  log::set_sink([s = shared_](const log::Record& r) {
    std::lock_guard lock(s->mutex);
    s->lines.push_back(r.message);
    s->changed.notify_all();
  });
}

inline LogCapture::~LogCapture() { log::set_sink({}); }

inline std::vector<std::string> LogCapture::lines(std::string_view containing) const {
  std::lock_guard lock(shared_->mutex);
  std::vector<std::string> out;
  for (const auto& l : shared_->lines) {
    if (l.find(containing) != std::string::npos) out.push_back(l);
  }
  return out;
}

inline bool LogCapture::wait_count(std::string_view containing, std::size_t count,
                                   std::chrono::milliseconds timeout) const {
  std::unique_lock lock(shared_->mutex);
  return shared_->changed.wait_for(lock, timeout, [&] {
    std::size_t n = 0;
    for (const auto& l : shared_->lines) n += l.find(containing) != std::string::npos;
    return n >= count;
  });
}

}  // namespace brindlow::screenshot_test
