/*
 * Turns raw device packets into 16 kHz mono 16-bit PCM bytes in three steps. A device's format is
 * first checked and reduced to a MixFormat; decode_mono then averages each frame's channels to one
 * float, ResamplePlan interpolates those floats to the output rate, and samples_to_pcm16le clamps
 * and packs them. Each step writes into a vector supplied by the caller, so a session can reuse
 * its buffers from packet to packet. The only state carried between packets is the plan's table of
 * interpolation positions; no audio is carried over.
 */
#include "system_audio/convert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define BRINDLOW_AUDIO_SSE2 1
#endif

namespace brindlow::system_audio {

namespace {

// Must agree with the integer readers below and with the width choices in decode_mono. A width
// accepted here without a reader would decode as zeros.
bool decodable_integer_width(std::uint16_t bits) { return bits == 16 || bits == 24 || bits == 32; }

// Copies the bytes because a sample inside a packet need not be aligned for a float. The bytes are
// taken in the machine's own order.
inline float read_f32(const std::uint8_t* p) {
  float v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
// Dividing by 32768 maps the lowest value to exactly -1 and keeps the highest just below 1: the
// bytes 00 40 are 16384 and give 0.5.
inline float read_i16(const std::uint8_t* p) {
  auto v = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
  return static_cast<float>(v) / 32768.0f;
}
inline float read_i24(const std::uint8_t* p) {
  std::int32_t v = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) |
                                             (static_cast<std::uint32_t>(p[1]) << 8) |
                                             (static_cast<std::uint32_t>(p[2]) << 16));
  // Bit 23 is the sign. Subtracting 2^24 extends it to 32 bits: FF FF FF is 16777215 and becomes
  // -1.
  if (v & 0x800000) v -= 0x1000000;
  return static_cast<float>(v) / 8388608.0f;
}
inline float read_i32(const std::uint8_t* p) {
  auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) |
                                     (static_cast<std::uint32_t>(p[1]) << 8) |
                                     (static_cast<std::uint32_t>(p[2]) << 16) |
                                     (static_cast<std::uint32_t>(p[3]) << 24));
  // A float holds 24 significant bits, so the conversion rounds; the largest input, 2147483647,
  // comes out as exactly 1.
  return static_cast<float>(v) / 2147483648.0f;
}

// Dividing by a power of two is the same as multiplying by its reciprocal
// (exactly, in binary floating point); other channel counts divide.
inline bool power_of_two(std::size_t n) { return n != 0 && (n & (n - 1)) == 0; }

// Mixes frames whose channels all lie inside the frame (the usual case), with
// the sample reader fixed at compile time.
template <float (*Read)(const std::uint8_t*), std::size_t Bytes>
void mix_frames(const std::uint8_t* data, std::uint32_t frames, std::size_t channels,
                std::size_t block_align, float* out) {
  const float divisor = static_cast<float>(channels);
  if (channels == 1) {
    for (std::uint32_t f = 0; f < frames; ++f) {
      // The step is block_align, not the sample size, so padding after the samples of a frame is
      // skipped.
      out[f] = Read(data + static_cast<std::size_t>(f) * block_align);
    }
    return;
  }
  if (channels == 2) {
    for (std::uint32_t f = 0; f < frames; ++f) {
      const std::uint8_t* frame = data + static_cast<std::size_t>(f) * block_align;
      out[f] = (Read(frame) + Read(frame + Bytes)) * 0.5f;
    }
    return;
  }
  // With 4 channels the factor 0.25 is exact, so multiplying gives the same result as dividing.
  // With 6 channels 1/6 is rounded and could change the last bit, so the sum is divided.
  const bool exact_reciprocal = power_of_two(channels);
  const float reciprocal = 1.0f / divisor;
  for (std::uint32_t f = 0; f < frames; ++f) {
    const std::uint8_t* frame = data + static_cast<std::size_t>(f) * block_align;
    float sum = 0.0f;
    for (std::size_t c = 0; c < channels; ++c) sum += Read(frame + c * Bytes);
    out[f] = exact_reciprocal ? sum * reciprocal : sum / divisor;
  }
}

}  // namespace

