// Image resizing with the triangle (bilinear) filter. When shrinking, the
// filter is widened by the scale factor so every source pixel contributes.
#pragma once

#include <cstdint>

#include "common/result.h"
#include "platform/screen.h"

namespace brindlow::screenshot {

// Resizes a 4-byte-per-pixel image to width x height (both at least 1). The
// four bytes are filtered alike, so the layout is kept as it is.
Result<platform::Image> resize_triangle(const platform::Image& image, std::uint32_t width,
                                        std::uint32_t height);

}  // namespace brindlow::screenshot
