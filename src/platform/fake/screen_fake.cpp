/*
 * Offers made-up screens whose captures show a computed colour pattern, so a test can tell from
 * the pixels which part of the desktop was taken. list_screens() wraps each scripted ScreenInfo in
 * a FakeScreen, and both of its capture methods end in grab(), which records the call, applies the
 * scripted outcome and paints the image. The script and the records sit in one State behind a
 * mutex.
 */
#include "platform/fake/screen_fake.h"

#include <mutex>

namespace brindlow::platform::fake {
namespace {

struct State {
  std::mutex mutex;
  std::vector<ScreenInfo> screens;
  std::optional<std::string> listing_error;
  std::optional<std::string> capture_error;
  bool empty_images = false;
  PixelLayout layout = PixelLayout::rgba;
  std::vector<CaptureCall> calls;
  int listings = 0;
};

std::vector<ScreenInfo> default_screens() {
  ScreenInfo s;
  s.name = "fake-0";
  s.width = 1920;
  s.height = 1080;
  s.primary = true;
  return {s};
}

State& state() {
  // The initial screen is put in during this one-time set-up, so the fake works before any
  // reset_screens(). The State is not deleted, so it stays valid for threads that run until the
  // process ends.
  static auto* s = [] {
    auto* st = new State();
    st->screens = default_screens();
    return st;
  }();
  return *s;
}

// Writes one 4-byte pixel. Narrowing to 8 bits keeps just the wanted channel after each shift; the
// alpha in the lowest byte is ignored, and the fourth byte becomes 255 for rgba and 0 for the
// other two.
void store(std::uint8_t* p, std::uint32_t rgba, PixelLayout layout) {
  const std::uint8_t r = rgba >> 24, g = rgba >> 16, b = rgba >> 8;
  switch (layout) {
    case PixelLayout::rgba: p[0] = r; p[1] = g; p[2] = b; p[3] = 255; break;
    case PixelLayout::bgrx: p[0] = b; p[1] = g; p[2] = r; p[3] = 0; break;
    case PixelLayout::xrgb: p[0] = 0; p[1] = r; p[2] = g; p[3] = b; break;
  }
}

class FakeScreen final : public Screen {
 public:
  explicit FakeScreen(ScreenInfo info) : info_(std::move(info)) {}
  const ScreenInfo& info() const override { return info_; }

  Result<Image> capture() override {
    return grab(CaptureCall{info_.name, true, 0, 0, info_.width, info_.height, {}});
  }

  Result<Image> capture_area(std::int64_t left, std::int64_t top, std::uint32_t width,
                             std::uint32_t height) override {
    return grab(CaptureCall{info_.name, false, left, top, width, height, {}});
  }

 private:
  // Records the call first, so captures that fail are listed too. A scripted error then wins over
  // an invalid area, and an invalid area wins over the empty image.
  Result<Image> grab(CaptureCall call) {
    PixelLayout layout;
    bool empty;
    {
      State& s = state();
      std::lock_guard lock(s.mutex);
      call.at = std::chrono::steady_clock::now();
      s.calls.push_back(call);
      if (s.capture_error) return fail(*s.capture_error);
      // Copied under the lock, so the whole image gets one layout even if the test changes it
      // while the pixels are painted unlocked.
      layout = s.layout;
      empty = s.empty_images;
    }
    auto area = clip_area(call.left, call.top, call.width, call.height, info_.width, info_.height);
    if (!area) return fail(std::string(kAreaSizeInvalid));
    if (empty) return Image::from_rgba(0, 0, {});
    // The cast comes first so that the product is computed in size_t, not in 32 bits.
    std::vector<std::uint8_t> bytes(std::size_t(area->width) * area->height * 4);
    std::uint8_t* p = bytes.data();
    for (std::uint32_t y = 0; y < area->height; ++y) {
      for (std::uint32_t x = 0; x < area->width; ++x, p += 4) {
        // Adding the screen's own position makes the pattern run on across screens: on a screen at
        // x = 1920, column 10 shows the colour of x = 1930.
        store(p, pattern_rgba(std::int64_t(info_.x) + area->left + x,
                              std::int64_t(info_.y) + area->top + y),
              layout);
      }
    }
    Image image = Image::from_rgba(area->width, area->height, std::move(bytes));
    // The bytes were already stored in this layout, so the label has to follow them.
    image.layout = layout;
    return image;
  }

  ScreenInfo info_;
};

}  // namespace

// Gives the colour at a desktop position: (100, 70) lies in tile 1, 1 and gets red 40, green 40,
// blue 128. At x = 448 red wraps from 280 to 24, and it repeats after 32 tiles, or 2048 pixels.
std::uint32_t pattern_rgba(std::int64_t x, std::int64_t y) {
  // Large flat blocks, so colours survive JPEG: 64-pixel tiles.
  const std::uint32_t r = std::uint32_t((x / 64) * 40 % 256);
  const std::uint32_t g = std::uint32_t((y / 64) * 40 % 256);
  const std::uint32_t b = 128;
  return (r << 24) | (g << 16) | (b << 8) | 255;
}

void reset_screens() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.screens = default_screens();
  s.listing_error.reset();
  s.capture_error.reset();
  s.empty_images = false;
  s.layout = PixelLayout::rgba;
  s.calls.clear();
  s.listings = 0;
}

void set_screens(std::vector<ScreenInfo> screens) {
  std::lock_guard lock(state().mutex);
  state().screens = std::move(screens);
}

void fail_listing(std::optional<std::string> message) {
  std::lock_guard lock(state().mutex);
  state().listing_error = std::move(message);
}

void fail_capture(std::optional<std::string> message) {
  std::lock_guard lock(state().mutex);
  state().capture_error = std::move(message);
}

void return_empty_images(bool empty) {
  std::lock_guard lock(state().mutex);
  state().empty_images = empty;
}

void set_layout(PixelLayout layout) {
  std::lock_guard lock(state().mutex);
  state().layout = layout;
}

std::vector<CaptureCall> capture_calls() {
  std::lock_guard lock(state().mutex);
  return state().calls;
}

int listing_count() {
  std::lock_guard lock(state().mutex);
  return state().listings;
}

}  // namespace brindlow::platform::fake

namespace brindlow::platform {

Result<ScreenList> list_screens() {
  fake::State& s = fake::state();
  std::lock_guard lock(s.mutex);
  // Failed listings are counted as well.
  ++s.listings;
  if (s.listing_error) return fail(*s.listing_error);
  ScreenList list;
  // Each listing makes new objects with their own copy of the info, so a later set_screens() does
  // not alter screens already handed out.
  for (const ScreenInfo& info : s.screens) list.push_back(std::make_shared<fake::FakeScreen>(info));
  return list;
}

}  // namespace brindlow::platform