std::string format_guid(const platform::AudioGuid& g) {
  // 32 hex digits, 4 dashes and the terminator take 37 bytes.
  char text[40];
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                static_cast<unsigned>(g.data1), static_cast<unsigned>(g.data2),
                static_cast<unsigned>(g.data3), g.data4[0], g.data4[1], g.data4[2], g.data4[3],
                g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
  return text;
}

Result<MixFormat> parse_mix_format(const platform::AudioWaveFormat& format) {
  std::uint16_t tag = format.format_tag;
  // An extensible format keeps its real encoding in the sub-format, so it is replaced by the
  // matching plain tag and both kinds share the checks below.
  if (tag == platform::kWaveFormatExtensible) {
    if (format.sub_format == platform::kSubtypePcm) {
      tag = platform::kWaveFormatPcm;
    } else if (format.sub_format == platform::kSubtypeIeeeFloat) {
      tag = platform::kWaveFormatIeeeFloat;
    } else {
      return fail("Unsupported extensible audio subformat: " + format_guid(format.sub_format));
    }
  }
  MixFormat mix;
  if (tag == platform::kWaveFormatPcm) {
    mix.is_integer = true;
  } else if (tag == platform::kWaveFormatIeeeFloat) {
    // Floats are 32-bit; other widths under this tag are read as integers.
    mix.is_integer = format.bits_per_sample != 32;
  } else {
    return fail("Unsupported audio format tag: " + std::to_string(format.format_tag));
  }
  // Also catches the float tag with an odd width: 64 bits under it counts as integer and fails
  // here, while 24 bits passes and is read as 24-bit integers.
  if (mix.is_integer && !decodable_integer_width(format.bits_per_sample)) {
    return fail("Unsupported audio sample width: " + std::to_string(format.bits_per_sample) +
                " bits");
  }
  // Zero becomes 1 to keep the MixFormat invariant: the mixer divides by channels and steps
  // through the packet by block_align.
  mix.channels = format.channels == 0 ? 1 : format.channels;
  mix.block_align = format.block_align == 0 ? 1 : format.block_align;
  mix.sample_rate = format.samples_per_sec;
  mix.bits_per_sample = format.bits_per_sample;
  return mix;
}

