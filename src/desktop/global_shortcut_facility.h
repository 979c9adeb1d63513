// The global shortcut facility: system-wide hot keys for the page.
#pragma once

#include <string_view>

#include "desktop/app.h"

namespace brindlow::desktop {

// "global_shortcut.register/unregister/is_registered" over the hot-key
// service; pressed and released events go to the page's channel.
class GlobalShortcutFacility final : public Facility {
 public:
  std::string_view name() const override { return "global-shortcut"; }
  Status initialize(App&) override { return ok(); }
  bool handle(App& app, Invocation& call) override;
};

}  // namespace brindlow::desktop
