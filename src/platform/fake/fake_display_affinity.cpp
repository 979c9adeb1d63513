/*
 * Stands in for the system's per-window display affinity with a map from window to value, behind
 * one mutex. The program reaches the single instance through display_affinity() and calls read()
 * and write(), while the test scripts failures and landing rules and afterwards inspects the
 * recorded writes and the read count.
 */
#include "platform/fake/fake_display_affinity.h"

namespace brindlow::platform::fake {

Result<std::uint32_t> FakeDisplayAffinity::read(std::uint64_t window) {
  std::lock_guard lock(mutex_);
  ++reads_;
  // A zero handle gives its own error even when a read failure is scripted, and the read has been
  // counted by then.
  if (window == 0) return fail(kNoNativeWindowHandle);
  if (read_failure_) return fail(*read_failure_);
  auto it = affinity_.find(window);
  return it == affinity_.end() ? WDA_NONE : it->second;
}

Status FakeDisplayAffinity::write(std::uint64_t window, std::uint32_t value) {
  std::lock_guard lock(mutex_);
  writes_.push_back({window, value});
  if (window == 0) return fail(kNoNativeWindowHandle);
  if (write_failure_) return fail(*write_failure_);
  // With set_landing(17, 1), writing 17 stores 1 and still reports success, so the caller can
  // notice the difference only by reading back.
  auto landed = landing_.find(value);
  affinity_[window] = landed == landing_.end() ? value : landed->second;
  return ok();
}

void FakeDisplayAffinity::set_affinity(std::uint64_t window, std::uint32_t value) {
  std::lock_guard lock(mutex_);
  // Sets up the situation directly: landing rules and failures do not apply, and no write is
  // recorded.
  affinity_[window] = value;
}

std::uint32_t FakeDisplayAffinity::affinity(std::uint64_t window) const {
  std::lock_guard lock(mutex_);
  // Unlike read(), this neither counts nor fails, so a test can look without disturbing the count.
  auto it = affinity_.find(window);
  return it == affinity_.end() ? WDA_NONE : it->second;
}

void FakeDisplayAffinity::set_read_failure(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  read_failure_ = std::move(error);
}

void FakeDisplayAffinity::set_write_failure(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  write_failure_ = std::move(error);
}

void FakeDisplayAffinity::set_landing(std::uint32_t written, std::optional<std::uint32_t> landed) {
  std::lock_guard lock(mutex_);
  if (landed) {
    landing_[written] = *landed;
  } else {
    landing_.erase(written);
  }
}

std::vector<FakeDisplayAffinity::Write> FakeDisplayAffinity::writes() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

int FakeDisplayAffinity::reads() const {
  std::lock_guard lock(mutex_);
  return reads_;
}

void FakeDisplayAffinity::reset() {
  std::lock_guard lock(mutex_);
  affinity_.clear();
  read_failure_.reset();
  write_failure_.reset();
  landing_.clear();
  writes_.clear();
  reads_ = 0;
}

FakeDisplayAffinity& fake_display_affinity() {
  static FakeDisplayAffinity instance;
  return instance;
}

}  // namespace brindlow::platform::fake

namespace brindlow::platform {
DisplayAffinity& display_affinity() { return fake::fake_display_affinity(); }
}  // namespace brindlow::platform
