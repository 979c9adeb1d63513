// "updater.*": the framework commands that check for, download and install
// signed updates (docs/bridge.md).
//
//   updater.check {timeout?, headers?}  -> null | {version, currentVersion, date, body, rawJson}
//   updater.download_and_install {channel, timeout?}  -> null once the
//       executable is replaced; the channel gets Started, Progress, Finished
//   updater.download {channel, timeout?} / updater.install  the same in two steps
//   updater.close  forgets the checked update (and a downloaded package)
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "desktop/app.h"
#include "desktop/updater/updater.h"

namespace brindlow::desktop::updater {

class UpdaterFacility final : public desktop::Facility {
 public:
  struct Options {
    // The file an update replaces; empty means the running executable.
    std::string executable_path;
  };

  UpdaterFacility();
  explicit UpdaterFacility(Options options);
  ~UpdaterFacility() override;

  std::string_view name() const override { return "updater"; }
  Status initialize(App& app) override;
  bool handle(App& app, Invocation& call) override;

  // Environment variable that, in a development build only, replaces the
  // update key (tests sign their packages with a key they make).
  static constexpr const char* kKeyOverrideVariable = "BRINDLOW_UPDATER_PUBLIC_KEY";

 private:
  struct Shared;
  Options options_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace brindlow::desktop::updater
