/*
 * Ties the main window to an icon in the tray. The icon's callbacks run through guarded into the
 * menu and click handlers, which bring the window back with restore_main_window or exit the
 * program. In the other direction, the close handler sends the window to the tray and refuses the
 * close. Failures inside these handlers are logged, because the toolkit's callbacks have no caller
 * that could receive a Status.
 */
#include "tray/tray.h"

#include <exception>

#include "common/log.h"
#include "window_privacy/window_privacy.h"

namespace brindlow::tray {
namespace {

constexpr std::string_view kTarget = "app_lib::tray";

// Callbacks run from the toolkit's C callbacks: nothing may escape them.
template <class F>
void guarded(const char* what, F&& f) {
  // The second catch also takes exceptions not derived from std::exception; what names the
  // callback in the log line.
  try {
    f();
  } catch (const std::exception& e) {
    log::error(kTarget, std::string(what) + ": " + e.what());
  } catch (...) {
    log::error(kTarget, std::string(what) + ": unknown failure");
  }
}

}  // namespace

Status create_tray(desktop::App& app) {
  // The process-wide icon cell: the first icon stays for the life of the process.
  if (app.tray().exists()) return ok();
  desktop::TrayOptions options;
  options.menu = {{"open", "打开"}, {"quit", "退出"}};
  options.menu_on_left_click = false;  // a left click restores the window instead
  // The callbacks run after this function has returned, so they hold a copy of this pointer; the
  // App has to outlive the icon.
  desktop::App* handle = &app;
  options.on_menu = [handle](const std::string& id) {
    guarded("tray menu event", [&] { on_tray_menu_event(*handle, id); });
  };
  options.on_icon = [handle](const desktop::TrayIconEvent& event) {
    guarded("tray icon event", [&] { on_tray_icon_event(*handle, event); });
  };
  return app.tray().create(std::move(options));
}

void on_tray_menu_event(desktop::App& app, const std::string& item_id) {
  if (item_id == "open") {
    if (auto s = window_privacy::restore_main_window(app, "tray_menu"); !s) {
      log::warn(kTarget, "Failed to restore main window from tray menu: " + s.error());
    }
  } else if (item_id == "quit") {
    app.exit(0);
  }
}

void on_tray_icon_event(desktop::App& app, const desktop::TrayIconEvent& event) {
  // Acting on the release alone makes one click restore the window once, although press and
  // release are separate states.
  if (event.button != desktop::MouseButton::left || event.state != desktop::MouseButtonState::up) {
    return;
  }
  if (auto s = window_privacy::restore_main_window(app, "tray_click"); !s) {
    log::warn(kTarget, "Failed to restore main window from tray click: " + s.error());
  }
}

desktop::CloseAction handle_close_to_tray(desktop::App& app) {
  // The close is refused whatever follows.
  guarded("close request", [&] {
    if (auto s = window_privacy::send_main_window_to_tray(app); !s) {
      log::warn(kTarget, "Failed to send main window to tray: " + s.error());
    }
  });
  return desktop::CloseAction::keep_open;
}

Status install_close_to_tray_hook(desktop::App& app) {
  auto window = app.get_window("main");
  // The handler goes onto the window that exists now, so this has to run after "main" is created;
  // a window made later gets no handler from this call.
  if (!window) return ok();
  desktop::App* handle = &app;
  window->set_close_handler([handle] { return handle_close_to_tray(*handle); });
  return ok();
}

}  // namespace brindlow::tray
