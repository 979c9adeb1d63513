// The conversion core and the event payloads of audio capture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include <nlohmann/json.hpp>

#include "system_audio/convert.h"
#include "system_audio/payload.h"

namespace brindlow::system_audio {
namespace {

using platform::AudioWaveFormat;

// Packs the values back to back as raw 4-byte floats in the host's byte order, which is how the
// float tests hand packets to decode_mono. memcpy keeps the exact bit pattern, so NaN and the sign
// of zero survive, and the byte buffer needs no float alignment.
std::vector<std::uint8_t> floats(std::initializer_list<float> values) {
  std::vector<std::uint8_t> bytes(values.size() * 4);
  std::size_t i = 0;
  for (float v : values) std::memcpy(bytes.data() + 4 * i++, &v, 4);
  return bytes;
}

// Reads each byte as two's complement, so 0xFF becomes -1 and 0x80 becomes -128, the form the
// event payload uses. Widening to int also makes a failed comparison print numbers rather than
// characters.
std::vector<int> as_signed(const std::vector<std::uint8_t>& bytes) {
  std::vector<int> out;
  for (auto b : bytes) out.push_back(static_cast<std::int8_t>(b));
  return out;
}

// The positional fields are channels, bytes per frame, sample rate, bits per sample and
// is_integer, so their order must match MixFormat. Interleaved 32-bit floats take 4 bytes per
// channel, which makes a stereo frame 8 bytes.
MixFormat float_format(std::size_t channels, std::uint32_t rate) {
  return MixFormat{channels, channels * 4, rate, 32, false};
}

// The whole path of one packet: mono, 16 kHz, PCM bytes.
std::vector<std::uint8_t> convert(const std::vector<std::uint8_t>& data, std::uint32_t frames,
                                  const MixFormat& format, bool silent = false) {
  std::vector<float> mono, resampled;
  // An empty vector's data() may or may not be null, so the empty case is passed as an explicit
  // nullptr. That gives the silent and no-data tests one definite input.
  decode_mono(data.empty() ? nullptr : data.data(), frames, silent, format, mono);
  resample_to_16k(mono, format.sample_rate, resampled);
  return samples_to_pcm16le(resampled);
}

// One frame at 16 kHz skips resampling, so each case yields exactly one sample, sent low byte
// first. For 0.5 in both channels the mean is 0.5, 0.5 * 32767 = 16383.5 truncates to 16383 =
// 0x3FFF, and the bytes FF 3F read as -1, 63.
TEST(SystemAudioConvert, ByteExamples) {
  struct Case {
    const char* what;
    std::vector<float> frame;  // one stereo float frame
    std::vector<int> bytes;    // as the event sends them
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Positive samples scale by 32767 and negative ones by 32768, so both ends of the 16-bit range
  // are reachable: 1.0 gives 0x7FFF, sent as -1, 127, and -1.0 gives 0x8000, sent as 0, -128.
  // Values outside -1 to 1 must land on those same two ends instead of wrapping round.
  const std::vector<Case> cases = {
      {"opposite channels cancel", {0.5f, -0.5f}, {0, 0}},
      {"half scale", {0.5f, 0.5f}, {-1, 63}},
      {"full scale", {1.0f, 1.0f}, {-1, 127}},
      {"negative full scale", {-1.0f, -1.0f}, {0, -128}},
      {"above full scale is clamped", {3.0f, 3.0f}, {-1, 127}},
      {"below negative full scale is clamped", {-7.0f, -7.0f}, {0, -128}},
      {"NaN becomes 0", {nan, nan}, {0, 0}},
  };
  for (const auto& c : cases) {
    auto pcm = convert(floats({c.frame[0], c.frame[1]}), 1, float_format(2, 16000));
    EXPECT_EQ(as_signed(pcm), c.bytes) << c.what;
  }
}

TEST(SystemAudioConvert, ScalingAndTruncation) {
  EXPECT_EQ(samples_to_pcm16le(std::vector<float>{0.5f}),
            (std::vector<std::uint8_t>{0xFF, 0x3F}));  // 16383.5 truncates to 16383
  // The negative side scales by 32768, so the product is a whole number: -16384 is 0xC000, low
  // byte first.
  EXPECT_EQ(samples_to_pcm16le(std::vector<float>{-0.5f}),
            (std::vector<std::uint8_t>{0x00, 0xC0}));  // -16384
  // The product is about -0.00003. Rounding down would give -1, bytes FF FF, and so put noise into
  // near silence.
  EXPECT_EQ(samples_to_pcm16le(std::vector<float>{-1e-9f}),
            (std::vector<std::uint8_t>{0x00, 0x00}));  // toward zero
  // Infinity has to be clamped before the integer cast, because converting an out-of-range float
  // to an integer is undefined in C++.
  EXPECT_EQ(samples_to_pcm16le(std::vector<float>{std::numeric_limits<float>::infinity()}),
            (std::vector<std::uint8_t>{0xFF, 0x7F}));
}

TEST(SystemAudioConvert, SilentAndEmptyPackets) {
  // A silent packet of 480 frames at 48 kHz: 160 zero samples, the data unread.
  auto pcm = convert({}, 480, float_format(2, 48000), /*silent=*/true);
  // 480 frames * 16000 / 48000 = 160 samples of two bytes each. Silence keeps its duration, so the
  // stream does not get shorter when nothing is playing.
  EXPECT_EQ(pcm, std::vector<std::uint8_t>(320, 0));

  std::vector<float> mono;
  // A null pointer with the silent flag off must give an empty result even though the frame count
  // says 480, so the count alone never leads to a read.
  decode_mono(nullptr, 480, false, float_format(2, 48000), mono);
  EXPECT_TRUE(mono.empty()) << "no data without the silent flag gives no samples";
  auto data = floats({0.1f, 0.1f});
  // The opposite case: the pointer is valid but the frame count is 0, and the count wins.
  decode_mono(data.data(), 0, false, float_format(2, 48000), mono);
  EXPECT_TRUE(mono.empty());
}

// 24-bit samples have no native integer type, so the sign has to be extended from bit 23 by hand.
// Bytes 00 00 80 are 0x800000; with the sign extended that is -8388608, and divided by 8388608 it
// is -1.0. Without the extension the same bytes would decode as +1.0.
TEST(SystemAudioConvert, TwentyFourBitSignFromTopByte) {
  MixFormat s24{1, 3, 16000, 24, true};
  std::vector<float> mono;
  const std::uint8_t minus_one[] = {0x00, 0x00, 0x80};
  decode_mono(minus_one, 1, false, s24, mono);
  ASSERT_EQ(mono.size(), 1u);
  EXPECT_EQ(mono[0], -1.0f);
  // The largest positive value, 0x7FFFFF = 8388607, stays just under 1.0 because both signs divide
  // by 8388608.
  const std::uint8_t max[] = {0xFF, 0xFF, 0x7F};
  decode_mono(max, 1, false, s24, mono);
  EXPECT_FLOAT_EQ(mono[0], 8388607.0f / 8388608.0f);
}

TEST(SystemAudioConvert, ResampledLengths) {
  struct Case {
    std::uint32_t rate;
    std::size_t frames;
    std::size_t samples;
  };
  for (auto c : {Case{48000, 480, 160}, Case{44100, 441, 160}, Case{8000, 80, 160},
                 Case{16000, 160, 160}, Case{96000, 960, 160}, Case{32000, 320, 160},
                 Case{48000, 1, 1}, Case{48000, 1000, 334}}) {
    std::vector<float> in(c.frames);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(i) / 1000.0f;
    EXPECT_EQ(resample_to_16k(in, c.rate).size(), c.samples) << c.rate << " Hz, " << c.frames;
  }
}

// Output sample i is taken at input position i * rate / 16000, with linear interpolation between
// the two neighbours. The cases cover a step of one, a step of a half and a step of three.
TEST(SystemAudioConvert, ResamplerValues) {
  std::vector<float> in(80);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(i) / 100.0f;
  // 16 kHz passes unchanged.
  EXPECT_EQ(resample_to_16k(in, 16000), in);
  // 8 kHz doubles: every other sample interpolates, the last repeats the last input.
  auto up = resample_to_16k(in, 8000);
  // At 8 kHz the step is 0.5: up[1] falls at position 0.5, halfway between in[0] and in[1].
  // up[158] falls on 79, the last input, and up[159] on 79.5, where there is no in[80] to blend
  // with, so the last input is held.
  ASSERT_EQ(up.size(), 160u);
  EXPECT_FLOAT_EQ(up[0], in[0]);
  EXPECT_FLOAT_EQ(up[1], (in[0] + in[1]) / 2);
  EXPECT_FLOAT_EQ(up[2], in[1]);
  EXPECT_EQ(up[158], in[79]);
  EXPECT_EQ(up[159], in[79]);
  // 48 kHz keeps every third sample.
  std::vector<float> ramp(480);
  // The ramp rises by 1/480, about 0.002, per sample. That is far more than the 1e-6 tolerance
  // below, so picking a neighbouring sample would fail while float rounding passes.
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / 480.0f;
  auto down = resample_to_16k(ramp, 48000);
  ASSERT_EQ(down.size(), 160u);
  for (std::size_t i = 0; i < down.size(); ++i) {
    EXPECT_NEAR(down[i], ramp[3 * i], 1e-6) << i;
  }
  EXPECT_TRUE(resample_to_16k(std::vector<float>{}, 48000).empty());
}

// A table of wave formats, each either accepted with the exact MixFormat or refused with the exact
// error text. The refusals also fix the order of checks: tags 2 and 7 come with widths of 4 and 8
// bits, yet the error names the tag, so the tag is judged before the width.
TEST(SystemAudioConvert, ParseMixFormat) {
  struct Case {
    const char* what;
    AudioWaveFormat format;
    // This text selects the branch in the loop below; mix is compared only when it is empty.
    std::string error;  // empty: accepted
    MixFormat mix{};
  };
  // The arguments follow the field order of AudioWaveFormat, with the alignment before the bit
  // width. The subtype stays zeroed for the cases with a plain tag.
  auto wf = [](std::uint16_t tag, std::uint16_t ch, std::uint32_t rate, std::uint16_t align,
               std::uint16_t bits, platform::AudioGuid sub = {}) {
    return AudioWaveFormat{tag, ch, rate, align, bits, sub};
  };
  // Neither of the two accepted subtypes. Its small first groups check that the error text pads
  // with zeros: 0x2 must print as 00000002.
  const platform::AudioGuid other{0x00000002, 0x0000, 0x0010,
                                  {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
  // Distinct digits in each group check the upper-case hex and the split of the last eight bytes
  // into two and six: 01 23 and then 45 to EF print as 0123-456789ABCDEF.
  const platform::AudioGuid mixed_case{0xDEADBEEF, 0xABCD, 0x0123,
                                       {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  // Whether samples are read as integers depends on tag and width together: the float tag gives
  // is_integer false at 32 bits but true at 16. Zero channels and zero alignment become 1, which
  // keeps the channel divisor and the frame stride above zero.
  const std::vector<Case> cases = {
      {"float", wf(3, 2, 48000, 8, 32), "", {2, 8, 48000, 32, false}},
      {"pcm 16", wf(1, 1, 44100, 2, 16), "", {1, 2, 44100, 16, true}},
      {"pcm 24", wf(1, 2, 48000, 6, 24), "", {2, 6, 48000, 24, true}},
      {"pcm 32", wf(1, 2, 8000, 8, 32), "", {2, 8, 8000, 32, true}},
      {"float tag at 16 bits reads integers", wf(3, 2, 48000, 4, 16), "", {2, 4, 48000, 16, true}},
      {"extensible float", wf(0xFFFE, 6, 48000, 24, 32, platform::kSubtypeIeeeFloat), "",
       {6, 24, 48000, 32, false}},
      {"extensible pcm", wf(0xFFFE, 2, 48000, 4, 16, platform::kSubtypePcm), "",
       {2, 4, 48000, 16, true}},
      {"zero channels and alignment read as 1", wf(1, 0, 16000, 0, 16), "", {1, 1, 16000, 16, true}},
      {"other tag", wf(2, 2, 48000, 4, 4), "Unsupported audio format tag: 2", {}},
      {"mu-law", wf(7, 1, 8000, 1, 8), "Unsupported audio format tag: 7", {}},
      {"unknown", wf(0, 2, 48000, 4, 16), "Unsupported audio format tag: 0", {}},
      {"extensible other", wf(0xFFFE, 2, 48000, 4, 16, other),
       "Unsupported extensible audio subformat: 00000002-0000-0010-8000-00AA00389B71", {}},
      {"extensible guid digits", wf(0xFFFE, 2, 48000, 4, 16, mixed_case),
       "Unsupported extensible audio subformat: DEADBEEF-ABCD-0123-0123-456789ABCDEF", {}},
      {"8-bit pcm", wf(1, 1, 8000, 1, 8), "Unsupported audio sample width: 8 bits", {}},
      {"64-bit float", wf(3, 2, 48000, 16, 64), "Unsupported audio sample width: 64 bits", {}},
      {"extensible 20-bit", wf(0xFFFE, 2, 48000, 6, 20, platform::kSubtypePcm),
       "Unsupported audio sample width: 20 bits", {}},
  };
  for (const auto& c : cases) {
    auto mix = parse_mix_format(c.format);
    if (c.error.empty()) {
      // ASSERT stops the test here, because dereferencing a result that holds an error is
      // undefined. The streamed mix.error() is evaluated only when the assertion fails, which is
      // when an error exists.
      ASSERT_TRUE(mix.has_value()) << c.what << ": " << mix.error();
      EXPECT_EQ(*mix, c.mix) << c.what;
    } else {
      ASSERT_FALSE(mix.has_value()) << c.what;
      EXPECT_EQ(mix.error(), c.error) << c.what;
    }
  }
}

// Each decodable layout, with the left channel at 0.5 and the right at 0.25:
// the mono sample is 0.375 whatever the encoding and rate.
TEST(SystemAudioConvert, FormatMatrix) {
  struct Case {
    std::uint16_t tag;
    platform::AudioGuid sub;
    std::uint16_t channels;
    std::uint16_t bits;
    std::uint32_t rate;
  };
  const std::vector<Case> cases = {
      {3, {}, 2, 32, 48000},  {1, {}, 1, 16, 44100},  {1, {}, 2, 24, 48000},
      {1, {}, 2, 32, 48000},  {1, {}, 2, 16, 8000},   {0xFFFE, platform::kSubtypeIeeeFloat, 6, 32, 48000},
      {0xFFFE, platform::kSubtypePcm, 2, 24, 96000}, {3, {}, 1, 32, 16000},
  };
  // Writes one sample at out in little-endian order. Integers scale by 2^(bits - 1): 0.5 at 16
  // bits is 16384 = 0x4000, stored as 00 40. The chosen levels are exact at each width, so
  // encoding adds no rounding error.
  auto encode = [](float v, std::uint16_t bits, bool is_float, std::uint8_t* out) {
    if (is_float) {
      std::memcpy(out, &v, 4);
      return;
    }
    // The shift is done in 64 bits because 2^31, needed for 32-bit samples, does not fit a signed
    // 32-bit int.
    std::int64_t scale = std::int64_t{1} << (bits - 1);
    auto x = static_cast<std::int64_t>(v * static_cast<double>(scale));
    for (int b = 0; b < bits / 8; ++b) out[b] = static_cast<std::uint8_t>((x >> (8 * b)) & 0xFF);
  };
  for (const auto& c : cases) {
    // The product is an int after promotion, and brace initialisation refuses the narrowing
    // without the cast. Six 32-bit channels give 24 bytes per frame.
    AudioWaveFormat wf{c.tag, c.channels, c.rate, static_cast<std::uint16_t>(c.channels * c.bits / 8),
                       c.bits, c.sub};
    auto mix = parse_mix_format(wf);
    ASSERT_TRUE(mix.has_value()) << mix.error();
    // A hundredth of a second at any rate in the table becomes 160 samples at 16 kHz, which is why
    // the size check below is 320 bytes for each case.
    const std::uint32_t frames = c.rate / 100;
    std::vector<std::uint8_t> data(static_cast<std::size_t>(frames) * wf.block_align);
    for (std::uint32_t f = 0; f < frames; ++f) {
      for (std::uint16_t ch = 0; ch < c.channels; ++ch) {
        // Two channels: 0.5 and 0.25. More: 0.5, 0.25, then pairs that cancel.
        float v = ch == 0 ? 0.5f : ch == 1 ? 0.25f : (ch % 2 ? -0.125f : 0.125f);
        // Samples are interleaved: frame offset plus channel offset. In 24-bit stereo the right
        // channel of frame 1 starts at byte 6 + 3 = 9.
        encode(v, c.bits, !mix->is_integer, data.data() + f * wf.block_align + ch * (c.bits / 8));
      }
    }
    auto pcm = convert(data, frames, *mix);
    // One channel keeps 0.5, two average to 0.375, and six sum to 0.75 and average to 0.125, since
    // channels 2 to 5 cancel in pairs.
    const float expected_mono = c.channels == 1 ? 0.5f : 0.75f / static_cast<float>(c.channels);
    // 0.375 * 32767 = 12287.6 truncates to 12287. All frames are equal, so interpolation cannot
    // change the value and the comparison can be exact at each rate.
    const auto expected = static_cast<std::int16_t>(expected_mono * 32767.0f);
    ASSERT_EQ(pcm.size(), 320u) << c.rate << " Hz, " << c.bits << " bits";
    for (std::size_t i = 0; i < pcm.size(); i += 2) {
      // The bytes are joined low first as an int, and the cast to int16_t then restores the sign.
      auto v = static_cast<std::int16_t>(pcm[i] | (pcm[i + 1] << 8));
      ASSERT_EQ(v, expected) << "tag " << c.tag << ", " << c.bits << " bits, sample " << i / 2;
    }
  }
}

TEST(SystemAudioConvert, ChannelsPastThePacketAddNothing) {
  // Two 16-bit channels in a 2-byte frame: the second channel of the last
  // frame would end past the packet and adds nothing; the sum still divides by 2.
  MixFormat odd{2, 2, 16000, 16, true};
  // Little-endian 0x4000 and 0x2000, divided by 32768.
  const std::uint8_t data[] = {0x00, 0x40, 0x00, 0x20};  // 0.5, 0.25
  std::vector<float> mono;
  // Frames start every 2 bytes, so frame 0 reads its second channel from bytes 2 and 3, which also
  // begin frame 1: (0.5 + 0.25) / 2 = 0.375. Frame 1 would need bytes 4 and 5 for its second
  // channel, past the 4-byte packet, so it gives 0.25 / 2 = 0.125.
  decode_mono(data, 2, false, odd, mono);
  ASSERT_EQ(mono.size(), 2u);
  EXPECT_FLOAT_EQ(mono[0], (0.5f + 0.25f) / 2);
  EXPECT_FLOAT_EQ(mono[1], 0.25f / 2);
}

// The reference forms of the mix-down and the scaling, one sample at a time;
// the converter's faster paths must give the same bytes for any input.
float reference_stereo(float left, float right) {
  // Nothing is clamped at this stage: 2.0 and 1.0 mix to 1.5. A NaN on either side, or infinities
  // of opposite sign, give NaN, which the PCM step later turns into 0.
  float sum = 0.0f;
  sum += left;
  sum += right;
  return sum / 2.0f;
}

std::int16_t reference_pcm(float x) {
  // NaN has to leave first: clamp would pass it through, and casting it to an integer is
  // undefined.
  if (std::isnan(x)) return 0;
  x = std::clamp(x, -1.0f, 1.0f);
  float scaled = x < 0.0f ? x * 32768.0f : x * 32767.0f;
  scaled = std::clamp(scaled, -32768.0f, 32767.0f);
  return static_cast<std::int16_t>(scaled);
}

// Lengths 0 to 39 exercise an empty input, short inputs and a range of leftovers after whole
// blocks, where a path handling several samples at once is most likely to differ from the plain
// loop.
TEST(SystemAudioConvert, FastPathsMatchTheReference) {
  // The fixed seed makes a failure repeat on the next run with the same standard library.
  std::mt19937 rng(20240611);
  // The range goes past full scale on both sides so that random values meet the clamp as well.
  std::uniform_real_distribution<float> wide(-2.0f, 2.0f);
  // Values at the edges of the conversion. For example 1/32768 scales to just under 1 and
  // truncates to 0, while -1/32768 scales to exactly -1.
  const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::denorm_min(), 1.0f / 32768.0f,
                            -1.0f / 32768.0f, 0.99999994f, -0.99999994f};
  // Indexes divisible by 3 take the next special value and the rest are random, so specials sit
  // beside ordinary samples in the same block.
  auto value = [&](std::size_t i) {
    return i % 3 == 0 ? specials[(i / 3) % std::size(specials)] : wide(rng);
  };
  for (std::size_t n = 0; n < 40; ++n) {
    std::vector<float> samples(n);
    // Adding n shifts the specials by one position for each length, so they do not stay in the
    // same place within a block.
    for (std::size_t i = 0; i < n; ++i) samples[i] = value(i + n);
    auto pcm = samples_to_pcm16le(samples);
    ASSERT_EQ(pcm.size(), 2 * n);
    for (std::size_t i = 0; i < n; ++i) {
      auto v = static_cast<std::int16_t>(pcm[2 * i] | (pcm[2 * i + 1] << 8));
      ASSERT_EQ(v, reference_pcm(samples[i])) << "sample " << i << " of " << n << ": " << samples[i];
    }

    std::vector<std::uint8_t> frames(n * 8);
    std::vector<float> left(n), right(n);
    for (std::size_t f = 0; f < n; ++f) {
      // Left and right take consecutive indexes, so a special value in one channel is paired with
      // a random one in the other.
      left[f] = value(2 * f);
      right[f] = value(2 * f + 1);
      std::memcpy(frames.data() + 8 * f, &left[f], 4);
      std::memcpy(frames.data() + 8 * f + 4, &right[f], 4);
    }
    std::vector<float> mono;
    decode_mono(frames.data(), static_cast<std::uint32_t>(n), false, float_format(2, 48000), mono);
    ASSERT_EQ(mono.size(), n);
    for (std::size_t f = 0; f < n; ++f) {
      float expected = reference_stereo(left[f], right[f]);
      // NaN compares unequal even to itself, so it needs its own check. Other results must match
      // exactly, with no tolerance.
      if (std::isnan(expected)) {
        ASSERT_TRUE(std::isnan(mono[f])) << f;
      } else {
        ASSERT_EQ(mono[f], expected) << "frame " << f << " of " << n;
      }
    }
  }
}

TEST(SystemAudioPayload, ByteArray) {
  EXPECT_EQ(pcm_array(std::vector<std::uint8_t>{}), "[]");
  EXPECT_EQ(pcm_array(std::vector<std::uint8_t>{0xFF, 0x3F, 0x00, 0x80, 0x7F, 0x01}),
            "[-1,63,0,-128,127,1]");
  // Every byte value, as the JSON library would write its signed value.
  std::vector<std::uint8_t> all(256);
  nlohmann::json expected = nlohmann::json::array();
  for (int b = 0; b < 256; ++b) {
    all[b] = static_cast<std::uint8_t>(b);
    // The cast through int8_t gives the signed reading, so 128 is expected as -128 and 255 as -1.
    expected.push_back(static_cast<int>(static_cast<std::int8_t>(b)));
  }
  // dump() without an indent writes no spaces, so the text itself is compared, not just the parsed
  // values.
  EXPECT_EQ(pcm_array(all), expected.dump());
}

TEST(SystemAudioPayload, CaptureIdIsEncodedInEveryPayload) {
  // A missing id and an empty one are both listed because they must stay distinct: null and "".
  // The others need escaping, or hold multi-byte UTF-8 that has to come through unchanged.
  const std::vector<std::optional<std::string>> ids = {
      std::nullopt,
      "plain-id",
      "quote\" backslash\\ slash/",
      "new\nline\ttab\x01control",
      "\"},\"source\":\"microphone",  // would break a concatenated payload
      "</script><script>alert(1)</script>",
      "\xC3\xA9t\xC3\xA9 \xE2\x80\xA8 \xF0\x9F\x8E\xA4",
      "",
  };
  const std::vector<std::uint8_t> bytes = {0xFF, 0x3F, 0x00, 0x80};
  for (const auto& id : ids) {
    // The source and the id are fixed at construction and the bytes are given per call, so one
    // writer can serve a whole capture.
    NativeAudioDataWriter writer("system", id);
    std::string payload = writer.payload(bytes);
    // ordered_json keeps insertion order, while the plain json type sorts its keys and would put
    // captureId first. The text comparison depends on source, data, captureId.
    nlohmann::ordered_json expected;
    expected["source"] = "system";
    expected["data"] = {-1, 63, 0, -128};
    // Both branches are wrapped in the JSON type because the conditional operator needs a common
    // type for a string and null.
    expected["captureId"] = id ? nlohmann::ordered_json(*id) : nlohmann::ordered_json(nullptr);
    EXPECT_EQ(payload, expected.dump()) << "the library's own form";
    auto parsed = nlohmann::ordered_json::parse(payload);
    EXPECT_EQ(parsed, expected);

    auto error = nlohmann::ordered_json::parse(native_audio_error_payload("microphone", "Boom: \"x\"", id));
    // Parsing into ordered_json preserves the key order of the text, so this checks the order as
    // written.
    std::vector<std::string> keys;
    for (auto& [k, v] : error.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"source", "message", "captureId"}));
    EXPECT_EQ(error["source"], "microphone");
    EXPECT_EQ(error["message"], "Boom: \"x\"");
    if (id) {
      EXPECT_EQ(error["captureId"], *id);
    } else {
      EXPECT_TRUE(error["captureId"].is_null());
    }
  }
}

TEST(SystemAudioPayload, InvalidUtf8NeverThrows) {
  // The bytes 0xFF and 0xFE cannot occur in valid UTF-8, and the JSON library's default dump()
  // throws on them.
  const std::string bad = "id\xFF\xFE";
  std::string payload;
  // Construction and payload() share one statement, so a throw from either is caught. Below, the
  // id is checked only for being a string, which leaves the replacement text open.
  EXPECT_NO_THROW(payload = NativeAudioDataWriter("system", bad).payload({}));
  auto parsed = nlohmann::json::parse(payload);
  EXPECT_TRUE(parsed["captureId"].is_string());
  nlohmann::json error;
  // The parse is inside the check too, so the error text must be valid JSON even with bad bytes in
  // both message and id.
  EXPECT_NO_THROW(error = nlohmann::json::parse(native_audio_error_payload("system", bad, bad)));
  EXPECT_TRUE(error["message"].is_string());
}

}  // namespace
}  // namespace brindlow::system_audio
