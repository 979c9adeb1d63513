// The URL opener facility: opening outside links in the default browser.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "desktop/app.h"

namespace brindlow::desktop {

// "opener.open_url", and optionally a page script that opens outside links
// (target "_blank", or clicked with Ctrl or Shift) in the default browser.
class OpenerFacility final : public Facility {
 public:
  explicit OpenerFacility(bool intercept_links) : intercept_links_(intercept_links) {}
  std::string_view name() const override { return "opener"; }
  Status initialize(App&) override { return ok(); }
  bool handle(App& app, Invocation& call) override;
  std::vector<std::string> page_scripts() const override;

  // True for the addresses the opener may open (check_openable_url): whole
  // http, https, mailto and tel URLs.
  static bool allowed_url(std::string_view url);

 private:
  bool intercept_links_;
};

}  // namespace brindlow::desktop
