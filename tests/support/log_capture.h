// Records the log records of the program for the lifetime of the object (the
// one log sink of the process is taken over and given back at the end), for
// tests that check what was logged. Safe from any thread; the waits end as
// soon as their condition holds and are bounded by a scaled time-out.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/log.h"
#include "support/timeout_scale.h"

namespace brindlow::testing {

class LogCapture {
 public:
  LogCapture() : shared_(std::make_shared<Shared>()) {
    log::set_sink([s = shared_](const log::Record& r) {
      std::lock_guard lock(s->mutex);
      s->records.push_back(r);
      s->changed.notify_all();
    });
  }
  ~LogCapture() { log::set_sink({}); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<log::Record> records() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->records;
  }

  // The messages that contain the text (all of them for an empty text).
  std::vector<std::string> lines(std::string_view containing = {}) const {
    std::lock_guard lock(shared_->mutex);
    std::vector<std::string> out;
    for (const auto& r : shared_->records) {
      if (r.message.find(containing) != std::string::npos) out.push_back(r.message);
    }
    return out;
  }

  // True when a record of this level and target contains the text.
  bool has(log::Level level, std::string_view target, std::string_view text) const {
    std::lock_guard lock(shared_->mutex);
    for (const auto& r : shared_->records) {
      if (r.level == level && r.target == target && r.message.find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
  }

  void clear() {
    std::lock_guard lock(shared_->mutex);
    shared_->records.clear();
  }

  bool wait_for(std::string_view containing, std::chrono::milliseconds timeout) const {
    return wait_count(containing, 1, timeout);
  }

  // Waits until at least `count` messages contain the text.
  bool wait_count(std::string_view containing, std::size_t count,
                  std::chrono::milliseconds timeout) const {
    std::unique_lock lock(shared_->mutex);
    return shared_->changed.wait_for(lock, scaled(timeout), [&] {
      std::size_t n = 0;
      for (const auto& r : shared_->records) n += r.message.find(containing) != std::string::npos;
      return n >= count;
    });
  }

 private:
  // Shared with the sink, which may still run on another thread while the
  // capture goes away.
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<log::Record> records;
  };
  std::shared_ptr<Shared> shared_;
};

}  // namespace brindlow::testing
