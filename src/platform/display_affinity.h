// A window's display affinity: whether screen capture, recording and sharing
// see the window. The values are the Windows ones; a backend on a system
// without capture exclusion reports WDA_NONE and refuses every other value,
// so nothing ever looks protected when it is not.
#pragma once

#include <cstdint>

#include "common/result.h"

namespace brindlow::platform {

inline constexpr std::uint32_t WDA_NONE = 0x0;
inline constexpr std::uint32_t WDA_MONITOR = 0x1;
inline constexpr std::uint32_t WDA_EXCLUDEFROMCAPTURE = 0x11;

// The error of a window that has no native window-system handle.
inline constexpr const char* kNoNativeWindowHandle = "the window has no native window handle";

class DisplayAffinity {
 public:
  virtual ~DisplayAffinity() = default;
  // window is the window system's handle (desktop::Window::native_handle()).
  virtual Result<std::uint32_t> read(std::uint64_t window) = 0;
  virtual Status write(std::uint64_t window, std::uint32_t value) = 0;
};

// The backend the program was linked with (Linux, or the fake in unit tests).
DisplayAffinity& display_affinity();

}  // namespace brindlow::platform
