// The audio module's own operations behind the commands: capture sessions
// and their slots, device selection, packet draining and event emission, the
// device list and the probes. Used by the command bodies and by tests.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "desktop/app.h"
#include "platform/audio.h"
#include "system_audio/convert.h"
#include "system_audio/payload.h"
#include "system_audio/system_audio.h"

namespace brindlow::system_audio {

enum class AudioSource { system, microphone };

// "system" or "microphone", compared exactly.
std::optional<AudioSource> parse_source(std::string_view text);
std::string_view source_word(AudioSource source);
platform::AudioFlow source_flow(AudioSource source);

// How long a capture thread waits for the audio service during set-up before
// it reports a time-out (a stop ends the wait at once), and how long the
// synchronous commands on the main thread wait for it.
inline constexpr std::chrono::milliseconds kCaptureSetupTimeout{5000};
inline constexpr std::chrono::milliseconds kCommandTimeout{2000};
inline constexpr std::chrono::milliseconds kPollInterval{10};
inline constexpr std::chrono::milliseconds kProbeDuration{50};
inline constexpr std::int64_t kBufferDurationHns = 10'000'000;  // 1 second

// Name of a capture thread: "native-audio-" and the source word.
std::string capture_thread_name(AudioSource source);

Status start_capture_for_source(desktop::App& app, std::string_view source,
                                std::optional<std::string> device_id,
                                std::optional<std::string> capture_id);
Status stop_capture_for_source(std::string_view source,
                               const std::optional<std::string>& capture_id);

// The default endpoint of the source's flow, or the chosen one when the
// identifier is not blank.
Result<std::unique_ptr<platform::AudioEndpoint>> select_audio_endpoint(
    platform::AudioDeviceEnumerator& enumerator, AudioSource source,
    const std::optional<std::string>& device_id);

// A device opened for capture and started. Members are in creation order, so
// they are released in reverse.
struct OpenedCapture {
  std::unique_ptr<platform::AudioThread> thread;
  std::unique_ptr<platform::AudioDeviceEnumerator> enumerator;
  std::unique_ptr<platform::AudioEndpoint> endpoint;
  std::unique_ptr<platform::AudioClient> client;
  std::unique_ptr<platform::AudioCaptureClient> capture;
  MixFormat mix;
};
Result<OpenedCapture> open_capture(AudioSource source, const std::optional<std::string>& device_id,
                                   platform::AudioWait wait);

// Turns packets into events for one session, reusing its buffers.
class PacketConverter {
 public:
  PacketConverter(AudioSource source, const std::optional<std::string>& capture_id);
  // Converts one packet and emits its events when it gave samples.
  void deliver(desktop::App& app, const platform::AudioBuffer& buffer, const MixFormat& mix);

 private:
  AudioSource source_;
  NativeAudioDataWriter writer_;
  ResamplePlan resampler_;
  std::vector<float> mono_;
  std::vector<float> resampled_;
  std::vector<std::uint8_t> pcm_;
  std::string array_;
  std::string payload_;
};

// Reads and converts every waiting packet.
Status drain_capture_packets(desktop::App& app, PacketConverter& converter,
                             platform::AudioCaptureClient& capture, const MixFormat& mix);

// The capture thread's work; returns when the flag is set or an error ends it.
Status capture_audio_until_stopped(desktop::App& app, AudioSource source,
                                   const std::atomic<bool>& stop,
                                   const std::optional<std::string>& device_id,
                                   const std::optional<std::string>& capture_id);

void emit_audio_error(desktop::App& app, AudioSource source, const std::string& message,
                      const std::optional<std::string>& capture_id);

Result<std::vector<AudioDeviceInfo>> enumerate_audio_endpoints(
    platform::AudioDeviceEnumerator& enumerator, AudioSource source);
Result<std::vector<AudioDeviceInfo>> enumerate_audio_devices();
bool default_audio_endpoint_available(AudioSource source);
Status probe_audio_capture(std::string_view source);

}  // namespace brindlow::system_audio
