// Reply encoders: compact JSON with the keys in the order the page expects.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "screenshot/screenshot.h"
#include "system_audio/system_audio.h"
#include "window_privacy/window_privacy.h"

namespace brindlow::lib {

std::string encode_unit();
std::string encode(bool value);
std::string encode(const std::optional<std::string>& value);
std::string encode(const std::vector<system_audio::AudioDeviceInfo>& devices);
std::string encode(const system_audio::AudioCapabilityReport& report);
std::string encode(const system_audio::WindowsPreflightStatus& status);
std::string encode(const window_privacy::ContentProtectionStatus& status);
std::string encode(const screenshot::TripleClickStatus& status);

}  // namespace brindlow::lib
