// Reads back what the capture pipeline produced: the event payload's bytes,
// the decoded pixels, and the encoder settings visible in the JPEG stream
// (quality from the quantisation table, chroma subsampling, baseline frame).
#pragma once

#include <turbojpeg.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace brindlow::screenshot_test {

// The bytes of a "screenshot-captured" payload; nullopt unless the payload is
// an object with the single key "image_data" holding numbers 0 to 255.
inline std::optional<std::vector<std::uint8_t>> payload_bytes(const std::string& payload) {
  auto j = nlohmann::json::parse(payload, nullptr, false);
  if (!j.is_object() || j.size() != 1 || !j.contains("image_data")) return std::nullopt;
  const auto& a = j["image_data"];
  if (!a.is_array()) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(a.size());
  for (const auto& v : a) {
    if (!v.is_number_unsigned() || v.get<unsigned>() > 255) return std::nullopt;
    out.push_back(std::uint8_t(v.get<unsigned>()));
  }
  return out;
}

struct DecodedJpeg {
  int width = 0;
  int height = 0;
  int subsampling = -1;  // TJSAMP_*
  std::vector<std::uint8_t> rgb;
  bool baseline = false;  // a SOF0 frame
  int quality = 0;        // 0 when the luminance table is not a standard one
  std::uint8_t r(int x, int y) const { return rgb[(std::size_t(y) * width + x) * 3]; }
  std::uint8_t g(int x, int y) const { return rgb[(std::size_t(y) * width + x) * 3 + 1]; }
  std::uint8_t b(int x, int y) const { return rgb[(std::size_t(y) * width + x) * 3 + 2]; }
};

// The quality whose scaled standard luminance table equals the stream's.
inline int estimate_quality(const std::vector<std::uint8_t>& q) {
  static const int kLuma[64] = {16, 11, 12, 14, 12, 10, 16, 14, 13, 14, 18, 17, 16, 19, 24, 40,
                                26, 24, 22, 22, 24, 49, 35, 37, 29, 40, 58, 51, 61, 60, 57, 51,
                                56, 55, 64, 72, 92, 78, 64, 68, 87, 69, 55, 56, 80, 109, 81, 87,
                                95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101,
                                103, 99};
  // The table in the stream is in zig-zag order, as is kLuma above.
  for (int quality = 1; quality <= 100; ++quality) {
    const int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
    bool same = true;
    for (int i = 0; i < 64 && same; ++i) {
      int v = (kLuma[i] * scale + 50) / 100;
      v = v < 1 ? 1 : v > 255 ? 255 : v;
      same = q[std::size_t(i)] == v;
    }
    if (same) return quality;
  }
  return 0;
}

inline std::optional<DecodedJpeg> decode_jpeg(const std::vector<std::uint8_t>& jpeg) {
  DecodedJpeg out;
  // Walk the markers up to the first scan.
  std::size_t i = 2;
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return std::nullopt;
  while (i + 4 <= jpeg.size() && jpeg[i] == 0xFF) {
    const std::uint8_t marker = jpeg[i + 1];
    const std::size_t length = (std::size_t(jpeg[i + 2]) << 8) | jpeg[i + 3];
    if (marker == 0xC0) out.baseline = true;
    if (marker == 0xDB && !out.quality) {
      // Tables of one DQT segment: Pq/Tq byte, then 64 (8-bit) entries.
      std::size_t p = i + 4;
      while (p < i + 2 + length) {
        const int precision = jpeg[p] >> 4, id = jpeg[p] & 15;
        if (precision == 0 && id == 0) {
          out.quality = estimate_quality({jpeg.begin() + long(p + 1), jpeg.begin() + long(p + 65)});
        }
        p += 1 + (precision ? 128 : 64);
      }
    }
    if (marker == 0xDA) break;
    i += 2 + length;
  }
  tjhandle h = tjInitDecompress();
  int colorspace = 0;
  if (tjDecompressHeader3(h, jpeg.data(), jpeg.size(), &out.width, &out.height, &out.subsampling,
                          &colorspace) != 0) {
    tjDestroy(h);
    return std::nullopt;
  }
  out.rgb.resize(std::size_t(out.width) * out.height * 3);
  const int rc = tjDecompress2(h, jpeg.data(), jpeg.size(), out.rgb.data(), out.width, 0,
                               out.height, TJPF_RGB, 0);
  tjDestroy(h);
  if (rc != 0) return std::nullopt;
  return out;
}

}  // namespace brindlow::screenshot_test
