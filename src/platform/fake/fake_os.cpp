/*
 * Answers questions about the system version and the process's elevation from values that a test
 * sets beforehand. The program asks through os(), which returns the same single instance that the
 * test scripts through fake_os(), and a mutex guards the values on both sides.
 */
#include "platform/fake/fake_os.h"

#include <stdexcept>

namespace brindlow::platform::fake {

Result<OsVersion> FakeOs::version() const {
  std::lock_guard lock(mutex_);
  // Counted before the failure is looked at, so failed queries are included; process_elevated() is
  // not counted.
  ++queries_;
  if (failure_) return fail(*failure_);
  return version_;
}

Result<bool> FakeOs::process_elevated() const {
  std::lock_guard lock(mutex_);
  // A scripted exception wins over the value or error in elevated_, which comes back once the
  // exception is cleared.
  if (elevation_exception_) throw std::runtime_error(*elevation_exception_);
  return elevated_;
}

void FakeOs::set_elevated(Result<bool> elevated) {
  std::lock_guard lock(mutex_);
  elevated_ = std::move(elevated);
}

void FakeOs::set_elevation_exception(std::optional<std::string> what) {
  std::lock_guard lock(mutex_);
  elevation_exception_ = std::move(what);
}

void FakeOs::set_windows_build(std::uint32_t build) {
  std::lock_guard lock(mutex_);
  version_ = {true, build, "Windows 10.0." + std::to_string(build)};
}

void FakeOs::set_not_windows(std::string name) {
  std::lock_guard lock(mutex_);
  version_ = {false, 0, std::move(name)};
}

void FakeOs::set_failure(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(error);
}

int FakeOs::queries() const {
  std::lock_guard lock(mutex_);
  return queries_;
}

void FakeOs::reset() {
  std::lock_guard lock(mutex_);
  // Repeats the initial values of the members, so the two must change together.
  version_ = {true, 19045, "Windows 10.0.19045"};
  failure_.reset();
  queries_ = 0;
  elevated_ = false;
  elevation_exception_.reset();
}

FakeOs& fake_os() {
  static FakeOs instance;
  return instance;
}

}  // namespace brindlow::platform::fake

namespace brindlow::platform {
Os& os() { return fake::fake_os(); }
}  // namespace brindlow::platform
