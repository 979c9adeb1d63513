// The updater facility: checking, downloading and installing updates.
#pragma once

#include <string_view>

#include "desktop/app.h"

namespace brindlow::desktop {

// "updater.*": checking, downloading and installing signed packages.
class UpdaterFacility final : public Facility {
 public:
  explicit UpdaterFacility(UpdaterSettings settings = {}) : settings_(std::move(settings)) {}
  std::string_view name() const override { return "updater"; }
  Status initialize(App&) override { return ok(); }
  bool handle(App& app, Invocation& call) override;

 private:
  UpdaterSettings settings_;
};

}  // namespace brindlow::desktop
