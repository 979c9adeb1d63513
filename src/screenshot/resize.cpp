#include "screenshot/resize.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define BRINDLOW_RESIZE_AVX2 1
#endif

namespace brindlow::screenshot {
namespace {

constexpr int kShift = 14;  // fixed-point weights: 1.0 == 1 << kShift
constexpr std::int32_t kOne = 1 << kShift;
constexpr std::int32_t kHalf = 1 << (kShift - 1);

// The taps of every output position along one axis: the first source index
// and its weights. Each weight lies in [0, kOne], so it also fits 16 bits.
struct Taps {
  std::vector<std::uint32_t> start;
  std::vector<std::uint32_t> count;
  std::vector<std::int32_t> weights;  // `max_taps` per output position
  std::uint32_t max_taps = 0;
  std::uint32_t max_count = 0;  // the largest `count`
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
    t.max_count = std::max(t.max_count, n);
  }
  return t;
}

inline std::uint8_t clamp_round(std::int32_t acc) {
  acc = (acc + kHalf) >> kShift;
  return std::uint8_t(std::clamp(acc, 0, 255));
}

// ---- Portable loops ------------------------------------------------------

// One output row of the vertical pass: the weighted sum of `count` source
// rows, byte by byte.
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
  for (std::size_t i = 0; i < bytes; ++i) dst[i] = clamp_round(acc[i]);
}

// One row of the horizontal pass: each output pixel the weighted sum of its
// taps, the four bytes of a pixel together.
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

// ---- AVX2 loops ------------------------------------------------------------
//
// Both passes multiply 16-bit pixel values by 16-bit weights two taps at a
// time (vpmaddwd), adding the products in 32 bits: the same sums as the
// portable loops, so the same bytes come out.

#ifdef BRINDLOW_RESIZE_AVX2

inline std::int32_t weight_pair(std::int32_t first, std::int32_t second) {
  return std::int32_t(std::uint32_t(std::uint16_t(first)) |
                      (std::uint32_t(std::uint16_t(second)) << 16));
}

__attribute__((target("avx2"))) void blend_rows_avx2(const std::uint8_t* const* rows,
                                                     const std::int32_t* weights,
                                                     std::uint32_t count, std::size_t bytes,
                                                     std::uint8_t* dst) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i half = _mm256_set1_epi32(kHalf);
  std::size_t x = 0;
  for (; x + 32 <= bytes; x += 32) {
    __m256i acc0 = zero, acc1 = zero, acc2 = zero, acc3 = zero;
    for (std::uint32_t k = 0; k < count; k += 2) {
      const bool pair = k + 1 < count;
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k] + x));
      const __m256i b =
          pair ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k + 1] + x)) : zero;
      const __m256i w = _mm256_set1_epi32(weight_pair(weights[k], pair ? weights[k + 1] : 0));
      // Bytes to 16 bits; within each 128-bit lane the low half comes first.
      const __m256i a_lo = _mm256_unpacklo_epi8(a, zero), a_hi = _mm256_unpackhi_epi8(a, zero);
      const __m256i b_lo = _mm256_unpacklo_epi8(b, zero), b_hi = _mm256_unpackhi_epi8(b, zero);
      acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(_mm256_unpacklo_epi16(a_lo, b_lo), w));
      acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(_mm256_unpackhi_epi16(a_lo, b_lo), w));
      acc2 = _mm256_add_epi32(acc2, _mm256_madd_epi16(_mm256_unpacklo_epi16(a_hi, b_hi), w));
      acc3 = _mm256_add_epi32(acc3, _mm256_madd_epi16(_mm256_unpackhi_epi16(a_hi, b_hi), w));
    }
    acc0 = _mm256_srai_epi32(_mm256_add_epi32(acc0, half), kShift);
    acc1 = _mm256_srai_epi32(_mm256_add_epi32(acc1, half), kShift);
    acc2 = _mm256_srai_epi32(_mm256_add_epi32(acc2, half), kShift);
    acc3 = _mm256_srai_epi32(_mm256_add_epi32(acc3, half), kShift);
    // Packing lane by lane undoes the unpacking's order; saturation clamps.
    const __m256i lo = _mm256_packs_epi32(acc0, acc1);
    const __m256i hi = _mm256_packs_epi32(acc2, acc3);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), _mm256_packus_epi16(lo, hi));
  }
  for (; x < bytes; ++x) {
    std::int32_t acc = 0;
    for (std::uint32_t k = 0; k < count; ++k) acc += std::int32_t(rows[k][x]) * weights[k];
    dst[x] = clamp_round(acc);
  }
}

// The horizontal taps laid out for the AVX2 loop: taps taken in pairs, and
// for pair j of output o the 16-bit weights (w[2j], w[2j+1]) repeated for the
// four bytes of a pixel, outputs side by side, so one 32-byte load gives the
// weights of two neighbouring outputs. The output count is rounded up to an
// even number; the extra output has zero weights.
struct PairedTaps {
  std::uint32_t pairs = 0;
  std::uint32_t outputs = 0;  // even
  std::vector<std::uint32_t> start;
  std::vector<std::int16_t> weights;  // pairs * outputs * 8
};

