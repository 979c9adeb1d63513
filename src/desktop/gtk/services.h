// The system services of the GTK backend: X11 hot keys and the notification
// area icon. Both are made when the backend is made, before the display is
// opened, so they must not touch the display until first used (on the main
// thread, after the backend's open()).
#pragma once

#include <memory>

#include "desktop/hotkeys.h"
#include "desktop/tray.h"

namespace brindlow::desktop::gtk {

// System-wide hot keys grabbed on the X11 root window.
std::unique_ptr<HotKeyService> make_x11_hotkeys();

// The tray icon (a GtkStatusIcon) with its menu.
std::unique_ptr<TrayService> make_gtk_tray();

}  // namespace brindlow::desktop::gtk
