// The capture core against the fake screen backend: size limits, region
// arithmetic, clipping, the payload writer, the encoder's output read back,
// the resize filter, the capture routines' failures and the timing record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

#include "platform/fake/screen_fake.h"
#include "screenshot/capture.h"
#include "screenshot/payload.h"
#include "screenshot/resize.h"
#include "screenshot/screenshot.h"
#include "screenshot_jpeg_inspect.h"
#include "screenshot_recording_app.h"

namespace brindlow::screenshot {
namespace {

using platform::Image;
using platform::PixelLayout;
using screenshot_test::decode_jpeg;
using screenshot_test::LogCapture;
using screenshot_test::payload_bytes;
using screenshot_test::RecordingApp;

class ScreenshotCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::fake::reset_screens();
    app().reset();
  }
  void TearDown() override {
    platform::fake::reset_screens();
    app().reset();
  }
  static RecordingApp& app() { return screenshot_test::recording_app(); }

  // The one screenshot event's JPEG, decoded.
  screenshot_test::DecodedJpeg only_image() {
    auto events = app().events(kScreenshotEvent);
    EXPECT_EQ(events.size(), 1u);
    if (events.empty()) return {};
    auto bytes = payload_bytes(events.front().payload);
    EXPECT_TRUE(bytes.has_value());
    if (!bytes) return {};
    auto decoded = decode_jpeg(*bytes);
    EXPECT_TRUE(decoded.has_value());
    return decoded ? *decoded : screenshot_test::DecodedJpeg{};
  }
};

platform::ScreenInfo screen(std::string name, std::int32_t x, std::int32_t y, std::uint32_t w,
                            std::uint32_t h, bool primary = false) {
  platform::ScreenInfo s;
  s.name = std::move(name);
  s.x = x;
  s.y = y;
  s.width = w;
  s.height = h;
  s.primary = primary;
  return s;
}

TEST(ScreenshotLimits, RegionLimitScalesByTheSinglePrecisionRatioWithTruncation) {
  struct Case {
    PixelSize in;
    std::optional<PixelSize> out;
  };
  const Case cases[] = {
      {{3840, 2160}, PixelSize{2560, 1440}}, {{3000, 1000}, PixelSize{2560, 853}},
      {{2561, 1440}, PixelSize{2560, 1439}}, {{2560, 1441}, PixelSize{2558, 1440}},
      {{5120, 1440}, PixelSize{2560, 720}},  {{1000, 3000}, PixelSize{480, 1440}},
      {{2560, 1440}, std::nullopt},          {{1920, 1080}, std::nullopt},
      {{1, 1}, std::nullopt},
      // A side that would truncate to nothing keeps one pixel.
      {{3000000, 1}, PixelSize{2560, 1}},    {{1, 3000000}, PixelSize{1, 1440}},
      {{4000000000u, 1000}, PixelSize{2560, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.in.width) + "x" + std::to_string(c.in.height));
    EXPECT_EQ(limited_size(c.in, kRegionSizeLimit), c.out);
  }
  EXPECT_EQ(limited_size({3840, 2160}, std::nullopt), std::nullopt);
}

TEST(ScreenshotLimits, CornersInAnyOrderGiveTheSameRegion) {
  struct Case {
    std::int32_t x1, y1, x2, y2;
    Region expected;
  };
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  const Case cases[] = {
      {100, 100, 300, 400, {100, 100, 200, 300}},
      {300, 400, 100, 100, {100, 100, 200, 300}},
      {300, 100, 100, 400, {100, 100, 200, 300}},
      {-50, 20, 10, -30, {-50, -30, 60, 50}},
      {kMin, kMin, kMax, kMax, {kMin, kMin, 0xFFFFFFFFu, 0xFFFFFFFFu}},
  };
  for (const Case& c : cases) {
    auto r = region_from_corners(c.x1, c.y1, c.x2, c.y2);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, c.expected);
  }
  for (auto [x1, y1, x2, y2] : {std::array{5, 1, 5, 9}, std::array{1, 7, 9, 7}, std::array{3, 3, 3, 3}}) {
    auto r = region_from_corners(x1, y1, x2, y2);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "Invalid region size");
  }
}

