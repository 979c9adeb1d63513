#include "lib/encoders.h"

#include <nlohmann/json.hpp>

#include "common/json_text.h"
#include "screenshot/triple_click.h"

namespace brindlow::lib {
namespace {

using nlohmann::ordered_json;

ordered_json optional_text(const std::optional<std::string>& v) {
  return v ? ordered_json(*v) : ordered_json(nullptr);
}

ordered_json source_capability(const system_audio::AudioSourceCapability& c) {
  ordered_json j;
  j["available"] = c.available;
  j["permission"] = c.permission;
  j["device_name"] = optional_text(c.device_name);
  j["message"] = optional_text(c.message);
  return j;
}

ordered_json preflight_item(const system_audio::PreflightItem& item) {
  ordered_json j;
  j["available"] = item.available;
  j["message"] = optional_text(item.message);
  return j;
}

}  // namespace

std::string encode_unit() { return "null"; }

std::string encode(bool value) { return value ? "true" : "false"; }

std::string encode(const std::optional<std::string>& value) { return json_text(optional_text(value)); }

std::string encode(const std::vector<system_audio::AudioDeviceInfo>& devices) {
  ordered_json list = ordered_json::array();
  for (const auto& d : devices) {
    ordered_json j;
    j["id"] = d.id;
    j["name"] = d.name;
    j["source"] = d.source;
    j["is_default"] = d.is_default;
    list.push_back(std::move(j));
  }
  return json_text(list);
}

std::string encode(const system_audio::AudioCapabilityReport& report) {
  ordered_json j;
  j["platform"] = report.platform;
  j["native_supported"] = report.native_supported;
  j["system"] = source_capability(report.system);
  j["microphone"] = source_capability(report.microphone);
  return json_text(j);
}

std::string encode(const system_audio::WindowsPreflightStatus& status) {
  ordered_json j;
  j["platform"] = status.platform;
  j["isElevated"] = status.is_elevated;
  j["elevationMessage"] = optional_text(status.elevation_message);
  j["systemAudio"] = preflight_item(status.system_audio);
  j["microphone"] = preflight_item(status.microphone);
  j["screenshot"] = preflight_item(status.screenshot);
  j["mouseHook"] = preflight_item(status.mouse_hook);
  return json_text(j);
}

std::string encode(const window_privacy::ContentProtectionStatus& status) {
  return window_privacy::status_json(status);
}

std::string encode(const screenshot::TripleClickStatus& status) {
  return screenshot::encode_triple_click_status(status);
}

}  // namespace brindlow::lib
