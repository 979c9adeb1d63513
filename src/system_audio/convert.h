// The conversion core of audio capture: a device's mix format is read into a
// MixFormat, every packet is mixed down to mono, resampled to 16 kHz and
// written as signed 16-bit little-endian PCM. Shared by every platform
// backend.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "platform/audio.h"

namespace brindlow::system_audio {

inline constexpr std::uint32_t kOutputSampleRate = 16000;

// The part of a device's mix format that the conversion uses.
struct MixFormat {
  std::size_t channels = 1;     // never 0
  std::size_t block_align = 1;  // bytes per frame over all channels, never 0
  std::uint32_t sample_rate = 0;
  std::uint16_t bits_per_sample = 0;
  bool is_integer = true;  // false: 32-bit IEEE float samples
  friend bool operator==(const MixFormat&, const MixFormat&) = default;
};

// Reads the format tag (PCM, IEEE float, or extensible with the PCM or float
// sub-format), channels, rate, block alignment and sample width. Only sample
// encodings the converter decodes are accepted: signed integers of 16, 24 or
// 32 bits and 32-bit floats; anything else fails here, before a stream starts,
// instead of being captured as silence.
Result<MixFormat> parse_mix_format(const platform::AudioWaveFormat& format);

// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", upper-case, without braces.
std::string format_guid(const platform::AudioGuid& guid);

// Mixes one packet down to mono samples in [-1, 1] (integers) or as stored
// (floats), appending to `out` after clearing it. A silent packet gives one 0
// per frame; no frames, or no data without the silent flag, give nothing.
void decode_mono(const std::uint8_t* data, std::uint32_t frames, bool silent,
                 const MixFormat& format, std::vector<float>& out);

// Linear interpolation of one packet to 16 kHz; no state is kept between
// packets. A rate of 16,000 passes the samples unchanged.
void resample_to_16k(std::span<const float> samples, std::uint32_t sample_rate,
                     std::vector<float>& out);

// The same resampler with its interpolation positions kept for the last
// packet length and rate (a capture's packets all have the same length).
class ResamplePlan {
 public:
  void run(std::span<const float> samples, std::uint32_t sample_rate, std::vector<float>& out);

 private:
  struct Tap {
    std::uint32_t k, next;
    double keep, frac;  // 1 - frac, frac
  };
  void prepare(std::size_t n, std::uint32_t sample_rate);
  std::size_t n_ = 0;
  std::uint32_t rate_ = 0;
  std::vector<Tap> taps_;
};
std::vector<float> resample_to_16k(std::span<const float> samples, std::uint32_t sample_rate);

// Clamps to [-1, 1], scales by 32,768 below 0 and 32,767 otherwise, truncates
// toward zero and writes each sample low byte first. NaN gives 0.
void samples_to_pcm16le(std::span<const float> samples, std::vector<std::uint8_t>& out);
std::vector<std::uint8_t> samples_to_pcm16le(std::span<const float> samples);

}  // namespace brindlow::system_audio
