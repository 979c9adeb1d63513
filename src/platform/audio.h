// Audio endpoints and shared-mode capture, in the call order of the Windows
// audio stack: prepare the thread, create an enumerator, pick the default or
// a chosen endpoint, activate a client on it, read its mix format, initialise
// the client on that format, get its capture client, start, read packets,
// stop. Every backend follows this order, so the audio module's error texts
// map one to one onto the calls, and the module's format conversion is the
// same for every backend.
//
// Errors are the failing call's cause in a debug form such as
// `Error { code: 5, message: "No such entity" }`; the audio module puts its
// own words in front ("Failed to activate audio client: ...").
//
// Objects are used on the thread that created them. Each object keeps what
// it needs alive, so they may be released in any order (the module releases
// them in reverse order of creation).
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/result.h"

namespace brindlow::platform {

// Render endpoints (output devices, captured as loopback) and capture
// endpoints (input devices).
enum class AudioFlow { render, capture };

struct AudioGuid {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::array<std::uint8_t, 8> data4{};
  friend bool operator==(const AudioGuid&, const AudioGuid&) = default;
};

// Wave format tags and the two extensible sub-formats the converter reads.
inline constexpr std::uint16_t kWaveFormatUnknown = 0;
inline constexpr std::uint16_t kWaveFormatPcm = 1;
inline constexpr std::uint16_t kWaveFormatIeeeFloat = 3;
inline constexpr std::uint16_t kWaveFormatAlaw = 6;
inline constexpr std::uint16_t kWaveFormatMulaw = 7;
inline constexpr std::uint16_t kWaveFormatExtensible = 0xFFFE;
inline constexpr AudioGuid kSubtypePcm{0x00000001, 0x0000, 0x0010,
                                       {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
inline constexpr AudioGuid kSubtypeIeeeFloat{0x00000003, 0x0000, 0x0010,
                                             {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// A device's shared-mode format: the fields of a wave format header, with the
// sub-format for the extensible tag. Samples are little-endian, channels
// interleaved.
struct AudioWaveFormat {
  std::uint16_t format_tag = kWaveFormatUnknown;
  std::uint16_t channels = 0;
  std::uint32_t samples_per_sec = 0;
  std::uint16_t block_align = 0;  // bytes per frame
  std::uint16_t bits_per_sample = 0;
  AudioGuid sub_format{};  // read only when format_tag is kWaveFormatExtensible
  friend bool operator==(const AudioWaveFormat&, const AudioWaveFormat&) = default;
};

// How long the calls of one enumerator (and everything opened through it) may
// wait for the audio service, and a flag that ends every wait at once when it
// is set (a stop during set-up). A wait that runs out fails with a time-out
// error; a cancelled wait fails with a cancellation error.
struct AudioWait {
  const std::atomic<bool>* cancel = nullptr;
  std::chrono::milliseconds timeout{2000};
};

// One packet of captured frames, valid until release_buffer.
struct AudioBuffer {
  const std::uint8_t* data = nullptr;
  std::uint32_t frames = 0;
  bool silent = false;  // the packet is silence; data is not to be read
};

class AudioCaptureClient {
 public:
  virtual ~AudioCaptureClient() = default;
  // Frames in the next packet; 0 when no whole packet is waiting. Fails once
  // the device is gone.
  virtual Result<std::uint32_t> next_packet_size() = 0;
  virtual Result<AudioBuffer> get_buffer() = 0;
  virtual Status release_buffer(std::uint32_t frames) = 0;
};

struct AudioClientSettings {
  bool loopback = false;  // capture what a render endpoint plays
  std::int64_t buffer_duration_hns = 10'000'000;  // units of 100 ns
  AudioWaveFormat format;  // must be the endpoint's mix format
};

class AudioClient {
 public:
  virtual ~AudioClient() = default;
  // nullopt when the device reports no format.
  virtual Result<std::optional<AudioWaveFormat>> mix_format() = 0;
  virtual Status initialize(const AudioClientSettings& settings) = 0;
  virtual Result<std::unique_ptr<AudioCaptureClient>> capture_client() = 0;
  virtual Status start() = 0;
  virtual Status stop() = 0;
};

class AudioEndpoint {
 public:
  virtual ~AudioEndpoint() = default;
  virtual Result<std::string> id() = 0;
  // The device's friendly name as the system stores it (possibly empty).
  virtual Result<std::string> friendly_name() = 0;
  virtual Result<std::unique_ptr<AudioClient>> activate() = 0;
};

class AudioEndpointCollection {
 public:
  virtual ~AudioEndpointCollection() = default;
  virtual Result<std::uint32_t> count() = 0;
  virtual Result<std::unique_ptr<AudioEndpoint>> item(std::uint32_t index) = 0;
};

class AudioDeviceEnumerator {
 public:
  virtual ~AudioDeviceEnumerator() = default;
  virtual Result<std::unique_ptr<AudioEndpoint>> default_endpoint(AudioFlow flow) = 0;
  // An endpoint by the identifier that AudioEndpoint::id reports.
  virtual Result<std::unique_ptr<AudioEndpoint>> device(const std::string& id) = 0;
  // The active endpoints of one flow, in the system's enumeration order.
  virtual Result<std::unique_ptr<AudioEndpointCollection>> active_endpoints(AudioFlow flow) = 0;
};

// The calling thread, prepared for audio calls until this is released.
class AudioThread {
 public:
  virtual ~AudioThread() = default;
  virtual Result<std::unique_ptr<AudioDeviceEnumerator>> create_enumerator(AudioWait wait) = 0;
};

class AudioHost {
 public:
  virtual ~AudioHost() = default;
  virtual Result<std::unique_ptr<AudioThread>> initialize_thread() = 0;
};

// The audio host the program was linked with (PulseAudio on Linux, the
// scriptable fake in unit tests).
AudioHost& audio();

}  // namespace brindlow::platform