TEST(ScreenshotLimits, AreasAreClippedToTheScreen) {
  using platform::ClippedArea;
  using platform::clip_area;
  EXPECT_EQ(clip_area(10, 20, 100, 50, 1920, 1080), (ClippedArea{10, 20, 100, 50}));
  EXPECT_EQ(clip_area(-10, -20, 100, 50, 1920, 1080), (ClippedArea{0, 0, 90, 30}));
  EXPECT_EQ(clip_area(1900, 1070, 100, 50, 1920, 1080), (ClippedArea{1900, 1070, 20, 10}));
  EXPECT_EQ(clip_area(-100, -100, 5000, 5000, 1920, 1080), (ClippedArea{0, 0, 1920, 1080}));
  EXPECT_EQ(clip_area(1920, 0, 10, 10, 1920, 1080), std::nullopt);
  EXPECT_EQ(clip_area(-10, 0, 10, 10, 1920, 1080), std::nullopt);
  EXPECT_EQ(clip_area(0, 5000, 10, 10, 1920, 1080), std::nullopt);
  EXPECT_EQ(clip_area(0, 0, 0, 10, 1920, 1080), std::nullopt);
}

TEST(ScreenshotPayload, EveryByteIsWrittenAsADecimalNumber) {
  EXPECT_EQ(build_screenshot_payload({}), "{\"image_data\":[]}");
  const std::uint8_t soi[] = {255, 216, 255};
  EXPECT_EQ(build_screenshot_payload(soi), "{\"image_data\":[255,216,255]}");
  std::vector<std::uint8_t> all(256 * 3);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = std::uint8_t(i * 7);
  const std::string payload = build_screenshot_payload(all);
  std::string expected = "{\"image_data\":[";
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (i) expected += ',';
    expected += std::to_string(all[i]);
  }
  expected += "]}";
  EXPECT_EQ(payload, expected);
  EXPECT_EQ(payload_bytes(payload), all);
}

TEST(ScreenshotEncode, ReadsBackAsBaseline420AtTheGivenQualityInEveryLayout) {
  // Two flat halves: red on the left, blue on the right.
  const std::uint32_t w = 320, h = 240;
  for (PixelLayout layout : {PixelLayout::rgba, PixelLayout::bgrx, PixelLayout::xrgb}) {
    std::vector<std::uint8_t> bytes(std::size_t(w) * h * 4);
    for (std::uint32_t y = 0; y < h; ++y) {
      for (std::uint32_t x = 0; x < w; ++x) {
        std::uint8_t* p = &bytes[(std::size_t(y) * w + x) * 4];
        const std::uint8_t r = x < w / 2 ? 220 : 20, g = 30, b = x < w / 2 ? 20 : 200;
        switch (layout) {
          case PixelLayout::rgba: p[0] = r; p[1] = g; p[2] = b; p[3] = 0; break;
          case PixelLayout::bgrx: p[0] = b; p[1] = g; p[2] = r; p[3] = 0; break;
          case PixelLayout::xrgb: p[0] = 0; p[1] = r; p[2] = g; p[3] = b; break;
        }
      }
    }
    Image image = Image::from_rgba(w, h, std::move(bytes));
    image.layout = layout;
    for (int quality : {1, 62, 72, 100}) {
      SCOPED_TRACE("layout " + std::to_string(int(layout)) + " quality " + std::to_string(quality));
      auto encoded = encode_screenshot(image, {std::nullopt, std::uint8_t(quality)});
      ASSERT_TRUE(encoded.has_value()) << encoded.error();
      EXPECT_FALSE(encoded->resized);
      EXPECT_EQ(encoded->resize_duration.count(), 0);
      EXPECT_EQ(encoded->input, (PixelSize{w, h}));
      EXPECT_EQ(encoded->output, (PixelSize{w, h}));
      EXPECT_EQ(encoded->quality, quality);
      auto d = decode_jpeg(encoded->jpeg);
      ASSERT_TRUE(d.has_value());
      EXPECT_EQ(d->width, int(w));
      EXPECT_EQ(d->height, int(h));
      EXPECT_TRUE(d->baseline);
      EXPECT_EQ(d->subsampling, TJSAMP_420);
      EXPECT_EQ(d->quality, quality);
      if (quality >= 62) {
        EXPECT_NEAR(d->r(40, 120), 220, 12);
        EXPECT_NEAR(d->b(40, 120), 20, 12);
        EXPECT_NEAR(d->r(280, 120), 20, 12);
        EXPECT_NEAR(d->b(280, 120), 200, 12);
      }
    }
  }
}

