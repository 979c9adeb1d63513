// The JSON payloads of the audio events. Texts that come from outside (the
// caller's capture identifier, device error messages) are always encoded by
// the JSON library; the PCM bytes are written as numbers from a table, so one
// packet's payloads cost about as much as copying them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brindlow::system_audio {

// A JSON string literal for the text (invalid UTF-8 is replaced, never thrown).
std::string json_string(std::string_view text);

// The bytes as a JSON array of signed 8-bit values: 0xFF is written -1.
void write_pcm_array(std::span<const std::uint8_t> bytes, std::string& out);
std::string pcm_array(std::span<const std::uint8_t> bytes);

// The payload of "native-audio-data" for one session: {"source", "data",
// "captureId"} in that order, with the session's texts encoded once.
class NativeAudioDataWriter {
 public:
  NativeAudioDataWriter(std::string_view source, const std::optional<std::string>& capture_id);
  // `array` is the output of write_pcm_array.
  void write(std::string_view array, std::string& out) const;
  std::string payload(std::span<const std::uint8_t> bytes) const;

 private:
  std::string prefix_;  // {"source":"...","data":
  std::string suffix_;  // ,"captureId":...}
};

// The payload of "native-audio-error": {"source", "message", "captureId"}.
std::string native_audio_error_payload(std::string_view source, std::string_view message,
                                       const std::optional<std::string>& capture_id);

}  // namespace brindlow::system_audio
