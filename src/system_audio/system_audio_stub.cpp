// Placeholder bodies until native audio capture is built.
#include "common/not_available.h"
#include "system_audio/system_audio.h"

namespace brindlow::system_audio {

// An empty list, not a failure: to a caller this looks the same as a machine without audio
// devices.
std::vector<AudioDeviceInfo> list_audio_devices() { return {}; }

// The parameters are unnamed because none is read; the application is left untouched.
Status start_audio_capture(desktop::App&, const std::string&, std::optional<bool>,
                           std::optional<std::string>, std::optional<std::string>) {
  return not_available("start_audio_capture");
}
Status stop_audio_capture(const std::string&, std::optional<std::string>) {
  return not_available("stop_audio_capture");
}
Status start_system_audio_capture(desktop::App&) {
  return not_available("start_system_audio_capture");
}
Status stop_system_audio_capture() { return not_available("stop_system_audio_capture"); }

AudioCapabilityReport get_audio_capability_status() {
  AudioCapabilityReport r;
  r.platform = "linux";
  r.system.permission = "unknown";
  r.system.message = "Native audio capture is not available yet.";
  // Copied only after system is filled in, so both sources carry the same permission and message;
  // fields set on system later would not reach microphone.
  r.microphone = r.system;
  return r;
}

WindowsPreflightStatus get_windows_preflight_status() {
  WindowsPreflightStatus s;
  s.platform = "linux";
  PreflightItem missing{false, "This check is not available yet."};
  // The four checks share one text. is_elevated keeps its default of false, with no elevation
  // message.
  s.system_audio = s.microphone = s.screenshot = s.mouse_hook = missing;
  return s;
}

}  // namespace brindlow::system_audio
