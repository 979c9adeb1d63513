// Placeholder until the tray is built: no icon, and closing works as usual.
#include "tray/tray.h"

namespace brindlow::tray {

Status create_tray(desktop::App&) { return ok(); }
Status install_close_to_tray_hook(desktop::App&) { return ok(); }

}  // namespace brindlow::tray
