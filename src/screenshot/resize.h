// Image resizing with the triangle (bilinear) filter. When shrinking, the
// filter is widened by the scale factor so every source pixel contributes.
#pragma once

#include <cstdint>

#include "common/result.h"
#include "platform/screen.h"

namespace brindlow::screenshot {

// Which loops do the filtering. `portable` is plain C++; `fastest` uses the
// processor's vector instructions where it has them (AVX2 on x86-64) and the
// portable loops elsewhere. Both compute the same fixed-point sums, so their
// images are identical; tests hold them to that.
enum class ResizeKernel { fastest, portable };

// Resizes a 4-byte-per-pixel image to width x height (both at least 1). The
// four bytes are filtered alike, so the layout is kept as it is.
Result<platform::Image> resize_triangle(const platform::Image& image, std::uint32_t width,
                                        std::uint32_t height,
                                        ResizeKernel kernel = ResizeKernel::fastest);

}  // namespace brindlow::screenshot
