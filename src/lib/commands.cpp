#include "lib/commands.h"

#include <exception>
#include <unordered_map>

#include "auth_store/auth_store.h"
#include "common/runtime.h"
#include "desktop/args.h"
#include "lib/encoders.h"
#include "screenshot/screenshot.h"
#include "system_audio/system_audio.h"
#include "window_controls/window_controls.h"
#include "window_privacy/window_privacy.h"
#include "window_shortcut/window_shortcut.h"

namespace brindlow::lib {
namespace {

using desktop::App;
using desktop::Args;
using desktop::reject_bad_args;
using desktop::Invocation;
using desktop::Responder;

// Replies with a body's outcome: its encoded result, or its error message.
void reply(const Responder& r, const Status& s) {
  if (s) {
    r.resolve(encode_unit());
  } else {
    r.reject(s.error());
  }
}

template <class T>
void reply(const Responder& r, const Result<T>& s) {
  if (s) {
    r.resolve(encode(*s));
  } else {
    r.reject(s.error());
  }
}

// The calling web-view window.
std::shared_ptr<desktop::Window> calling_window(App& app, const Invocation& call) {
  auto window = app.get_window(call.window_label);
  if (!window) call.responder.reject("Main window not found");
  return window;
}

// Reads the calling window and the boolean `enabled`, then runs the body.
template <class F>
void with_window_and_enabled(App& app, Invocation& call, F body) {
  auto window = calling_window(app, call);
  if (!window) return;
  Args a(call.command, call.body);
  auto enabled = a.boolean("enabled");
  if (reject_bad_args(call.responder, enabled)) return;
  body(*window, *enabled);
}

using Body = void (*)(App&, Invocation&);

struct Entry {
  CommandInfo info;
  Body body;
};

// ---- screen capture

void capture_fullscreen(App& app, Invocation& call) {
  reply(call.responder, screenshot::capture_fullscreen(app));
}

void capture_region(App& app, Invocation& call) {
  Args a(call.command, call.body);
  auto x1 = a.i32("x1");
  auto y1 = a.i32("y1");
  auto x2 = a.i32("x2");
  auto y2 = a.i32("y2");
  if (reject_bad_args(call.responder, x1, y1, x2, y2)) return;
  reply(call.responder, screenshot::capture_region(app, *x1, *y1, *x2, *y2));
}

void start_auto_screenshot_capture(App& app, Invocation& call) {
  Args a(call.command, call.body);
  auto interval = a.u64("intervalSeconds");
  if (reject_bad_args(call.responder, interval)) return;
  reply(call.responder, screenshot::start_auto_screenshot_capture(app, *interval));
}

void stop_auto_screenshot_capture(App&, Invocation& call) {
  reply(call.responder, screenshot::stop_auto_screenshot_capture());
}

void start_triple_click_monitoring(App& app, Invocation& call) {
  reply(call.responder, screenshot::start_triple_click_monitoring(app));
}

void stop_triple_click_monitoring(App&, Invocation& call) {
  reply(call.responder, screenshot::stop_triple_click_monitoring());
}

void get_triple_click_monitoring_status(App&, Invocation& call) {
  call.responder.resolve(encode(screenshot::get_triple_click_monitoring_status()));
}

// ---- session token

void read_auth_token(App& app, Invocation& call) {
  reply(call.responder, auth_store::read_auth_token(app));
}

void store_auth_token(App& app, Invocation& call) {
  Args a(call.command, call.body);
  auto token = a.string("token");
  if (reject_bad_args(call.responder, token)) return;
  reply(call.responder, auth_store::store_auth_token(app, *token));
}

void clear_auth_token(App& app, Invocation& call) {
  reply(call.responder, auth_store::clear_auth_token(app));
}

// ---- audio

void list_audio_devices(App&, Invocation& call) {
  call.responder.resolve(encode(system_audio::list_audio_devices()));
}

void start_audio_capture(App& app, Invocation& call) {
  Args a(call.command, call.body);
  auto source = a.string("source");
  auto include_self = a.optional_boolean("includeSelfAudio");
  auto device_id = a.optional_string("deviceId");
  auto capture_id = a.optional_string("captureId");
  if (reject_bad_args(call.responder, source, include_self, device_id, capture_id)) return;
  reply(call.responder, system_audio::start_audio_capture(app, *source, *include_self, *device_id,
                                                          *capture_id));
}

void stop_audio_capture(App&, Invocation& call) {
  Args a(call.command, call.body);
  auto source = a.string("source");
  auto capture_id = a.optional_string("captureId");
  if (reject_bad_args(call.responder, source, capture_id)) return;
  reply(call.responder, system_audio::stop_audio_capture(*source, *capture_id));
}

void start_system_audio_capture(App& app, Invocation& call) {
  reply(call.responder, system_audio::start_system_audio_capture(app));
}

void stop_system_audio_capture(App&, Invocation& call) {
  reply(call.responder, system_audio::stop_system_audio_capture());
}

void get_audio_capability_status(App&, Invocation& call) {
  call.responder.resolve(encode(system_audio::get_audio_capability_status()));
}

void is_system_audio_capture_supported(App&, Invocation& call) {
  call.responder.resolve(encode(true));
}

void get_windows_preflight_status(App&, Invocation& call) {
  call.responder.resolve(encode(system_audio::get_windows_preflight_status()));
}

// ---- window privacy and controls

void set_window_content_protected(App& app, Invocation& call) {
  with_window_and_enabled(app, call, [&](desktop::Window& window, bool enabled) {
    call.responder.resolve(
        encode(window_privacy::set_window_content_protected(app, window, enabled)));
  });
}

void get_window_content_protection_status(App& app, Invocation& call) {
  auto window = calling_window(app, call);
  if (!window) return;
  call.responder.resolve(encode(window_privacy::get_window_content_protection_status(app, *window)));
}

void set_window_ignore_cursor_events(App& app, Invocation& call) {
  with_window_and_enabled(app, call, [&](desktop::Window& window, bool enabled) {
    reply(call.responder, window_controls::set_window_ignore_cursor_events(app, window, enabled));
  });
}

void set_window_always_on_top(App& app, Invocation& call) {
  with_window_and_enabled(app, call, [&](desktop::Window& window, bool enabled) {
    reply(call.responder, window_controls::set_window_always_on_top(window, enabled));
  });
}

void get_window_is_always_on_top(App& app, Invocation& call) {
  auto window = calling_window(app, call);
  if (!window) return;
  reply(call.responder, window_controls::get_window_is_always_on_top(*window));
}

void set_window_skip_taskbar(App& app, Invocation& call) {
  with_window_and_enabled(app, call, [&](desktop::Window& window, bool enabled) {
    reply(call.responder, window_controls::set_window_skip_taskbar(app, window, enabled));
  });
}

void move_window_by(App& app, Invocation& call) {
  auto window = calling_window(app, call);
  if (!window) return;
  Args a(call.command, call.body);
  auto dx = a.i32("dx");
  auto dy = a.i32("dy");
  if (reject_bad_args(call.responder, dx, dy)) return;
  reply(call.responder, window_controls::move_window_by(*window, *dx, *dy));
}

void open_external_url(App& app, Invocation& call) {
  Args a(call.command, call.body);
  auto url = a.string("url");
  if (reject_bad_args(call.responder, url)) return;
  reply(call.responder, window_controls::open_external_url(app, *url));
}

void set_tray_visible(App& app, Invocation& call) {
  Args a(call.command, call.body);
  auto visible = a.boolean("visible");
  if (reject_bad_args(call.responder, visible)) return;
  reply(call.responder, window_controls::set_tray_visible(app, *visible));
}

// Has no effect outside macOS; the argument is still checked.
void set_dock_icon_visible(App&, Invocation& call) {
  Args a(call.command, call.body);
  auto visible = a.boolean("visible");
  if (reject_bad_args(call.responder, visible)) return;
  (void)visible;
  call.responder.resolve(encode_unit());
}

// ---- main-window hot key

void is_main_window_shortcut_ready(App& app, Invocation& call) {
  auto state = app.state<window_shortcut::WindowShortcutState>();
  if (!state) {
    call.responder.resolve(encode(false));
    return;
  }
  call.responder.resolve(encode(window_shortcut::is_main_window_shortcut_ready(app, *state)));
}

void configure_main_window_shortcut(App& app, Invocation& call) {
  auto state = app.state<window_shortcut::WindowShortcutState>();
  if (!state) {
    call.responder.reject("state not managed for field `state` on command "
                          "`configure_main_window_shortcut`");
    return;
  }
  Args a(call.command, call.body);
  auto shortcut = a.optional_string("shortcut");
  if (reject_bad_args(call.responder, shortcut)) return;
  reply(call.responder, window_shortcut::configure_main_window_shortcut(app, *state, *shortcut));
}

constexpr Runs kMain = Runs::main_thread;

const std::vector<Entry>& entries() {
  static const std::vector<Entry> table = {
      {{"capture_fullscreen", Runs::runtime}, capture_fullscreen},
      {{"capture_region", Runs::runtime}, capture_region},
      {{"read_auth_token", Runs::blocking_pool}, read_auth_token},
      {{"store_auth_token", Runs::blocking_pool}, store_auth_token},
      {{"clear_auth_token", Runs::blocking_pool}, clear_auth_token},
      {{"list_audio_devices", kMain}, list_audio_devices},
      {{"start_audio_capture", kMain}, start_audio_capture},
      {{"stop_audio_capture", kMain}, stop_audio_capture},
      {{"start_system_audio_capture", kMain}, start_system_audio_capture},
      {{"stop_system_audio_capture", kMain}, stop_system_audio_capture},
      {{"get_audio_capability_status", kMain}, get_audio_capability_status},
      {{"is_system_audio_capture_supported", kMain}, is_system_audio_capture_supported},
      {{"get_windows_preflight_status", kMain}, get_windows_preflight_status},
      {{"start_auto_screenshot_capture", kMain}, start_auto_screenshot_capture},
      {{"stop_auto_screenshot_capture", kMain}, stop_auto_screenshot_capture},
      {{"start_triple_click_monitoring", kMain}, start_triple_click_monitoring},
      {{"stop_triple_click_monitoring", kMain}, stop_triple_click_monitoring},
      {{"get_triple_click_monitoring_status", kMain}, get_triple_click_monitoring_status},
      {{"set_window_content_protected", kMain}, set_window_content_protected},
      {{"get_window_content_protection_status", kMain}, get_window_content_protection_status},
      {{"set_window_ignore_cursor_events", kMain}, set_window_ignore_cursor_events},
      {{"set_window_always_on_top", kMain}, set_window_always_on_top},
      {{"get_window_is_always_on_top", kMain}, get_window_is_always_on_top},
      {{"set_window_skip_taskbar", kMain}, set_window_skip_taskbar},
      {{"move_window_by", kMain}, move_window_by},
      {{"open_external_url", kMain}, open_external_url},
      {{"set_tray_visible", kMain}, set_tray_visible},
      {{"set_dock_icon_visible", kMain}, set_dock_icon_visible},
      {{"is_main_window_shortcut_ready", kMain}, is_main_window_shortcut_ready},
      {{"configure_main_window_shortcut", kMain}, configure_main_window_shortcut},
  };
  return table;
}

const Entry* find(std::string_view name) {
  static const auto index = [] {
    std::unordered_map<std::string_view, const Entry*> m;
    for (const auto& e : entries()) m.emplace(e.info.name, &e);
    return m;
  }();
  auto it = index.find(name);
  return it == index.end() ? nullptr : it->second;
}

// Runs an asynchronous body; whatever happens, the call gets its reply.
void run_task(const Entry* entry, App* app, Invocation call) {
  try {
    entry->body(*app, call);
  } catch (const std::exception& e) {
    call.responder.reject(e.what());
  } catch (...) {
    call.responder.reject("command " + call.command + " failed");
  }
}

}  // namespace

const std::vector<CommandInfo>& command_table() {
  static const std::vector<CommandInfo> infos = [] {
    std::vector<CommandInfo> v;
    for (const auto& e : entries()) v.push_back(e.info);
    return v;
  }();
  return infos;
}

bool dispatch_command(App& app, Invocation& call) {
  const Entry* entry = find(call.command);
  if (!entry) return false;
  switch (entry->info.runs) {
    case Runs::main_thread:
      entry->body(app, call);
      break;
    case Runs::runtime:
      runtime::spawn([entry, app = &app, call] { run_task(entry, app, call); });
      break;
    case Runs::blocking_pool:
      runtime::spawn([entry, app = &app, call] {
        runtime::spawn_blocking([entry, app, call] { run_task(entry, app, call); });
      });
      break;
  }
  return true;
}

}  // namespace brindlow::lib
