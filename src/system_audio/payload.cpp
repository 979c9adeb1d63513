/*
 * Turns audio bytes and messages into the JSON text of the audio events. For data, write_pcm_array
 * copies ready-made texts from a table into one buffer, and NativeAudioDataWriter joins that array
 * between a prefix and a suffix built once in its constructor. Error payloads are built as an
 * ordered JSON object instead.
 */
#include "system_audio/payload.h"

#include <array>
#include <cstring>

#include <nlohmann/json.hpp>

#include "common/json_text.h"

namespace brindlow::system_audio {

namespace {

using ordered_json = nlohmann::ordered_json;

// "-128," ... "127," for every byte value, padded to 8 bytes so each is
// written with one fixed-size copy, with its length.
struct ByteTexts {
  // Indexed by the unsigned byte: 200 becomes -56 as int8_t, so its entry is "-56," with length 4.
  // The longest entry, "-128,", takes 5 of the 8 characters.
  std::array<std::array<char, 8>, 256> text{};
  std::array<std::uint8_t, 256> length{};
  ByteTexts() {
    for (int b = 0; b < 256; ++b) {
      int v = static_cast<std::int8_t>(static_cast<std::uint8_t>(b));
      std::string s = std::to_string(v) + ",";
      std::memcpy(text[b].data(), s.data(), s.size());
      length[b] = static_cast<std::uint8_t>(s.size());
    }
  }
};

const ByteTexts& byte_texts() {
  static const ByteTexts texts;
  return texts;
}

}  // namespace

std::string json_string(std::string_view text) { return json_text(ordered_json(std::string(text))); }

void write_pcm_array(std::span<const std::uint8_t> bytes, std::string& out) {
  const ByteTexts& t = byte_texts();
  // At most 5 characters a byte, and room for the last 8-byte copy.
  out.resize(2 + bytes.size() * 5 + 8);
  // Taken after the resize, which may move the buffer; out must not be resized again until the
  // last write through p.
  char* p = out.data();
  *p++ = '[';
  // Two bytes a step: one length addition per pair keeps the chain short.
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const std::uint8_t lo = bytes[i], hi = bytes[i + 1];
    std::memcpy(p, t.text[lo].data(), 8);  // only length[lo] of them count
    // Starts right after the first text's comma and overwrites the padding left there: bytes 5 and
    // 255 give "5," then "-1,", and p moves by 2 + 3.
    std::memcpy(p + t.length[lo], t.text[hi].data(), 8);
    p += t.length[lo] + t.length[hi];
  }
  if (i < bytes.size()) {
    std::memcpy(p, t.text[bytes[i]].data(), 8);
    p += t.length[bytes[i]];
  }
  // An empty span wrote no comma; stepping back then would overwrite the bracket and give "]"
  // instead of "[]".
  if (!bytes.empty()) --p;  // the last comma
  *p++ = ']';
  out.resize(static_cast<std::size_t>(p - out.data()));
}

std::string pcm_array(std::span<const std::uint8_t> bytes) {
  std::string out;
  write_pcm_array(bytes, out);
  return out;
}

NativeAudioDataWriter::NativeAudioDataWriter(std::string_view source,
                                             const std::optional<std::string>& capture_id) {
  prefix_ = "{\"source\":" + json_string(source) + ",\"data\":";
  suffix_ = ",\"captureId\":" + (capture_id ? json_string(*capture_id) : std::string("null")) + "}";
}

// Clears out before reading array, so array must not be a view into out. The array text is
// inserted as it is, without a check that it is JSON.
void NativeAudioDataWriter::write(std::string_view array, std::string& out) const {
  out.clear();
  out.reserve(prefix_.size() + array.size() + suffix_.size());
  out.append(prefix_).append(array).append(suffix_);
}

std::string NativeAudioDataWriter::payload(std::span<const std::uint8_t> bytes) const {
  std::string out;
  write(pcm_array(bytes), out);
  return out;
}

std::string native_audio_error_payload(std::string_view source, std::string_view message,
                                       const std::optional<std::string>& capture_id) {
  ordered_json payload;
  payload["source"] = std::string(source);
  payload["message"] = std::string(message);
  payload["captureId"] = capture_id ? ordered_json(*capture_id) : ordered_json(nullptr);
  return json_text(payload);
}

}  // namespace brindlow::system_audio
