#include "screenshot/resize.h"

#include <algorithm>
#include <cmath>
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
  std::vector<std::uint8_t> mid(row_bytes * height);
  std::vector<std::int32_t> acc(row_bytes);
  for (std::uint32_t o = 0; o < height; ++o) {
    std::fill(acc.begin(), acc.end(), 0);
    const std::int32_t* weights = &vt.weights[std::size_t(o) * vt.max_taps];
    for (std::uint32_t k = 0; k < vt.count[o]; ++k) {
      const std::uint8_t* src = image.pixels + std::size_t(vt.start[o] + k) * image.stride;
      const std::int32_t weight = weights[k];
      std::int32_t* a = acc.data();
      for (std::size_t i = 0; i < row_bytes; ++i) a[i] += std::int32_t(src[i]) * weight;
    }
    std::uint8_t* dst = &mid[std::size_t(o) * row_bytes];
    for (std::size_t i = 0; i < row_bytes; ++i) dst[i] = clamp_round(acc[i]);
  }

  const Taps ht = make_taps(in_w, width);
  std::vector<std::uint8_t> out(std::size_t(width) * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* src = &mid[std::size_t(y) * row_bytes];
    std::uint8_t* dst = &out[std::size_t(y) * width * 4];
    for (std::uint32_t o = 0; o < width; ++o) {
      const std::int32_t* weights = &ht.weights[std::size_t(o) * ht.max_taps];
      const std::uint8_t* s = src + std::size_t(ht.start[o]) * 4;
      std::int32_t c0 = 0, c1 = 0, c2 = 0, c3 = 0;
      for (std::uint32_t k = 0; k < ht.count[o]; ++k, s += 4) {
        const std::int32_t weight = weights[k];
        c0 += s[0] * weight;
        c1 += s[1] * weight;
        c2 += s[2] * weight;
        c3 += s[3] * weight;
      }
      dst[0] = clamp_round(c0);
      dst[1] = clamp_round(c1);
      dst[2] = clamp_round(c2);
      dst[3] = clamp_round(c3);
      dst += 4;
    }
  }
  platform::Image result = platform::Image::from_rgba(width, height, std::move(out));
  result.layout = image.layout;
  return result;
}

}  // namespace brindlow::screenshot
