/*
 * Builds the application's desktop::Context from constants: its identity, one window, the commands
 * that window may call, the page policy and the source of its assets. Nothing is read at run time
 * and each call returns a fresh value. The generator writes a function with this same name and
 * signature, so one program can link only one of the two.
 */
#include "manifest.h"

namespace brindlow::manifest {

desktop::Context make_context() {
  desktop::Context c;
  c.product_name = "Brindlow";
  c.version = "1.2.9";
  c.identifier = "com.brindlow.app";

  desktop::WindowOptions main;
  main.label = "main";
  main.page = "index.html";
  main.title = "Brindlow";
  main.width = 1280;
  main.height = 900;
  main.decorations = false;
  main.transparent = true;
  main.shadow = true;
  main.content_protected = true;
  main.drag_drop = false;
  main.fit_to_work_area = true;
  c.windows.push_back(main);

  // Has to equal the label of the window added above; change both together.
  c.capability.window = "main";
  c.capability.commands = {
      // The application's own commands.
      "capture_fullscreen", "capture_region", "clear_auth_token", "configure_main_window_shortcut",
      "get_audio_capability_status", "get_triple_click_monitoring_status",
      "get_window_content_protection_status", "get_window_is_always_on_top",
      "get_windows_preflight_status", "is_main_window_shortcut_ready",
      "is_system_audio_capture_supported", "list_audio_devices", "move_window_by",
      "open_external_url", "read_auth_token", "set_dock_icon_visible", "set_tray_visible",
      "set_window_always_on_top", "set_window_content_protected", "set_window_ignore_cursor_events",
      "set_window_skip_taskbar", "start_audio_capture", "start_auto_screenshot_capture",
      "start_system_audio_capture", "start_triple_click_monitoring", "stop_audio_capture",
      "stop_auto_screenshot_capture", "stop_system_audio_capture", "stop_triple_click_monitoring",
      "store_auth_token",
      // Framework commands the page uses.
      "app.version", "app.name", "app.identifier", "window.minimize", "window.toggle_maximize",
      "window.close", "window.start_dragging", "window.is_maximized", "window.set_theme",
      "global_shortcut.register", "global_shortcut.unregister", "global_shortcut.is_registered",
      "updater.check", "updater.download_and_install", "process.restart", "opener.open_url"};

  // The pieces join into one string, so each but the last needs its trailing space. Scripts get no
  // 'unsafe-inline', so by the CSP rules an inline script needs a matching hash or nonce. The
  // loopback port stands in connect-src twice and in frame-src once, and frame-src has no 'self',
  // so the page cannot frame its own origin.
  c.content_security_policy =
      "default-src 'self'; script-src 'self' blob:; style-src 'self' 'unsafe-inline'; "
      "font-src 'self' data:; img-src 'self' data: blob:; media-src 'self' blob: mediastream:; "
      "worker-src 'self' blob: data:; connect-src 'self' http://127.0.0.1:8002 ws://127.0.0.1:8002; "
      "frame-src http://127.0.0.1:8002; object-src 'none'; base-uri 'self'; form-action 'self'";
  // Stores only an address, so the table must outlive every copy of the context.
  c.assets = &embedded_assets();
  return c;
}

}  // namespace brindlow::manifest