TEST(ScreenshotEncode, ImagesOverTheLimitAreResizedBeforeEncoding) {
  std::vector<std::uint8_t> bytes(std::size_t(3000) * 1000 * 4, 0);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    bytes[i] = 10;
    bytes[i + 1] = 200;
    bytes[i + 2] = 90;
  }
  auto encoded = encode_screenshot(Image::from_rgba(3000, 1000, std::move(bytes)),
                                   {kRegionSizeLimit, kRegionQuality});
  ASSERT_TRUE(encoded.has_value()) << encoded.error();
  EXPECT_TRUE(encoded->resized);
  EXPECT_EQ(encoded->input, (PixelSize{3000, 1000}));
  EXPECT_EQ(encoded->output, (PixelSize{2560, 853}));
  auto d = decode_jpeg(encoded->jpeg);
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->width, 2560);
  EXPECT_EQ(d->height, 853);
  EXPECT_EQ(d->quality, 72);
  EXPECT_NEAR(d->g(1000, 400), 200, 6);
}

TEST(ScreenshotEncode, EncoderFailuresCarryTheEncodingMessage) {
  Image empty = Image::from_rgba(0, 0, {});
  auto encoded = encode_screenshot(empty, {std::nullopt, 62});
  ASSERT_FALSE(encoded.has_value());
  EXPECT_EQ(encoded.error().rfind("JPEG编码失败: ", 0), 0u) << encoded.error();
}

TEST(ScreenshotResize, TheTriangleFilterKeepsFlatAreasAndAveragesDetail) {
  // Flat colour stays exactly the same at any size, in every channel.
  {
    std::vector<std::uint8_t> bytes(std::size_t(97) * 61 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
      bytes[i] = 17;
      bytes[i + 1] = 130;
      bytes[i + 2] = 250;
      bytes[i + 3] = 3;
    }
    const Image image = Image::from_rgba(97, 61, bytes);
    for (auto [w, h] : {std::pair{40u, 30u}, std::pair{1u, 1u}, std::pair{96u, 1u},
                        std::pair{200u, 100u}}) {
      auto r = resize_triangle(image, w, h);
      ASSERT_TRUE(r.has_value());
      ASSERT_EQ(r->width, w);
      ASSERT_EQ(r->height, h);
      for (std::size_t i = 0; i < std::size_t(w) * h * 4; i += 4) {
        ASSERT_EQ(r->pixels[i], 17);
        ASSERT_EQ(r->pixels[i + 1], 130);
        ASSERT_EQ(r->pixels[i + 2], 250);
        ASSERT_EQ(r->pixels[i + 3], 3);
      }
    }
  }
  // A one-pixel checkerboard halved in each direction averages to mid grey;
  // halving a 2-pixel-wide stripe pattern keeps the mean and the layout.
  {
    const std::uint32_t n = 64;
    std::vector<std::uint8_t> bytes(std::size_t(n) * n * 4);
    double sum = 0;
    for (std::uint32_t y = 0; y < n; ++y) {
      for (std::uint32_t x = 0; x < n; ++x) {
        const std::uint8_t v = ((x + y) & 1) ? 255 : 0;
        std::uint8_t* p = &bytes[(std::size_t(y) * n + x) * 4];
        p[0] = p[1] = p[2] = v;
        p[3] = 255;
        sum += v;
      }
    }
    Image image = Image::from_rgba(n, n, bytes);
    image.layout = PixelLayout::bgrx;
    auto r = resize_triangle(image, n / 2, n / 2);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->layout, PixelLayout::bgrx);
    double out_sum = 0;
    for (std::uint32_t y = 2; y < n / 2 - 2; ++y) {
      for (std::uint32_t x = 2; x < n / 2 - 2; ++x) {
        const int v = r->pixels[(std::size_t(y) * (n / 2) + x) * 4];
        EXPECT_NEAR(v, 128, 2) << x << "," << y;
        out_sum += v;
      }
    }
    EXPECT_NEAR(out_sum / ((n / 2 - 4) * (n / 2 - 4)), sum / (n * n), 2);
  }
  // A source with padding between rows is read with its stride.
  {
    const std::uint32_t w = 8, h = 4;
    const std::size_t stride = w * 4 + 12;
    auto storage = std::make_shared<std::vector<std::uint8_t>>(stride * h, 99);
    for (std::uint32_t y = 0; y < h; ++y) {
      std::fill_n(storage->begin() + long(y * stride), w * 4, std::uint8_t(y * 60));
    }
    Image image;
    image.width = w;
    image.height = h;
    image.stride = stride;
    image.pixels = storage->data();
    image.storage = storage;
    auto r = resize_triangle(image, 4, 4);
    ASSERT_TRUE(r.has_value());
    for (std::uint32_t y = 0; y < 4; ++y) EXPECT_EQ(r->pixels[y * 16], y * 60);
  }
  EXPECT_FALSE(resize_triangle(Image::from_rgba(4, 4, std::vector<std::uint8_t>(64)), 0, 3));
}