void decode_mono(const std::uint8_t* data, std::uint32_t frames, bool silent,
                 const MixFormat& format, std::vector<float>& out) {
  out.clear();
  if (frames == 0) return;
  // Tested before the data pointer, so a silent packet without data still yields its full number
  // of frames and the stream keeps its length.
  if (silent) {
    out.assign(frames, 0.0f);
    return;
  }
  if (data == nullptr) return;

  const std::size_t channels = format.channels == 0 ? 1 : format.channels;
  const std::size_t block_align = format.block_align == 0 ? 1 : format.block_align;
  const std::size_t bytes = std::max<std::size_t>(format.bits_per_sample / 8, 1);
  out.resize(frames);
  float* dst = out.data();

  // When all samples of a frame fit inside block_align, no read can pass the end of the packet for
  // the formats parse_mix_format accepts, so the fast loops need no bounds test. Stereo 32-bit
  // needs 2 * 4 = 8 bytes.
  if (channels * bytes <= block_align) {
#if defined(BRINDLOW_AUDIO_SSE2)
    // A block_align of 8 means the two floats fill the frame with no padding, which the fixed
    // 16-byte loads rely on.
    if (!format.is_integer && channels == 2 && block_align == 8) {
      // Packed stereo floats, four frames a step: (left + right) * 0.5.
      std::uint32_t f = 0;
      const __m128 half = _mm_set1_ps(0.5f);
      for (; f + 4 <= frames; f += 4) {
        const __m128 a = _mm_loadu_ps(reinterpret_cast<const float*>(data + 8 * std::size_t(f)));
        const __m128 b = _mm_loadu_ps(reinterpret_cast<const float*>(data + 8 * std::size_t(f) + 16));
        // a holds L0 R0 L1 R1 and b holds L2 R2 L3 R3; the even elements give the four left
        // samples and the odd ones the four right samples.
        const __m128 left = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 right = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
        _mm_storeu_ps(dst + f, _mm_mul_ps(_mm_add_ps(left, right), half));
      }
      // Handles the last one to three frames: of 10 frames, two steps take 8 and this call mixes
      // the other 2.
      if (f < frames) mix_frames<read_f32, 4>(data + 8 * std::size_t(f), frames - f, 2, 8, dst + f);
      return;
    }
#endif
    if (!format.is_integer) {
      mix_frames<read_f32, 4>(data, frames, channels, block_align, dst);
      return;
    }
    switch (format.bits_per_sample) {
      case 16: mix_frames<read_i16, 2>(data, frames, channels, block_align, dst); return;
      case 24: mix_frames<read_i24, 3>(data, frames, channels, block_align, dst); return;
      case 32: mix_frames<read_i32, 4>(data, frames, channels, block_align, dst); return;
      default: break;
    }
  }

  // General form: a channel whose sample would end past the packet adds
  // nothing; an integer width the reader does not know adds 0.
  const std::size_t total = static_cast<std::size_t>(frames) * block_align;
  const float divisor = static_cast<float>(channels);
  for (std::uint32_t f = 0; f < frames; ++f) {
    const std::size_t base = static_cast<std::size_t>(f) * block_align;
    float sum = 0.0f;
    for (std::size_t c = 0; c < channels; ++c) {
      const std::size_t start = base + c * bytes;
      // The limit is the packet, not the frame, so a channel may read into the next frame. With 2
      // channels of 16 bits, block_align 2 and 3 frames, total is 6: channel 1 of frame 0 reads
      // bytes 2 and 3, while that of frame 2 would start at 6 and is skipped.
      if (start + bytes > total) continue;
      const std::uint8_t* p = data + start;
      float v = 0.0f;
      if (!format.is_integer) {
        v = read_f32(p);
      } else if (format.bits_per_sample == 16) {
        v = read_i16(p);
      } else if (format.bits_per_sample == 24) {
        v = read_i24(p);
      } else if (format.bits_per_sample == 32) {
        v = read_i32(p);
      }
      sum += v;
    }
    // Divides by the full channel count even when channels were skipped, so those count as
    // silence.
    dst[f] = sum / divisor;
  }
}

// Builds one Tap per output sample: the two input samples around its position and their weights.
// The table depends only on packet length and rate, so it is rebuilt only when one of them
// changes.
void ResamplePlan::prepare(std::size_t n, std::uint32_t sample_rate) {
  if (n == n_ && sample_rate == rate_) return;
  n_ = n;
  rate_ = sample_rate;
  taps_.clear();
  if (n == 0 || sample_rate == kOutputSampleRate) return;
  const double ratio = static_cast<double>(kOutputSampleRate) / static_cast<double>(sample_rate);
  // Rounds up so that a partial last step still gets a sample: 100 samples at 48 kHz give 33.3,
  // hence 34.
  const auto length =
      std::max<std::size_t>(static_cast<std::size_t>(std::ceil(static_cast<double>(n) * ratio)), 1);
  taps_.resize(length);
  const std::size_t last = n - 1;
  for (std::size_t i = 0; i < length; ++i) {
    // Position of output i measured in input samples. At 8 kHz the ratio is 2, so output 3 lies at
    // 1.5 and takes half of sample 1 and half of sample 2.
    const double pos = static_cast<double>(i) / ratio;
    std::size_t k = static_cast<std::size_t>(std::floor(pos));
    if (k > last) k = last;
    // Past the last sample there is nothing to blend with, so it is repeated: for 100 samples at 8
    // kHz, output 199 lies at 99.5 and uses sample 99 for both.
    const std::size_t next = std::min(k + 1, last);
    const double frac = pos - static_cast<double>(k);
    taps_[i] = Tap{static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(next), 1.0 - frac, frac};
  }
}

