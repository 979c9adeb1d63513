// Window state as the X server and the window manager see it. GDK's own state
// flags follow the window manager only after its property notifications have
// been processed and, for some flags, only reflect what was requested; the
// queries here read the properties themselves (one round trip each).
#pragma once

#include <gdk/gdk.h>

#include <optional>
#include <string_view>
#include <vector>

namespace brindlow::desktop::gtk::x11 {

// True when the display is an X11 display (the only kind these helpers read).
bool is_x11(GdkDisplay* display);

// True when a window manager that supports this EWMH hint runs on the screen.
bool wm_supports(GdkWindow* window, std::string_view hint);

// The atoms of the window's _NET_WM_STATE property; nullopt when it cannot be
// read (no such window, not an X11 display).
std::optional<std::vector<std::string_view>> net_wm_state(GdkWindow* window);

// True when _NET_WM_STATE holds the atom; false when it does not or is unset.
bool has_net_wm_state(GdkWindow* window, std::string_view atom);

// True when a window manager manages the window: its WM_STATE is normal or
// iconic. A window manager deletes WM_STATE (or sets it withdrawn) once it
// has withdrawn a window that was unmapped.
bool managed(GdkWindow* window);

// True when the window manager's _NET_ACTIVE_WINDOW is this window, or, with
// no window manager that maintains it, when the X input focus is in it.
bool is_active(GdkWindow* window);

// The window's X id (0 when not realized or not on X11).
unsigned long xid(GdkWindow* window);

// The current X server time, for requests the window manager checks against
// the user's last interaction (activation).
unsigned int server_time(GdkWindow* window);

}  // namespace brindlow::desktop::gtk::x11
