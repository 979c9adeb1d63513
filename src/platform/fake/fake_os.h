// The fake operating system for unit tests: a Windows build, a non-Windows
// system, or a version query that fails, as the test sets it; an elevated or
// plain process, or an elevation query that fails or throws.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "platform/os.h"

namespace brindlow::platform::fake {

class FakeOs final : public Os {
 public:
  Result<OsVersion> version() const override;
  Result<bool> process_elevated() const override;

  // Windows with this build number (the default is 19045).
  void set_windows_build(std::uint32_t build);
  // A system that is not Windows.
  void set_not_windows(std::string name = "Linux 6.1.0");
  // Every query fails with this text until cleared with nullopt.
  void set_failure(std::optional<std::string> error);
  int queries() const;
  // What the elevation query answers (a value or an error).
  void set_elevated(Result<bool> elevated);
  // The elevation query throws this text until cleared with nullopt.
  void set_elevation_exception(std::optional<std::string> what);
  // Back to Windows build 19045, no failure, no queries counted, not elevated.
  void reset();

 private:
  mutable std::mutex mutex_;
  OsVersion version_{true, 19045, "Windows 10.0.19045"};
  std::optional<std::string> failure_;
  mutable int queries_ = 0;
  Result<bool> elevated_ = false;
  std::optional<std::string> elevation_exception_;
};

// The instance that platform::os() returns in unit tests.
FakeOs& fake_os();

}  // namespace brindlow::platform::fake