// Test images: a desktop (gradient, light windows, rows of glyph-like dark
// pixels), random noise and a one-pixel checkerboard, with padding between
// rows so the stride is honoured.
Image test_image(std::uint32_t w, std::uint32_t h, int kind) {
  const std::size_t stride = std::size_t(w) * 4 + 20;
  auto storage = std::make_shared<std::vector<std::uint8_t>>(stride * h, 0xA5);
  std::uint32_t seed = 12345u + std::uint32_t(kind);
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = storage->data() + y * stride + std::size_t(x) * 4;
      if (kind == 0) {
        std::uint32_t r = 40 + x * 60 / w, g = 70 + y * 60 / h, b = 120;
        if (x > w / 20 && x < w / 2 && y > h / 10 && y < h * 9 / 10) {
          r = g = b = 245;
          if (y % 22 >= 4 && y % 22 < 16 && (x / 7) % 13 != 0 && next() % 3 == 0) {
            r = g = b = 30 + (seed >> 24) % 40;
          }
        }
        p[0] = std::uint8_t(r), p[1] = std::uint8_t(g), p[2] = std::uint8_t(b), p[3] = 255;
      } else if (kind == 1) {
        const std::uint32_t v = next();
        std::memcpy(p, &v, 4);
      } else {
        p[0] = p[1] = p[2] = p[3] = ((x + y) & 1) ? 255 : 0;
      }
    }
  }
  Image image;
  image.width = w;
  image.height = h;
  image.stride = stride;
  image.layout = PixelLayout::bgrx;
  image.pixels = storage->data();
  image.storage = storage;
  return image;
}

TEST(ScreenshotResize, TheVectorKernelGivesThePortableKernelsImage) {
  struct Case {
    std::uint32_t in_w, in_h, out_w, out_h;
  };
  // The region path's 4K reduction, the 1080p limit, odd sizes, extreme
  // reductions, enlargement and rows narrower than one vector.
  const Case cases[] = {{3840, 2160, 2560, 1440}, {1921, 1081, 1280, 720}, {97, 61, 40, 30},
                        {333, 77, 1, 1},          {257, 3, 7, 2},         {50, 30, 173, 91},
                        {5, 9, 3, 17},            {2000, 40, 31, 40}};
  for (const Case& c : cases) {
    for (int kind = 0; kind < 3; ++kind) {
      const Image image = test_image(c.in_w, c.in_h, kind);
      auto fast = resize_triangle(image, c.out_w, c.out_h, ResizeKernel::fastest);
      auto portable = resize_triangle(image, c.out_w, c.out_h, ResizeKernel::portable);
      ASSERT_TRUE(fast.has_value() && portable.has_value());
      ASSERT_EQ(fast->stride, portable->stride);
      const std::size_t n = std::size_t(c.out_w) * c.out_h * 4;
      int worst = 0;
      std::size_t differing = 0;
      for (std::size_t i = 0; i < n; ++i) {
        const int d = std::abs(int(fast->pixels[i]) - int(portable->pixels[i]));
        worst = std::max(worst, d);
        differing += d != 0;
      }
      EXPECT_LE(worst, 1) << c.in_w << "x" << c.in_h << " -> " << c.out_w << "x" << c.out_h
                          << " image " << kind << ": " << differing << " bytes differ";
    }
  }
}

