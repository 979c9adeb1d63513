// Native audio capture (system loopback and microphone), the device list and
// the readiness check.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "desktop/app.h"

namespace brindlow::system_audio {

struct AudioDeviceInfo {
  std::string id;
  std::string name;
  std::string source;  // "system" or "microphone"
  bool is_default = false;
};

// An empty optional means "no value given", which stays distinct from an empty text. A
// default-built capability reports the source as unavailable.
struct AudioSourceCapability {
  bool available = false;
  std::string permission;
  std::optional<std::string> device_name;
  std::optional<std::string> message;
};

struct AudioCapabilityReport {
  std::string platform;
  bool native_supported = true;
  AudioSourceCapability system;
  AudioSourceCapability microphone;
};

// An aggregate that is brace-initialised by position, as in {false, "text"}; reordering the
// members would change or break such initialisers.
struct PreflightItem {
  bool available = false;
  std::optional<std::string> message;
};

// Each check carries its own message, so one can fail without hiding the outcome of the others;
// the elevation flag has a separate text.
struct WindowsPreflightStatus {
  std::string platform;
  bool is_elevated = false;
  std::optional<std::string> elevation_message;
  PreflightItem system_audio;
  PreflightItem microphone;
  PreflightItem screenshot;
  PreflightItem mouse_hook;
};

std::vector<AudioDeviceInfo> list_audio_devices();
// The optional arguments keep "not given" apart from false or an empty text. The outcome comes
// back as a Status, so callers have to test it.
Status start_audio_capture(desktop::App& app, const std::string& source,
                           std::optional<bool> include_self_audio,
                           std::optional<std::string> device_id,
                           std::optional<std::string> capture_id);
Status stop_audio_capture(const std::string& source, std::optional<std::string> capture_id);
Status start_system_audio_capture(desktop::App& app);
Status stop_system_audio_capture();
AudioCapabilityReport get_audio_capability_status();
WindowsPreflightStatus get_windows_preflight_status();

}  // namespace brindlow::system_audio
