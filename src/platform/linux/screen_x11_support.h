// Shared pieces of the X11 screen and mouse backends: display connections
// whose protocol errors are recorded per connection instead of reaching the
// process-wide handler (whose default ends the process), and the handles of
// what the extensions hand over.
//
// Every X11 header the backends use is included here, once: Xlib defines
// `Status` as a macro, which would hide brindlow::Status, so it is removed
// after the last X11 header. Include this before any other X11 header.
#pragma once

// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/Xproto.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/record.h>
// clang-format on
#undef Status

#include <optional>
#include <string>

#include "common/owned.h"
#include "common/result.h"

namespace brindlow::platform::x11 {

// XDestroyImage is a macro of Xutil.h: not a function to hand to Owned.
inline void destroy_image(XImage* image) { XDestroyImage(image); }
using Image = Owned<XImage, destroy_image>;
using Monitors = Owned<XRRMonitorInfo, XRRFreeMonitors>;
using RecordRange = xlib::Data<XRecordRange>;
using RecordData = Owned<XRecordInterceptData, XRecordFreeData>;

// Opens a new connection to the display named by DISPLAY. Its errors are
// recorded until it is closed (by its handle, as any connection).
Result<xlib::Display> open_display();
// Opens a new connection to the named display.
Result<xlib::Display> open_display_named(const std::string& name);

// Waits for the server to process every request sent so far and returns the
// first protocol error it reported since the last call, if any.
std::optional<std::string> sync_and_take_error(Display* display);
// The same without the wait, after a request that waited for its reply (the
// server answers requests in order, so earlier errors have arrived).
std::optional<std::string> take_error(Display* display);

}  // namespace brindlow::platform::x11
