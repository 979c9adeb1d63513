// The core facility: the application's identity and the calling window's own
// actions, and the drag regions of pages.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "desktop/app.h"

namespace brindlow::desktop {

// "app.*" and "window.*": identity and the calling window's own actions. The
// builder adds it before every registered facility.
//
// It also gives pages drag regions: a press of the primary button on an
// element that itself carries kDragRegionAttribute (not on its children)
// moves the window once the pointer moves with the button held
// ("window.start_dragging"), and a double press toggles maximising
// ("window.toggle_maximize"). The move starts at the first movement rather
// than at the press because the window manager takes the pointer for a move:
// a plain click or double click then still reaches the page. The window
// commands must be granted for this to work.
class CoreFacility final : public Facility {
 public:
  static constexpr std::string_view kDragRegionAttribute = "data-brindlow-drag-region";

  std::string_view name() const override { return "core"; }
  Status initialize(App&) override { return ok(); }
  bool handle(App& app, Invocation& call) override;
  std::vector<std::string> page_scripts() const override;
};

}  // namespace brindlow::desktop
