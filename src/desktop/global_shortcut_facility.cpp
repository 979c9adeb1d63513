#include "desktop/global_shortcut_facility.h"

#include <atomic>

#include "common/json_text.h"
#include "desktop/args.h"

namespace brindlow::desktop {

using nlohmann::json;

bool GlobalShortcutFacility::handle(App& app, Invocation& call) {
  const std::string& c = call.command;
  if (c != "global_shortcut.register" && c != "global_shortcut.unregister" &&
      c != "global_shortcut.is_registered") {
    return false;
  }
  const json* body = std::get_if<json>(&call.body);
  if (!body || !body->is_object()) {
    call.responder.reject("invalid args for command `" + c + "`: expected an object");
    return true;
  }
  if (c == "global_shortcut.is_registered") {
    auto text = Args(c, call.body).string("shortcut");
    if (!text) {
      call.responder.reject(text.error());
      return true;
    }
    auto accel = parse_accelerator(*text);
    if (!accel) {
      call.responder.reject(accel.error());
      return true;
    }
    call.responder.resolve(app.hotkeys().is_registered(*accel) ? "true" : "false");
    return true;
  }
  auto list = body->find("shortcuts");
  if (list == body->end() || !list->is_array()) {
    call.responder.reject("invalid args `shortcuts` for command `" + c + "`: expected a sequence");
    return true;
  }
  std::vector<std::pair<std::string, Accelerator>> parsed;
  for (const auto& item : *list) {
    if (!item.is_string()) {
      call.responder.reject("invalid args `shortcuts` for command `" + c +
                            "`: expected a sequence of strings");
      return true;
    }
    auto accel = parse_accelerator(item.get<std::string>());
    if (!accel) {
      call.responder.reject(accel.error());
      return true;
    }
    parsed.emplace_back(item.get<std::string>(), *accel);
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
  auto channel = body->find("channel");
  if (channel == body->end() || !channel->is_number_integer()) {
    call.responder.reject("invalid args `channel` for command `" + c + "`: expected a channel");
    return true;
  }
  std::int64_t channel_id = channel->get<std::int64_t>();
  static std::atomic<std::int64_t> next_id{1};
  for (auto& [text, accel] : parsed) {
    std::int64_t id = next_id++;
    std::string label = call.window_label;
    App* app_ptr = &app;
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
