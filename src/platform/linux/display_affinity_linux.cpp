// X11 has no way to keep a window out of screen capture: any client can read
// the screen. Every window therefore has the affinity WDA_NONE; setting it to
// WDA_NONE is true already, and every other value is refused.
#include <cstdio>

#include "platform/display_affinity.h"

namespace brindlow::platform {
namespace {

class LinuxDisplayAffinity final : public DisplayAffinity {
 public:
  Result<std::uint32_t> read(std::uint64_t window) override {
    if (window == 0) return fail(kNoNativeWindowHandle);
    return WDA_NONE;
  }

  Status write(std::uint64_t window, std::uint32_t value) override {
    if (window == 0) return fail(kNoNativeWindowHandle);
    if (value == WDA_NONE) return ok();
    char hex[16];
    std::snprintf(hex, sizeof hex, "%#x", value);
    return fail(std::string("display affinity ") + hex +
                " is not available: the X11 window system cannot exclude a window from capture");
  }
};

}  // namespace

DisplayAffinity& display_affinity() {
  static LinuxDisplayAffinity instance;
  return instance;
}

}  // namespace brindlow::platform
