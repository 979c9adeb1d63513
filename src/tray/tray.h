// The tray icon with its menu, and closing the main window to the tray.
#pragma once

#include "common/result.h"
#include "desktop/app.h"

namespace brindlow::tray {

Status create_tray(desktop::App& app);
Status install_close_to_tray_hook(desktop::App& app);

}  // namespace brindlow::tray
