#include "screenshot/resize.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace brindlow::screenshot {
namespace {

constexpr int kShift = 14;  // fixed-point weights: 1.0 == 1 << kShift
constexpr std::int32_t kOne = 1 << kShift;

// The taps of one output position along one axis: the first source index
// and its weights.
struct Taps {
  std::vector<std::uint32_t> start;
  std::vector<std::uint32_t> count;
  std::vector<std::int32_t> weights;  // `max_taps` per output position
  std::uint32_t max_taps = 0;
};

Taps make_taps(std::uint32_t in, std::uint32_t out) {
  Taps t;
  const double ratio = double(in) / double(out);
  const double scale = std::max(1.0, ratio);  // filter width in source pixels
  const double support = scale;                // triangle radius 1, widened
  t.max_taps = std::uint32_t(std::ceil(support * 2)) + 2;
  t.start.resize(out);
  t.count.resize(out);
  t.weights.assign(std::size_t(out) * t.max_taps, 0);
  std::vector<double> w(t.max_taps);
  for (std::uint32_t o = 0; o < out; ++o) {
    const double center = (double(o) + 0.5) * ratio;
    std::int64_t left = std::int64_t(std::floor(center - support));
    std::int64_t right = std::int64_t(std::ceil(center + support));
    left = std::max<std::int64_t>(left, 0);
    right = std::min<std::int64_t>(right, std::int64_t(in));
    std::uint32_t n = 0;
    double sum = 0;
    for (std::int64_t i = left; i < right && n < t.max_taps; ++i) {
      const double d = std::abs((double(i) + 0.5 - center) / scale);
      const double weight = d < 1.0 ? 1.0 - d : 0.0;
      w[n++] = weight;
      sum += weight;
    }
    if (sum <= 0) {  // degenerate: take the nearest pixel
      left = std::min<std::int64_t>(std::int64_t(center), std::int64_t(in) - 1);
      n = 1;
      w[0] = 1;
      sum = 1;
    }
    // Fixed point, with the rounding error put on the largest weight so
    // each row of weights adds up to exactly one.
    std::int32_t* fixed = &t.weights[std::size_t(o) * t.max_taps];
    std::int32_t total = 0;
    std::uint32_t largest = 0;
    for (std::uint32_t k = 0; k < n; ++k) {
      fixed[k] = std::int32_t(std::lround(w[k] / sum * kOne));
      total += fixed[k];
      if (fixed[k] > fixed[largest]) largest = k;
    }
    fixed[largest] += kOne - total;
    t.start[o] = std::uint32_t(left);
    t.count[o] = n;
  }
  return t;
}

inline std::uint8_t clamp_round(std::int32_t acc) {
  acc = (acc + (1 << (kShift - 1))) >> kShift;
  return std::uint8_t(std::clamp(acc, 0, 255));
}

// The two passes are built twice, for AVX2 and for the baseline, and the
// loader picks the one the processor runs.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define BRINDLOW_SIMD_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define BRINDLOW_SIMD_CLONES
#endif

// One output row of the vertical pass: the weighted sum of `count` source
// rows, byte by byte.
BRINDLOW_SIMD_CLONES
void blend_rows(const std::uint8_t* const* rows, const std::int32_t* weights, std::uint32_t count,
                std::size_t bytes, std::int32_t* acc, std::uint8_t* dst) {
  {
    const std::uint8_t* src = rows[0];
    const std::int32_t w = weights[0];
    for (std::size_t i = 0; i < bytes; ++i) acc[i] = std::int32_t(src[i]) * w;
  }
  for (std::uint32_t k = 1; k < count; ++k) {
    const std::uint8_t* src = rows[k];
    const std::int32_t w = weights[k];
    for (std::size_t i = 0; i < bytes; ++i) acc[i] += std::int32_t(src[i]) * w;
  }
  for (std::size_t i = 0; i < bytes; ++i) {
    std::int32_t v = (acc[i] + (1 << (kShift - 1))) >> kShift;
    v = v < 0 ? 0 : v > 255 ? 255 : v;
    dst[i] = std::uint8_t(v);
  }
}

// One row of the horizontal pass: each output pixel the weighted sum of its
// taps, the four bytes of a pixel together.
BRINDLOW_SIMD_CLONES
void blend_pixels(const std::uint8_t* src, const Taps& taps, std::uint32_t width,
                  std::uint8_t* dst) {
  for (std::uint32_t o = 0; o < width; ++o) {
    const std::int32_t* weights = &taps.weights[std::size_t(o) * taps.max_taps];
    const std::uint8_t* s = src + std::size_t(taps.start[o]) * 4;
    std::int32_t c[4] = {0, 0, 0, 0};
    const std::uint32_t count = taps.count[o];
    for (std::uint32_t k = 0; k < count; ++k, s += 4) {
      const std::int32_t w = weights[k];
      for (int j = 0; j < 4; ++j) c[j] += std::int32_t(s[j]) * w;
    }
    for (int j = 0; j < 4; ++j) dst[j] = clamp_round(c[j]);
    dst += 4;
  }
}

}  // namespace

Result<platform::Image> resize_triangle(const platform::Image& image, std::uint32_t width,
                                        std::uint32_t height) {
  if (width == 0 || height == 0) return fail("cannot resize to an empty image");
  if (image.width == 0 || image.height == 0 || !image.pixels) {
    return fail("cannot resize an empty image");
  }
  const std::uint32_t in_w = image.width;
  const std::uint32_t in_h = image.height;

  // Vertical pass first: it reduces the rows the slower horizontal pass has
  // to walk, and its inner loop runs over contiguous bytes.
  const Taps vt = make_taps(in_h, height);
  const std::size_t row_bytes = std::size_t(in_w) * 4;
  // Both buffers are written whole before they are read: no zero fill.
  std::unique_ptr<std::uint8_t[]> mid(new std::uint8_t[row_bytes * height]);
  std::unique_ptr<std::int32_t[]> acc(new std::int32_t[row_bytes]);
  std::vector<const std::uint8_t*> rows(vt.max_taps);
  for (std::uint32_t o = 0; o < height; ++o) {
    for (std::uint32_t k = 0; k < vt.count[o]; ++k) {
      rows[k] = image.pixels + std::size_t(vt.start[o] + k) * image.stride;
    }
    blend_rows(rows.data(), &vt.weights[std::size_t(o) * vt.max_taps], vt.count[o], row_bytes,
               acc.get(), &mid[std::size_t(o) * row_bytes]);
  }

  const Taps ht = make_taps(in_w, width);
  std::shared_ptr<std::uint8_t[]> out(new std::uint8_t[std::size_t(width) * height * 4]);
  for (std::uint32_t y = 0; y < height; ++y) {
    blend_pixels(&mid[std::size_t(y) * row_bytes], ht, width, &out[std::size_t(y) * width * 4]);
  }
  platform::Image result;
  result.width = width;
  result.height = height;
  result.stride = std::size_t(width) * 4;
  result.layout = image.layout;
  result.pixels = out.get();
  result.storage = std::move(out);
  return result;
}

}  // namespace brindlow::screenshot
