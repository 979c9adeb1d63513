// The scriptable audio host for unit tests: devices with their formats and
// names, default devices, packets, and faults (an error text, an exception or
// a wait on the audio service that only a stop or the time-out ends) at any
// call. It counts the calls and the objects still open.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace brindlow::platform::fake {

enum class AudioCall {
  initialize_thread,
  create_enumerator,
  default_endpoint,
  device,
  active_endpoints,
  count,
  item,
  endpoint_id,
  friendly_name,
  activate,
  mix_format,
  initialize,
  capture_client,
  start,
  stop,
  next_packet_size,
  get_buffer,
  release_buffer,
};

struct FakeAudioDevice {
  std::string id;
  std::optional<std::string> name;  // nullopt: reading the name fails
  AudioFlow flow = AudioFlow::render;
  AudioWaveFormat format{kWaveFormatIeeeFloat, 2, 48000, 8, 32, {}};
  bool null_mix_format = false;
};

struct FakeAudioPacket {
  std::vector<std::uint8_t> bytes;
  std::uint32_t frames = 0;
  bool silent = false;
  bool null_data = false;  // hand out no data pointer
};

struct FakeAudioFault {
  enum class Kind { error, exception, hang };
  Kind kind = Kind::error;
  std::string text = "Error { code: 0, message: \"fake failure\" }";
  int skip = 0;  // matching calls that still succeed first
  std::optional<std::string> device;  // only calls about this device
};

// The wave format of common layouts, for scripting devices.
AudioWaveFormat wave_format(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                            std::uint16_t bits);

class FakeAudio {
 public:
  static FakeAudio& get();

  // Back to no devices, no defaults, no faults, no packets.
  void reset();

  void add_device(FakeAudioDevice device);
  void set_default(AudioFlow flow, std::optional<std::string> id);
  void fault(AudioCall call, FakeAudioFault fault);
  // Packets handed out once, in order, to the sessions that read the device.
  void queue_packets(const std::string& device_id, std::vector<FakeAudioPacket> packets);
  // An endless supply: every drain of the device finds `per_poll` packets.
  void stream(const std::string& device_id, FakeAudioPacket packet, int per_poll = 1);

  int calls(AudioCall call) const;
  // Objects (threads, enumerators, endpoints, clients) created and not yet released.
  int open_objects() const;
  // Hanging calls that a stop (the wait's cancel flag) ended.
  int cancelled_waits() const;
  std::vector<AudioClientSettings> initializations() const;
  // Names of the threads that created enumerators, in order.
  std::vector<std::string> enumerator_threads() const;

  struct State;

 private:
  FakeAudio();
  State* state_;
};

}  // namespace brindlow::platform::fake
