// The device list, the capability report and the readiness check.
#include <algorithm>
#include <cctype>
#include <exception>
#include <thread>

#include "platform/os.h"
#include "screenshot/screenshot.h"
#include "system_audio/capture.h"

namespace brindlow::system_audio {

namespace {

using platform::AudioWait;

// Empty text counts as blank. The loop variable is unsigned because isspace is undefined for
// negative char values.
bool is_blank(const std::string& text) {
  for (unsigned char c : text) {
    if (!std::isspace(c)) return false;
  }
  return true;
}

constexpr const char* kPlatform = "linux";

// Runs one readiness check; an exception becomes the fallback text.
template <class Check>
PreflightItem guarded_item(Check check, const char* success_message) {
  // Containing the exception here lets the caller go on to its remaining checks. A plain failure
  // keeps its own error text as the message.
  try {
    Status s = check();
    if (s) return PreflightItem{true, std::string(success_message)};
    return PreflightItem{false, s.error()};
  } catch (...) {
    return PreflightItem{false, std::string("Preflight check failed unexpectedly.")};
  }
}

}  // namespace

// Lists the active endpoints of one flow. Any failure while reading the collection or an
// endpoint's id fails the whole list, whereas a missing default or name does not.
Result<std::vector<AudioDeviceInfo>> enumerate_audio_endpoints(
    platform::AudioDeviceEnumerator& enumerator, AudioSource source) {
  const auto flow = source_flow(source);
  const std::string word(source_word(source));

  std::optional<std::string> default_id;
  // Having no default endpoint is not an error: default_id stays empty and no entry is marked as
  // default.
  if (auto endpoint = enumerator.default_endpoint(flow)) {
    if (auto id = (*endpoint)->id()) default_id = std::move(*id);
  }

  auto collection = enumerator.active_endpoints(flow);
  if (!collection) return fail("Failed to enumerate audio endpoints: " + collection.error());
  auto count = (*collection)->count();
  if (!count) return fail("Failed to get audio endpoint count: " + count.error());

  std::vector<AudioDeviceInfo> devices;
  devices.reserve(*count);
  for (std::uint32_t i = 0; i < *count; ++i) {
    auto endpoint = (*collection)->item(i);
    if (!endpoint) return fail("Failed to get audio endpoint: " + endpoint.error());
    auto id = (*endpoint)->id();
    if (!id) return fail("Failed to get audio endpoint id: " + id.error());
    AudioDeviceInfo info;
    info.id = std::move(*id);
    auto name = (*endpoint)->friendly_name();
    if (name && !is_blank(*name)) {
      info.name = std::move(*name);
    } else {
      // The number is the position in the device's enumeration, taken before sorting, so the
      // unnamed microphone at index 2 is "microphone 3" wherever it ends up in the list.
      info.name = word + " " + std::to_string(i + 1);
    }
    info.source = word;
    info.is_default = default_id && *default_id == info.id;
    devices.push_back(std::move(info));
  }
  // Defaults first, then names in byte order; equal keys keep their order.
  std::stable_sort(devices.begin(), devices.end(),
                   [](const AudioDeviceInfo& a, const AudioDeviceInfo& b) {
                     if (a.is_default != b.is_default) return a.is_default;
                     return a.name < b.name;
                   });
  return devices;
}

Result<std::vector<AudioDeviceInfo>> enumerate_audio_devices() {
  // Declared before the enumerator so that it is destroyed after it; the enumerator comes from
  // this thread object.
  auto thread = platform::audio().initialize_thread();
  if (!thread) return fail("Failed to initialize COM: " + thread.error());
  // Uses the 2 second command limit rather than the 5 seconds of capture set-up.
  auto enumerator = (*thread)->create_enumerator(AudioWait{nullptr, kCommandTimeout});
  if (!enumerator) return fail("Failed to create audio device enumerator: " + enumerator.error());
  auto outputs = enumerate_audio_endpoints(**enumerator, AudioSource::system);
  if (!outputs) return fail(outputs.error());
  auto inputs = enumerate_audio_endpoints(**enumerator, AudioSource::microphone);
  if (!inputs) return fail(inputs.error());
  std::vector<AudioDeviceInfo> all = std::move(*outputs);
  // Each group was sorted on its own and they are joined without another sort, so the default
  // microphone comes after every output device.
  all.insert(all.end(), std::make_move_iterator(inputs->begin()),
             std::make_move_iterator(inputs->end()));
  return all;
}

// Only looks the default endpoint up and does not open it, so true does not show that capture
// works; probe_audio_capture tests that. Every failure on the way counts as not available.
bool default_audio_endpoint_available(AudioSource source) {
  auto thread = platform::audio().initialize_thread();
  if (!thread) return false;
  auto enumerator = (*thread)->create_enumerator(AudioWait{nullptr, kCommandTimeout});
  if (!enumerator) return false;
  return (*enumerator)->default_endpoint(source_flow(source)).has_value();
}

// Opens and starts the default device, lets it run for 50 ms and stops it. No packets are read, so
// success means the stream could be started and stopped, not that sound arrived.
Status probe_audio_capture(std::string_view source_text) {
  auto source = parse_source(source_text);
  if (!source) return fail("Unsupported audio source: " + std::string(source_text));
  auto opened = open_capture(*source, std::nullopt, AudioWait{nullptr, kCommandTimeout});
  if (!opened) return fail(opened.error());
  std::this_thread::sleep_for(kProbeDuration);
  // Stopped explicitly so that a failure to stop is reported as a failed probe; the opened objects
  // are released on return.
  if (auto s = opened->client->stop(); !s) return fail("Failed to stop audio client: " + s.error());
  return ok();
}

// ---------------------------------------------------------------- commands

std::vector<AudioDeviceInfo> list_audio_devices() {
  // Callers cannot tell a failure from a machine without devices, since both give an empty list.
  // An error in one flow also drops the devices found in the other.
  try {
    auto devices = enumerate_audio_devices();
    if (devices) return std::move(*devices);
  } catch (...) {
    // Like every failure of the list: an empty list.
  }
  return {};
}

AudioCapabilityReport get_audio_capability_status() {
  AudioCapabilityReport report;
  report.platform = kPlatform;
  report.native_supported = true;
  // Each source has its own guard, so an exception while checking one leaves the other's result
  // intact.
  auto available = [](AudioSource source) {
    try {
      return default_audio_endpoint_available(source);
    } catch (...) {
      return false;
    }
  };
  report.system.available = available(AudioSource::system);
  // Permission, device name and message are fixed texts for both sources; only the available flags
  // are looked up at run time.
  report.system.permission = "granted";
  report.system.device_name = "Default system output";
  report.system.message = "Captured with WASAPI loopback.";
  report.microphone.available = available(AudioSource::microphone);
  report.microphone.permission = "unknown";
  report.microphone.device_name = "Default microphone";
  report.microphone.message =
      "Captured with the Windows default input device. Windows privacy settings can still block "
      "microphone access.";
  return report;
}

WindowsPreflightStatus get_windows_preflight_status() {
  WindowsPreflightStatus status;
  status.platform = kPlatform;
  // All three outcomes set is_elevated; when the check fails or throws, it is false and
  // elevation_message holds the reason.
  try {
    auto elevated = platform::os().process_elevated();
    if (elevated) {
      status.is_elevated = *elevated;
      status.elevation_message = std::nullopt;
    } else {
      status.is_elevated = false;
      status.elevation_message = elevated.error();
    }
  } catch (...) {
    status.is_elevated = false;
    status.elevation_message = "Windows privilege check failed unexpectedly.";
  }
  // The checks run one after another on the calling thread, and each audio probe that opens its
  // device sleeps for 50 ms, so the call blocks for their combined time.
  status.system_audio = guarded_item([] { return probe_audio_capture("system"); },
                                     "System audio capture is available.");
  status.microphone = guarded_item([] { return probe_audio_capture("microphone"); },
                                   "Microphone capture is available.");
  status.screenshot = guarded_item([] { return screenshot::probe_screen_capture(); },
                                   "Screenshot capture is available.");
  status.mouse_hook = guarded_item([] { return screenshot::probe_mouse_hook(); },
                                   "Region screenshot listener is available.");
  return status;
}

}  // namespace brindlow::system_audio