TEST_F(ScreenshotCapture, FullscreenSendsOneEventWithTheWholeFirstScreen) {
  LogCapture logs;
  platform::fake::set_screens({screen("right", 1920, 0, 1280, 720, true),
                               screen("left", 0, 0, 1920, 1080)});
  ASSERT_TRUE(capture_fullscreen(app()));
  auto calls = platform::fake::capture_calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].screen, "right");
  EXPECT_TRUE(calls[0].whole);
  ASSERT_EQ(app().events().size(), 1u);
  const std::string payload = app().events()[0].payload;
  EXPECT_EQ(payload.rfind("{\"image_data\":[255,216,255,", 0), 0u);
  auto d = only_image();
  EXPECT_EQ(d.width, 1280);
  EXPECT_EQ(d.height, 720);
  EXPECT_EQ(d.quality, 62);
  // The fake's tiles: desktop x 1920 + 100 is tile 31, y 100 is tile 1.
  const std::uint32_t rgba = platform::fake::pattern_rgba(1920 + 100, 100);
  EXPECT_NEAR(d.r(100, 100), int(rgba >> 24), 10);
  EXPECT_NEAR(d.g(100, 100), int((rgba >> 16) & 255), 10);
  auto records = logs.lines("[screenshot] mode=fullscreen screens=2 ");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_NE(records[0].find(" input=1280x720 output=1280x720 resized=false jpeg_quality=62 "
                            "output_bytes="),
            std::string::npos)
      << records[0];
}

TEST_F(ScreenshotCapture, A4kScreenIsEncodedAtFullSize) {
  platform::fake::set_screens({screen("uhd", 0, 0, 3840, 2160, true)});
  ASSERT_TRUE(capture_fullscreen_and_emit(app(), "auto-fullscreen"));
  auto d = only_image();
  EXPECT_EQ(d.width, 3840);
  EXPECT_EQ(d.height, 2160);
  EXPECT_EQ(d.quality, 62);
}

TEST_F(ScreenshotCapture, RegionCornersAreDesktopCoordinatesInAnyOrder) {
  // The first screen starts at (1920, 200) of the desktop; the corners are
  // turned into offsets from that corner.
  platform::fake::set_screens({screen("second", 1920, 200, 1920, 1080, true),
                               screen("first", 0, 0, 1920, 1080)});
  ASSERT_TRUE(capture_region(app(), 2300, 600, 2100, 300));
  ASSERT_TRUE(capture_region(app(), 2100, 300, 2300, 600));
  auto calls = platform::fake::capture_calls();
  ASSERT_EQ(calls.size(), 2u);
  for (const auto& c : calls) {
    EXPECT_EQ(c.screen, "second");
    EXPECT_FALSE(c.whole);
    EXPECT_EQ(c.left, 180);
    EXPECT_EQ(c.top, 100);
    EXPECT_EQ(c.width, 200u);
    EXPECT_EQ(c.height, 300u);
  }
  auto events = app().events(kScreenshotEvent);
  ASSERT_EQ(events.size(), 2u);
  auto d = decode_jpeg(*payload_bytes(events[0].payload));
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->width, 200);
  EXPECT_EQ(d->height, 300);
  EXPECT_EQ(d->quality, 72);
  // Desktop pixel (2100 + 40, 300 + 40) lies at (40, 40) of the image.
  const std::uint32_t rgba = platform::fake::pattern_rgba(2140, 340);
  EXPECT_NEAR(d->r(40, 40), int(rgba >> 24), 10);
  EXPECT_NEAR(d->g(40, 40), int((rgba >> 16) & 255), 10);
}

