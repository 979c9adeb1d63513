// The tray icon with its menu, and closing the main window to the tray: the
// main window never closes, every close request sends it to the tray, and the
// user leaves the program through the tray menu.
#pragma once

#include <string>

#include "common/result.h"
#include "desktop/app.h"

namespace brindlow::tray {

// Creates the menu ("打开", "退出") and the icon. The icon is created once for
// the process: a second call keeps the first icon.
Status create_tray(desktop::App& app);
// Makes every close request of window "main" send it to the tray; does
// nothing without that window. Always succeeds.
Status install_close_to_tray_hook(desktop::App& app);

// The callbacks attached to the icon (main thread).
void on_tray_menu_event(desktop::App& app, const std::string& item_id);
void on_tray_icon_event(desktop::App& app, const desktop::TrayIconEvent& event);
// The close handler: always refuses the close, then sends the window to the tray.
desktop::CloseAction handle_close_to_tray(desktop::App& app);

}  // namespace brindlow::tray