void ResamplePlan::run(std::span<const float> samples, std::uint32_t sample_rate,
                       std::vector<float>& out) {
  out.clear();
  if (samples.empty()) return;
  if (sample_rate == kOutputSampleRate) {
    out.assign(samples.begin(), samples.end());
    return;
  }
  // Must come before the resize, since the number of taps is the output length.
  prepare(samples.size(), sample_rate);
  out.resize(taps_.size());
  const float* s = samples.data();
  float* dst = out.data();
  for (std::size_t i = 0; i < taps_.size(); ++i) {
    const Tap& t = taps_[i];
    dst[i] = static_cast<float>(static_cast<double>(s[t.k]) * t.keep +
                                static_cast<double>(s[t.next]) * t.frac);
  }
}

void resample_to_16k(std::span<const float> samples, std::uint32_t sample_rate,
                     std::vector<float>& out) {
  // A fresh plan computes its table on every call; code that converts a run of packets should keep
  // a ResamplePlan instead.
  ResamplePlan plan;
  plan.run(samples, sample_rate, out);
}

std::vector<float> resample_to_16k(std::span<const float> samples, std::uint32_t sample_rate) {
  std::vector<float> out;
  resample_to_16k(samples, sample_rate, out);
  return out;
}

void samples_to_pcm16le(std::span<const float> samples, std::vector<std::uint8_t>& out) {
  out.resize(samples.size() * 2);
  std::uint8_t* dst = out.data();
  std::size_t i = 0;
#if defined(BRINDLOW_AUDIO_SSE2)
  // Eight samples a step, the same steps as below: NaN to 0, clamp, scale by
  // 32,768 or 32,767, truncate; the values already fit 16 bits, so the
  // saturating pack changes none. x86 stores little-endian.
  const __m128 lower = _mm_set1_ps(-1.0f), upper = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
  const __m128 base = _mm_set1_ps(32767.0f), one = _mm_set1_ps(1.0f);
  auto scale = [&](__m128 x) {
    // x == x is false only for NaN, so the mask turns NaN into 0. It has to precede the clamp,
    // because _mm_max_ps returns its second operand for NaN and would give -1.
    x = _mm_and_ps(x, _mm_cmpeq_ps(x, x));
    x = _mm_min_ps(_mm_max_ps(x, lower), upper);
    // Adds 1 to the factor only where x is negative: -0.5 becomes -16384, and 0.5 becomes 16383.5,
    // cut to 16383.
    const __m128 factor = _mm_add_ps(base, _mm_and_ps(_mm_cmplt_ps(x, zero), one));
    return _mm_cvttps_epi32(_mm_mul_ps(x, factor));
  };
  for (; i + 8 <= samples.size(); i += 8) {
    const __m128i a = scale(_mm_loadu_ps(samples.data() + i));
    const __m128i b = scale(_mm_loadu_ps(samples.data() + i + 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * i), _mm_packs_epi32(a, b));
  }
#endif
  // Finishes the up to seven samples left by the vector loop, or does them all without SSE2. Both
  // loops must give the same bytes, so change them together.
  for (; i < samples.size(); ++i) {
    float x = samples[i];
    x = x == x ? x : 0.0f;  // NaN gives 0
    x = x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x);
    // In [-1, 1] the products stay within [-32768, 32767].
    const float scaled = x < 0.0f ? x * 32768.0f : x * 32767.0f;
    const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(scaled));  // toward zero
    // -0.5 scales to -16384, which is C000 in hex and is written as 00 C0.
    dst[2 * i] = static_cast<std::uint8_t>(u & 0xFF);
    dst[2 * i + 1] = static_cast<std::uint8_t>(u >> 8);
  }
}

std::vector<std::uint8_t> samples_to_pcm16le(std::span<const float> samples) {
  std::vector<std::uint8_t> out;
  samples_to_pcm16le(samples, out);
  return out;
}

}  // namespace brindlow::system_audio