PairedTaps pair_taps(const Taps& t, std::uint32_t out) {
  PairedTaps p;
  p.pairs = (t.max_count + 1) / 2;
  p.outputs = out + (out & 1);
  p.start.assign(p.outputs, 0);
  p.weights.assign(std::size_t(p.pairs) * p.outputs * 8, 0);
  for (std::uint32_t o = 0; o < out; ++o) {
    p.start[o] = t.start[o];
    const std::int32_t* w = &t.weights[std::size_t(o) * t.max_taps];
    for (std::uint32_t j = 0; j < p.pairs; ++j) {
      const std::uint32_t k = 2 * j;
      const std::int16_t first = k < t.count[o] ? std::int16_t(w[k]) : 0;
      const std::int16_t second = k + 1 < t.count[o] ? std::int16_t(w[k + 1]) : 0;
      std::int16_t* dst = &p.weights[(std::size_t(j) * p.outputs + o) * 8];
      for (int c = 0; c < 4; ++c) {
        dst[2 * c] = first;
        dst[2 * c + 1] = second;
      }
    }
  }
  return p;
}

// `src` must be readable for 2 * pairs pixels past each start: the row
// buffer carries a zeroed tail for the taps beyond the row's end, whose
// weights are zero.
__attribute__((target("avx2"))) void blend_pixels_avx2(const std::uint8_t* src,
                                                       const PairedTaps& taps, std::uint32_t width,
                                                       std::uint8_t* dst) {
  // Two neighbouring source pixels p, q to (p0 q0 p1 q1 p2 q2 p3 q3) in
  // 16 bits, in each lane.
  const __m256i spread = _mm256_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1,  //
                                          0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1);
  const __m256i half = _mm256_set1_epi32(kHalf);
  const std::int16_t* weights = taps.weights.data();
  for (std::uint32_t o = 0; o < width; o += 2) {
    const std::uint8_t* s0 = src + std::size_t(taps.start[o]) * 4;
    const std::uint8_t* s1 = src + std::size_t(taps.start[o + 1]) * 4;
    __m256i acc = _mm256_setzero_si256();
    for (std::uint32_t j = 0; j < taps.pairs; ++j) {
      const __m128i p0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s0 + j * 8));
      const __m128i p1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s1 + j * 8));
      const __m256i v =
          _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(p0), p1, 1), spread);
      const __m256i w = _mm256_loadu_si256(
          reinterpret_cast<const __m256i*>(weights + (std::size_t(j) * taps.outputs + o) * 8));
      acc = _mm256_add_epi32(acc, _mm256_madd_epi16(v, w));
    }
    acc = _mm256_srai_epi32(_mm256_add_epi32(acc, half), kShift);
    const __m128i words =
        _mm_packs_epi32(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
    const __m128i bytes = _mm_packus_epi16(words, words);
    if (o + 1 < width) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + std::size_t(o) * 4), bytes);
    } else {
      const std::int32_t pixel = _mm_cvtsi128_si32(bytes);
      std::memcpy(dst + std::size_t(o) * 4, &pixel, 4);
    }
  }
}

bool have_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}

#endif  // BRINDLOW_RESIZE_AVX2

}  // namespace

Result<platform::Image> resize_triangle(const platform::Image& image, std::uint32_t width,
                                        std::uint32_t height, ResizeKernel kernel) {
  if (width == 0 || height == 0) return fail("cannot resize to an empty image");
  if (image.width == 0 || image.height == 0 || !image.pixels) {
    return fail("cannot resize an empty image");
  }
  const std::uint32_t in_w = image.width;
  const std::uint32_t in_h = image.height;
  const Taps vt = make_taps(in_h, height);
  const Taps ht = make_taps(in_w, width);
  const std::size_t row_bytes = std::size_t(in_w) * 4;
  std::shared_ptr<std::uint8_t[]> out(new std::uint8_t[std::size_t(width) * height * 4]);
  std::vector<const std::uint8_t*> rows(vt.max_taps);

  // Row by row: the vertical pass blends the source rows of one output row
  // into `line`, and the horizontal pass reads it while it is still in the
  // cache.
#ifdef BRINDLOW_RESIZE_AVX2
  const bool vector = kernel == ResizeKernel::fastest && have_avx2();
  const PairedTaps paired = vector ? pair_taps(ht, width) : PairedTaps{};
  // The paired taps read up to 2 * pairs pixels from a start; the zeroed
  // tail keeps those reads inside the buffer.
  const std::size_t tail = vector ? std::size_t(paired.pairs) * 8 + 8 : 0;
#else
  (void)kernel;
  constexpr bool vector = false;
  constexpr std::size_t tail = 0;
#endif
  std::unique_ptr<std::uint8_t[]> line(new std::uint8_t[row_bytes + tail]);
  std::fill_n(line.get() + row_bytes, tail, std::uint8_t(0));
  std::unique_ptr<std::int32_t[]> acc(vector ? nullptr : new std::int32_t[row_bytes]);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t k = 0; k < vt.count[y]; ++k) {
      rows[k] = image.pixels + std::size_t(vt.start[y] + k) * image.stride;
    }
    const std::int32_t* weights = &vt.weights[std::size_t(y) * vt.max_taps];
    std::uint8_t* dst = &out[std::size_t(y) * width * 4];
#ifdef BRINDLOW_RESIZE_AVX2
    if (vector) {
      blend_rows_avx2(rows.data(), weights, vt.count[y], row_bytes, line.get());
      blend_pixels_avx2(line.get(), paired, width, dst);
      continue;
    }
#endif
    blend_rows(rows.data(), weights, vt.count[y], row_bytes, acc.get(), line.get());
    blend_pixels(line.get(), ht, width, dst);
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