TEST_F(ScreenshotCapture, LargeRegionsAreScaledAndLoggedAsResized) {
  LogCapture logs;
  platform::fake::set_screens({screen("uhd", 0, 0, 3840, 2160, true)});
  platform::fake::set_layout(PixelLayout::bgrx);
  ASSERT_TRUE(capture_region(app(), 0, 0, 3840, 2160));
  auto d = only_image();
  EXPECT_EQ(d.width, 2560);
  EXPECT_EQ(d.height, 1440);
  EXPECT_EQ(d.quality, 72);
  auto records = logs.lines("[screenshot] mode=region screens=1 ");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_NE(records[0].find(" input=3840x2160 output=2560x1440 resized=true jpeg_quality=72 "),
            std::string::npos)
      << records[0];
}

TEST_F(ScreenshotCapture, FailuresEndTheCaptureWithoutAnEvent) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::function<Status()> act;
    std::string message;
    bool listed;
  };
  const Case cases[] = {
      {"equal x", [] {}, [] { return capture_region(app(), 5, 1, 5, 9); }, "Invalid region size",
       false},
      {"equal y", [] {}, [] { return capture_region(app(), 1, 7, 9, 7); }, "Invalid region size",
       false},
      {"no screens (full)", [] { platform::fake::set_screens({}); },
       [] { return capture_fullscreen(app()); }, "No screens found", true},
      {"no screens (region)", [] { platform::fake::set_screens({}); },
       [] { return capture_region(app(), 0, 0, 10, 10); }, "No screens found", true},
      {"listing fails", [] { platform::fake::fail_listing("display gone"); },
       [] { return capture_fullscreen(app()); }, "display gone", true},
      {"capture fails", [] { platform::fake::fail_capture("capture broke"); },
       [] { return capture_region(app(), 0, 0, 10, 10); }, "capture broke", true},
      {"area outside the screen", [] {},
       [] { return capture_region(app(), 3000, 3000, 3100, 3100); }, "Area size is invalid", true},
      {"event refused", [] { app().fail_emits("no window to deliver to"); },
       [] { return capture_fullscreen(app()); }, "no window to deliver to", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::fake::reset_screens();
    app().reset();
    c.arrange();
    auto result = c.act();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.message);
    EXPECT_TRUE(app().delivered().empty());
    EXPECT_EQ(platform::fake::listing_count(), c.listed ? 1 : 0);
  }
}

TEST_F(ScreenshotCapture, TimingRecordFormat) {
  EncodedScreenshot e;
  e.jpeg.resize(12345);
  e.resize_duration = std::chrono::microseconds(1500);
  e.encode_duration = std::chrono::nanoseconds(4'706'000);
  e.input = {3840, 2160};
  e.output = {2560, 1440};
  e.resized = true;
  e.quality = 72;
  CaptureTimings t{"region", 2, std::chrono::microseconds(250), std::chrono::seconds(2),
                   std::chrono::nanoseconds(1'234'567), std::chrono::nanoseconds(3'001'004'000)};
  EXPECT_EQ(format_capture_timings(t, e),
            "[screenshot] mode=region screens=2 screen_list_ms=0.25 capture_ms=2000.00 "
            "resize_ms=1.50 encode_ms=4.71 emit_ms=1.23 total_ms=3001.00 input=3840x2160 "
            "output=2560x1440 resized=true jpeg_quality=72 output_bytes=12345");
}

TEST_F(ScreenshotCapture, ProbeCapturesOnePixelOfTheFirstScreen) {
  EXPECT_TRUE(probe_screen_capture());
  auto calls = platform::fake::capture_calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].left, 0);
  EXPECT_EQ(calls[0].top, 0);
  EXPECT_EQ(calls[0].width, 1u);
  EXPECT_EQ(calls[0].height, 1u);
  EXPECT_TRUE(app().events().empty());

  platform::fake::return_empty_images(true);
  EXPECT_EQ(probe_screen_capture().error(), "Captured screenshot is empty");
  platform::fake::return_empty_images(false);
  platform::fake::set_screens({});
  EXPECT_EQ(probe_screen_capture().error(), "No screens found");
  platform::fake::fail_listing("display gone");
  EXPECT_EQ(probe_screen_capture().error(), "display gone");
}

}  // namespace
}  // namespace brindlow::screenshot
