/*
 * Turns a page's shortcut commands into calls on the app's hot-key service and answers each
 * through the call's responder. Arguments are checked first, then the accelerator text is parsed,
 * and only then is the service asked. A registration leaves behind a handler that outlives the
 * call and sends later key events to the channel the page named.
 */
#include "desktop/global_shortcut_facility.h"

#include <atomic>

#include "common/json_text.h"
#include "desktop/args.h"

namespace brindlow::desktop {

using nlohmann::json;

bool GlobalShortcutFacility::handle(App& app, Invocation& call) {
  const std::string& c = call.command;
  // False leaves the call unanswered; past this point the result is true even when the call was
  // rejected.
  if (c != "global_shortcut.register" && c != "global_shortcut.unregister" &&
      c != "global_shortcut.is_registered") {
    return false;
  }
  Args args(c, call.body);
  if (c == "global_shortcut.is_registered") {
    auto text = args.string("shortcut");
    if (reject_bad_args(call.responder, text)) return true;
    auto accel = parse_accelerator(*text);
    if (!accel) {
      call.responder.reject(accel.error());
      return true;
    }
    call.responder.resolve(app.hotkeys().is_registered(*accel) ? "true" : "false");
    return true;
  }
  auto list = args.strings("shortcuts");
  if (reject_bad_args(call.responder, list)) return true;
  // The whole list is parsed before the service is touched, so one malformed shortcut rejects the
  // request with nothing changed.
  std::vector<std::pair<std::string, Accelerator>> parsed;
  for (const auto& item : *list) {
    auto accel = parse_accelerator(item);
    if (!accel) {
      call.responder.reject(accel.error());
      return true;
    }
    parsed.emplace_back(item, *accel);
  }
  if (c == "global_shortcut.unregister") {
    for (auto& [text, accel] : parsed) {
      if (auto s = app.hotkeys().unregister(accel); !s) {
        call.responder.reject(s.error());
        return true;
      }
    }
    call.responder.resolve("null");
    return true;
  }
  auto channel = args.i64("channel");
  if (reject_bad_args(call.responder, channel)) return true;
  std::int64_t channel_id = *channel;
  // Shared by all calls and never reset: if the first request registers two shortcuts they get 1
  // and 2, and the next request starts at 3.
  static std::atomic<std::int64_t> next_id{1};
  for (auto& [text, accel] : parsed) {
    std::int64_t id = next_id++;
    std::string label = call.window_label;
    App* app_ptr = &app;
    // Captures copies because call and parsed are gone when a key is pressed; app is held by
    // pointer and must outlive the registration.
    auto handler = [app_ptr, label, channel_id, id, text = text](const Accelerator&,
                                                                 HotKeyState state) {
      json message;
      message["shortcut"] = text;
      message["id"] = id;
      message["state"] = state == HotKeyState::pressed ? "Pressed" : "Released";
      app_ptr->send_to_channel(label, channel_id, json_text(message));
    };
    if (auto s = app.hotkeys().register_hotkey(accel, handler); !s) {
      call.responder.reject(s.error());
      return true;
    }
  }
  call.responder.resolve("null");
  return true;
}

}  // namespace brindlow::desktop
