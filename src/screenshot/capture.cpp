#include "screenshot/capture.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#include "common/log.h"
#include "platform/mouse.h"
#include "screenshot/payload.h"
#include "screenshot/resize.h"
#include "screenshot/screenshot.h"

namespace brindlow::screenshot {
namespace {

using Clock = std::chrono::steady_clock;

std::uint32_t truncate_to_u32(float value) {
  if (!(value > 0.0f)) return 0;  // negative and NaN
  if (value >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
  return std::uint32_t(value);
}

double milliseconds(std::chrono::nanoseconds d) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(d);
  const auto nanos = d - seconds;
  return double(seconds.count()) * 1000.0 + double(nanos.count()) / 1000000.0;
}

int turbojpeg_format(platform::PixelLayout layout) {
  switch (layout) {
    case platform::PixelLayout::rgba: return TJPF_RGBX;
    case platform::PixelLayout::bgrx: return TJPF_BGRX;
    case platform::PixelLayout::xrgb: return TJPF_XRGB;
  }
  return TJPF_RGBX;
}

struct TjCloser {
  void operator()(void* handle) const {
    if (handle) tjDestroy(handle);
  }
};
struct TjBufferFree {
  void operator()(unsigned char* buffer) const {
    if (buffer) tjFree(buffer);
  }
};

Result<std::vector<std::uint8_t>> encode_jpeg(const platform::Image& image, int quality) {
  static constexpr std::string_view kPrefix = "JPEG编码失败: ";
  if (image.width > std::uint32_t(std::numeric_limits<int>::max()) ||
      image.height > std::uint32_t(std::numeric_limits<int>::max())) {
    return fail(std::string(kPrefix) + "image too large");
  }
  std::unique_ptr<void, TjCloser> handle(tjInitCompress());
  if (!handle) return fail(std::string(kPrefix) + tjGetErrorStr2(nullptr));
  unsigned char* raw = nullptr;
  unsigned long size = 0;
  // Baseline (not progressive) with 4:2:0 chroma, straight from the captured
  // pixel layout: no conversion pass before the encoder.
  const int rc = tjCompress2(handle.get(), image.pixels, int(image.width), int(image.stride),
                             int(image.height), turbojpeg_format(image.layout), &raw, &size,
                             TJSAMP_420, quality, 0);
  std::unique_ptr<unsigned char, TjBufferFree> buffer(raw);
  if (rc != 0) return fail(std::string(kPrefix) + tjGetErrorStr2(handle.get()));
  return std::vector<std::uint8_t>(raw, raw + size);
}

}  // namespace

std::optional<PixelSize> limited_size(PixelSize size, std::optional<PixelSize> limit) {
  if (!limit || (size.width <= limit->width && size.height <= limit->height)) return std::nullopt;
  const float ratio = std::min(float(limit->width) / float(size.width),
                               float(limit->height) / float(size.height));
  if (!(ratio < 1.0f)) return std::nullopt;
  // A side would truncate to 0 for very thin images; keep one pixel of it.
  return PixelSize{std::max<std::uint32_t>(1, truncate_to_u32(float(size.width) * ratio)),
                   std::max<std::uint32_t>(1, truncate_to_u32(float(size.height) * ratio))};
}

Result<Region> region_from_corners(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                   std::int32_t y2) {
  if (x1 == x2 || y1 == y2) return fail("Invalid region size");
  Region r;
  r.left = std::min(x1, x2);
  r.top = std::min(y1, y2);
  r.width = std::uint32_t(std::abs(std::int64_t(x2) - std::int64_t(x1)));
  r.height = std::uint32_t(std::abs(std::int64_t(y2) - std::int64_t(y1)));
  return r;
}

Result<EncodedScreenshot> encode_screenshot(const platform::Image& image,
                                            const ScreenshotEncodeOptions& options) {
  EncodedScreenshot out;
  out.input = PixelSize{image.width, image.height};
  out.output = out.input;
  out.quality = options.jpeg_quality;
  const platform::Image* source = &image;
  platform::Image resized;
  if (auto target = limited_size(out.input, options.size_limit)) {
    const auto start = Clock::now();
    auto scaled = resize_triangle(image, target->width, target->height);
    if (!scaled) return fail(scaled.error());
    out.resize_duration = Clock::now() - start;
    resized = std::move(*scaled);
    source = &resized;
    out.output = *target;
    out.resized = true;
  }
  const auto start = Clock::now();
  auto jpeg = encode_jpeg(*source, std::clamp<int>(options.jpeg_quality, 1, 100));
  if (!jpeg) return fail(jpeg.error());
  out.encode_duration = Clock::now() - start;
  out.jpeg = std::move(*jpeg);
  return out;
}

Result<std::chrono::nanoseconds> emit_screenshot_captured(desktop::App& app,
                                                          const std::vector<std::uint8_t>& jpeg) {
  const auto start = Clock::now();
  const std::string payload = build_screenshot_payload(jpeg);
  if (auto sent = app.emit(kScreenshotEvent, payload); !sent) return fail(sent.error());
  return Clock::now() - start;
}

std::string format_capture_timings(const CaptureTimings& t, const EncodedScreenshot& e) {
  char text[512];
  std::snprintf(text, sizeof text,
                "[screenshot] mode=%.*s screens=%zu screen_list_ms=%.2f capture_ms=%.2f "
                "resize_ms=%.2f encode_ms=%.2f emit_ms=%.2f total_ms=%.2f input=%ux%u "
                "output=%ux%u resized=%s jpeg_quality=%u output_bytes=%zu",
                int(t.mode.size()), t.mode.data(), t.screens, milliseconds(t.screen_list),
                milliseconds(t.capture), milliseconds(e.resize_duration),
                milliseconds(e.encode_duration), milliseconds(t.emit), milliseconds(t.total),
                e.input.width, e.input.height, e.output.width, e.output.height,
                e.resized ? "true" : "false", unsigned(e.quality), e.jpeg.size());
  return text;
}

void log_capture_timings(const CaptureTimings& timings, const EncodedScreenshot& encoded) {
  log::info(kLogTarget, format_capture_timings(timings, encoded));
}

namespace {

struct Listed {
  platform::ScreenList screens;
  std::chrono::nanoseconds duration{0};
};

Result<Listed> list_timed() {
  const auto start = Clock::now();
  auto screens = platform::list_screens();
  if (!screens) return fail(screens.error());
  if (screens->empty()) return fail("No screens found");
  return Listed{std::move(*screens), Clock::now() - start};
}

// Encodes, emits and logs a capture: the part both modes share.
Status finish(desktop::App& app, const platform::Image& image,
              const ScreenshotEncodeOptions& options, CaptureTimings& timings,
              Clock::time_point started) {
  auto encoded = encode_screenshot(image, options);
  if (!encoded) return fail(encoded.error());
  auto emitted = emit_screenshot_captured(app, encoded->jpeg);
  if (!emitted) return fail(emitted.error());
  timings.emit = *emitted;
  timings.total = Clock::now() - started;
  log_capture_timings(timings, *encoded);
  return ok();
}

}  // namespace

Status capture_fullscreen_and_emit(desktop::App& app, std::string_view mode) {
  const auto started = Clock::now();
  auto listed = list_timed();
  if (!listed) return fail(listed.error());
  CaptureTimings timings{mode, listed->screens.size(), listed->duration};
  const auto start = Clock::now();
  auto image = listed->screens.front()->capture();
  if (!image) return fail(image.error());
  timings.capture = Clock::now() - start;
  return finish(app, *image, {std::nullopt, kFullscreenQuality}, timings, started);
}

Status capture_region_and_emit(desktop::App& app, std::int32_t x1, std::int32_t y1,
                               std::int32_t x2, std::int32_t y2) {
  const auto started = Clock::now();
  auto region = region_from_corners(x1, y1, x2, y2);
  if (!region) return fail(region.error());
  auto listed = list_timed();
  if (!listed) return fail(listed.error());
  CaptureTimings timings{"region", listed->screens.size(), listed->duration};
  platform::Screen& screen = *listed->screens.front();
  // The corners are desktop coordinates (where the pointer was); the screen
  // takes offsets from its own top-left corner.
  const auto& info = screen.info();
  const auto start = Clock::now();
  auto image = screen.capture_area(region->left - info.x, region->top - info.y, region->width,
                                   region->height);
  if (!image) return fail(image.error());
  timings.capture = Clock::now() - start;
  return finish(app, *image, {kRegionSizeLimit, kRegionQuality}, timings, started);
}

// ---- commands and probes

Status capture_fullscreen(desktop::App& app) { return capture_fullscreen_and_emit(app, "fullscreen"); }

Status capture_region(desktop::App& app, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                      std::int32_t y2) {
  return capture_region_and_emit(app, x1, y1, x2, y2);
}

Status probe_screen_capture() {
  auto screens = platform::list_screens();
  if (!screens) return fail(screens.error());
  if (screens->empty()) return fail("No screens found");
  auto image = screens->front()->capture_area(0, 0, 1, 1);
  if (!image) return fail(image.error());
  if (image->width == 0 || image->height == 0) return fail("Captured screenshot is empty");
  return ok();
}

Status probe_mouse_hook() { return platform::probe_mouse_hook(); }

}  // namespace brindlow::screenshot
