// Screen capture against a real X server: a window painted with a known
// pattern covers the screen, the capture routines take it through XShm (or
// XGetImage on a server without shared memory), and the JPEG in the event
// is decoded and compared. xdotool drives the triple-click selection through
// the XRecord listener. Needs DISPLAY (scripts/with-test-env provides it).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/linux/screen_x11_support.h"
#include "platform/screen.h"
#include "screenshot/capture.h"
#include "screenshot/periodic.h"
#include "screenshot/screenshot.h"
#include "screenshot/triple_click.h"
#include "../unit/screenshot_jpeg_inspect.h"
#include "../unit/screenshot_recording_app.h"
#include "support/own_xvfb.h"
#include "support/timeout_scale.h"

// run() reads this at each call, so a child it starts gets the environment as setenv last left it,
// DISPLAY included.
extern char** environ;

namespace brindlow::screenshot {
namespace {

using namespace std::chrono_literals;
using screenshot_test::DecodedJpeg;
using screenshot_test::LogCapture;
using screenshot_test::RecordingApp;

// The painted colour of desktop pixel (x, y): 64-pixel tiles, each with its
// own colour, so any point of a capture can be checked.
constexpr int kTile = 64;
// Plain ints from 0 to 255, so that expect_pattern can subtract two channels and get a negative
// difference without wrapping.
struct Rgb {
  int r, g, b;
};
// Desktop pixel (100, 200) lies in tile (1, 3) and gets (73, 75, 184); green is 3 * 97 + 40 = 331,
// less 256. Coordinates must not be negative: the division rounds toward zero, so -10 would fall
// into tile 0.
Rgb pattern(int x, int y) {
  const int tx = x / kTile, ty = y / kTile;
  return {(tx * 53 + 20) % 256, (ty * 97 + 40) % 256, ((tx + ty) * 31 + 60) % 256};
}

// Scales a value of 0 to 255 to the width of the mask and moves it into place. An 8-bit mask keeps
// the value as it is. For the 5-bit mask 0xF800 the shift is 11, and 73 becomes 73 * 31 / 255 = 8,
// stored as 0x4000. A zero mask gives 0.
unsigned long channel_bits(unsigned long mask, int value) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return ((unsigned long)(value) * mask / 255) << shift;
}

// An override-redirect window over the whole root window whose background
// pixmap holds the pattern, so the server repaints it by itself.
class PatternWindow {
 public:
  // Connects to whatever DISPLAY names at this moment. If that fails the sizes and handles stay 0,
  // ok() is false and the destructor has nothing to release.
  PatternWindow() {
    display_.reset(XOpenDisplay(nullptr));
    if (!display_) return;
    Display* d = display_.get();
    const int screen = DefaultScreen(d);
    width_ = DisplayWidth(d, screen);
    height_ = DisplayHeight(d, screen);
    Visual* visual = DefaultVisual(d, screen);
    const int depth = DefaultDepth(d, screen);
    const ::Window root = RootWindow(d, screen);
    pixmap_ = XCreatePixmap(d, root, unsigned(width_), unsigned(height_), unsigned(depth));
    // The image starts without a buffer. With 0 as the last argument Xlib works out the bytes per
    // line itself, and the allocation below needs that number.
    platform::x11::Image owned(XCreateImage(d, visual, unsigned(depth), ZPixmap, 0, nullptr,
                                            unsigned(width_), unsigned(height_), 32, 0));
    XImage* image = owned.get();
    // Xlib releases the data with free when an image is destroyed, so it has to come from malloc.
    // The size uses bytes_per_line because rows can be padded beyond width times pixel size.
    image->data = static_cast<char*>(std::malloc(std::size_t(image->bytes_per_line) * height_));
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        const Rgb c = pattern(x, y);
        // XPutPixel takes care of byte order and pixel size, which lets the same loop paint 16-bit
        // and 24-bit screens.
        XPutPixel(image, x, y,
                  channel_bits(visual->red_mask, c.r) | channel_bits(visual->green_mask, c.g) |
                      channel_bits(visual->blue_mask, c.b));
      }
    }
    GC gc = XCreateGC(d, pixmap_, 0, nullptr);
    XPutImage(d, pixmap_, gc, image, 0, 0, 0, 0, unsigned(width_), unsigned(height_));
    XFreeGC(d, gc);
    XSetWindowAttributes attributes{};
    // Keeps a window manager from framing or moving the window, which would shift the pattern away
    // from the desktop coordinates that pattern() is given.
    attributes.override_redirect = True;
    attributes.background_pixmap = pixmap_;
    // The server reads only the attributes named in the mask, so a new field set above also needs
    // its flag here.
    window_ = XCreateWindow(d, root, 0, 0, unsigned(width_), unsigned(height_), 0, depth,
                            InputOutput, visual, CWOverrideRedirect | CWBackPixmap, &attributes);
    XMapRaised(d, window_);
    // Waits until the server has handled the requests. Other connections, such as the one a
    // capture opens, have no order relative to this one without it.
    XSync(d, False);
  }
  // Runs before display_ is destroyed, so the connection is still open for both requests.
  ~PatternWindow() {
    if (!display_) return;
    XDestroyWindow(display_.get(), window_);
    XFreePixmap(display_.get(), pixmap_);
  }
  bool ok() const { return display_ != nullptr; }
  int width() const { return width_; }
  int height() const { return height_; }

  // Waits until the screen shows the pattern at a few points.
  bool wait_painted(std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    Display* d = display_.get();
    const ::Window root = DefaultRootWindow(d);
    while (std::chrono::steady_clock::now() < deadline) {
      bool all = true;
      // Two opposite corners: another window lying over either of them, or a pattern not drawn
      // yet, keeps the wait going. Both points are read from the root window, as a capture of the
      // screen would see them.
      for (auto [x, y] : {std::pair{5, 5}, std::pair{width_ - 5, height_ - 5}}) {
        platform::x11::Image px(XGetImage(d, root, x, y, 1, 1, AllPlanes, ZPixmap));
        // A failed read ends the wait at once instead of using up the timeout.
        if (!px) return false;
        const unsigned long v = XGetPixel(px.get(), 0, 0);
        const Rgb c = pattern(x, y);
        Visual* visual = DefaultVisual(d, DefaultScreen(d));
        // Built with the same rounding as the painted pixels, so an exact match can be asked for
        // even on a 16-bit screen.
        const unsigned long want = channel_bits(visual->red_mask, c.r) |
                                   channel_bits(visual->green_mask, c.g) |
                                   channel_bits(visual->blue_mask, c.b);
        all = all && v == want;
      }
      if (all) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

 private:
  xlib::Display display_;
  ::Window window_ = 0;
  Pixmap pixmap_ = 0;
  int width_ = 0;
  int height_ = 0;
};

// Compares the decoded image with the pattern at the centre of every tile
// wholly inside it; `origin` is the desktop position of the image's corner.
void expect_pattern(const DecodedJpeg& image, int origin_x, int origin_y, int tolerance) {
  int checked = 0, wrong = 0;
  // Rounds up to the first tile that starts inside the image and stops at the last that ends
  // inside it. For a 600 x 300 image at (100, 200) this gives columns 2 to 9 and rows 4 to 6, so
  // 24 tiles.
  for (int ty = (origin_y + kTile - 1) / kTile; (ty + 1) * kTile <= origin_y + image.height; ++ty) {
    for (int tx = (origin_x + kTile - 1) / kTile; (tx + 1) * kTile <= origin_x + image.width;
         ++tx) {
      // The centre is as far as possible from the tile's edges, where JPEG compression blends
      // neighbouring colours.
      const int x = tx * kTile + kTile / 2, y = ty * kTile + kTile / 2;
      const Rgb want = pattern(x, y);
      const int ix = x - origin_x, iy = y - origin_y;
      ++checked;
      if (std::abs(image.r(ix, iy) - want.r) > tolerance ||
          std::abs(image.g(ix, iy) - want.g) > tolerance ||
          std::abs(image.b(ix, iy) - want.b) > tolerance) {
        // Only the first five wrong tiles are printed, but all are counted, so a wholly wrong
        // image does not flood the log.
        if (++wrong <= 5) {
          ADD_FAILURE() << "tile at desktop (" << x << ", " << y << "): got " << int(image.r(ix, iy))
                        << "," << int(image.g(ix, iy)) << "," << int(image.b(ix, iy)) << " want "
                        << want.r << "," << want.g << "," << want.b;
        }
      }
    }
  }
  // Without this, an image too small to hold one whole tile would pass with nothing compared.
  EXPECT_GT(checked, 0);
  EXPECT_EQ(wrong, 0) << "of " << checked << " tiles";
}

// Failures here do not stop the test: the caller gets a default DecodedJpeg and goes on to its own
// checks. The payload is cut to 80 characters in the message because it spells out every byte of
// the image.
DecodedJpeg decode_event(const screenshot_test::EmittedEvent& event) {
  auto bytes = screenshot_test::payload_bytes(event.payload);
  EXPECT_TRUE(bytes.has_value()) << event.payload.substr(0, 80);
  if (!bytes) return {};
  auto decoded = screenshot_test::decode_jpeg(*bytes);
  EXPECT_TRUE(decoded.has_value());
  return decoded ? *decoded : DecodedJpeg{};
}

// Looks the program up in PATH and blocks until it ends. The result is its exit code, or -1 if it
// could not start or was ended by a signal. args must hold at least the program name, as argv[0]
// is used unchecked.
int run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Gives each test a freshly painted screen and an empty event record. The recording app is shared
// between tests, so events left by an earlier one would upset the counts.
class ScreenshotX11 : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so the tests can use window_ without
  // checking it.
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr)
        << "DISPLAY is not set: run under scripts/with-test-env";
    window_ = std::make_unique<PatternWindow>();
    ASSERT_TRUE(window_->ok()) << "cannot open the display";
    ASSERT_TRUE(window_->wait_painted(10s));
    app().reset();
  }
  void TearDown() override { window_.reset(); }
  static RecordingApp& app() { return screenshot_test::recording_app(); }
  std::unique_ptr<PatternWindow> window_;
};

// The pattern window measures the whole root window, so this expects the first screen listed to
// start at the origin and span all of it.
TEST_F(ScreenshotX11, ListsTheScreenOfTheDisplay) {
  auto screens = platform::list_screens();
  ASSERT_TRUE(screens.has_value()) << screens.error();
  ASSERT_FALSE(screens->empty());
  const auto& first = screens->front()->info();
  EXPECT_EQ(first.x, 0);
  EXPECT_EQ(first.y, 0);
  EXPECT_EQ(first.width, std::uint32_t(window_->width()));
  EXPECT_EQ(first.height, std::uint32_t(window_->height()));
  EXPECT_TRUE(probe_screen_capture());
  EXPECT_TRUE(probe_mouse_hook());
}

TEST_F(ScreenshotX11, FullscreenCaptureShowsThePatternAtQuality62) {
  LogCapture logs;
  ASSERT_TRUE(capture_fullscreen(app()));
  auto events = app().events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "screenshot-captured");
  // 255, 216 is the JPEG start marker and the next 255 opens the following marker. rfind with
  // position 0 matches only at the beginning.
  EXPECT_EQ(events[0].payload.rfind("{\"image_data\":[255,216,255,", 0), 0u);
  const DecodedJpeg image = decode_event(events[0]);
  EXPECT_EQ(image.width, window_->width());
  EXPECT_EQ(image.height, window_->height());
  EXPECT_TRUE(image.baseline);
  EXPECT_EQ(image.subsampling, TJSAMP_420);
  EXPECT_EQ(image.quality, 62);
  // More tolerance than the 12 used for region captures, as quality 62 loses more colour detail
  // than 72.
  expect_pattern(image, 0, 0, 14);
  // The space after the 1 keeps a count such as 10 from matching.
  EXPECT_EQ(logs.lines("[screenshot] mode=fullscreen screens=1 ").size(), 1u);
}

TEST_F(ScreenshotX11, RegionCaptureTakesTheRectangleBetweenTheCorners) {
  // The corners are given bottom right first, so the capture has to sort them: 700 - 100 = 600
  // wide, 500 - 200 = 300 high, with its own corner at (100, 200).
  ASSERT_TRUE(capture_region(app(), 700, 500, 100, 200));
  auto events = app().events("screenshot-captured");
  ASSERT_EQ(events.size(), 1u);
  const DecodedJpeg image = decode_event(events[0]);
  EXPECT_EQ(image.width, 600);
  EXPECT_EQ(image.height, 300);
  EXPECT_EQ(image.quality, 72);
  expect_pattern(image, 100, 200, 12);

  // Partly outside: clipped to the screen.
  app().reset();
  // Only 50 x 40 pixels of this rectangle lie on the screen. That is smaller than one 64-pixel
  // tile, so just the size is checked and not the pattern.
  ASSERT_TRUE(capture_region(app(), window_->width() - 50, window_->height() - 40,
                             window_->width() + 500, window_->height() + 500));
  const DecodedJpeg clipped = decode_event(app().events("screenshot-captured").at(0));
  EXPECT_EQ(clipped.width, 50);
  EXPECT_EQ(clipped.height, 40);

  // Wholly outside: the facility's message, no event.
  app().reset();
  auto outside = capture_region(app(), -500, -500, -100, -100);
  ASSERT_FALSE(outside.has_value());
  EXPECT_EQ(outside.error(), "Area size is invalid");
  EXPECT_TRUE(app().events().empty());
}

TEST_F(ScreenshotX11, TwoTripleClicksSelectARegion) {
  LogCapture logs;
  ASSERT_TRUE(start_triple_click_monitoring(app()));
  // The listener runs once the pointer positions it reports follow xdotool.
  bool following = false;
  // Each round moves to a point different from the last, so the pointer really moves and a
  // listener that started late still gets a fresh motion to report. A round waits up to 100 ms
  // before the next move.
  for (int i = 0; i < 100 && !following; ++i) {
    const int x = 20 + i % 7, y = 30 + i % 5;
    ASSERT_EQ(run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}), 0);
    const auto until = std::chrono::steady_clock::now() + 100ms;
    // The assignment is part of the condition, so following holds the result of the last
    // comparison when the loop ends, whether by a match or by time.
    while (!(following = last_cursor_position() == Point{x, y}) &&
           std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(5ms);
    }
  }
  ASSERT_TRUE(following) << "the mouse listener does not see the pointer";
  // This first event is the "ready" phase checked below. Having it before any click gives the
  // later counts a fixed start.
  ASSERT_TRUE(app().wait_for_count(kTripleClickEvent, 1, 10s));

  // Wheel "clicks" are no presses; a move after them shows they were handled.
  ASSERT_EQ(run({"xdotool", "mousemove", "300", "300", "click", "--repeat", "3", "--delay", "50",
                 "4"}),
            0);
  ASSERT_EQ(run({"xdotool", "mousemove", "301", "301"}), 0);
  for (int i = 0; i < 200 && last_cursor_position() != Point{301, 301}; ++i) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(last_cursor_position(), (Point{301, 301}));
  // Still only the "ready" event. Button 4 is the wheel in X, and three of those taken as presses
  // would have added "waiting-second-point".
  EXPECT_EQ(app().events(kTripleClickEvent).size(), 1u);

  ASSERT_EQ(run({"xdotool", "mousemove", "100", "100", "click", "--repeat", "3", "--delay", "120",
                 "1"}),
            0);
  // The second event shows that the first corner was accepted. Clicking on before that could mix
  // the two groups of three.
  ASSERT_TRUE(app().wait_for_count(kTripleClickEvent, 2, 10s));
  ASSERT_EQ(run({"xdotool", "mousemove", "500", "400", "click", "--repeat", "3", "--delay", "120",
                 "1"}),
            0);
  ASSERT_TRUE(app().wait_for_count("screenshot-captured", 1, 10s));
  // The screenshot can arrive before the closing "ready" event, so the full count is awaited
  // before the phases are compared.
  ASSERT_TRUE(app().wait_for_count(kTripleClickEvent, 4, 10s));

  std::vector<std::string> phases;
  for (const auto& e : app().events(kTripleClickEvent)) {
    auto j = nlohmann::json::parse(e.payload);
    phases.push_back(j["phase"]);
    EXPECT_EQ(j["enabled"], true);
    EXPECT_EQ(j["monitoring"], true);
  }
  EXPECT_EQ(phases, (std::vector<std::string>{"ready", "waiting-second-point", "capturing", "ready"}));
  auto shots = app().events("screenshot-captured");
  ASSERT_EQ(shots.size(), 1u);
  const DecodedJpeg image = decode_event(shots[0]);
  // From (100, 100) to (500, 400): 400 wide and 300 high.
  EXPECT_EQ(image.width, 400);
  EXPECT_EQ(image.height, 300);
  EXPECT_EQ(image.quality, 72);
  expect_pattern(image, 100, 100, 12);
  EXPECT_EQ(logs.lines("First triple-click detected at: (100, 100)").size(), 1u);
  EXPECT_EQ(logs.lines("Second triple-click detected at: (500, 400)").size(), 1u);

  ASSERT_TRUE(stop_triple_click_monitoring());
  // Stopping clears enabled while monitoring stays true, so the two flags must not be treated as
  // one.
  EXPECT_FALSE(get_triple_click_monitoring_status().enabled);
  EXPECT_TRUE(get_triple_click_monitoring_status().monitoring);
}

TEST_F(ScreenshotX11, PeriodicCaptureEmitsAtTheIntervalAndStops) {
  LogCapture logs;
  ASSERT_TRUE(start_auto_screenshot_capture(app(), 3));  // clamped to 10 s
  ASSERT_TRUE(logs.wait_for("[auto-screenshot] started interval_seconds=10", 10s));
  ASSERT_TRUE(app().wait_for_count("screenshot-captured", 2, 30s));
  ASSERT_TRUE(stop_auto_screenshot_capture());
  // Once the stop has been logged no further capture is expected, which lets the next lines ask
  // for exactly two events.
  ASSERT_TRUE(logs.wait_for("[auto-screenshot] stopped", 10s));
  auto events = app().events("screenshot-captured");
  ASSERT_EQ(events.size(), 2u);
  // Capture starts are ten seconds apart. A delivery also carries its own
  // capture's work (listing, grabbing, encoding), which a busy machine
  // stretches unevenly, so each start is its delivery less the capture's
  // logged total.
  const auto captures = logs.lines("[screenshot] mode=auto-fullscreen ");
  // The log lines and events are paired by index below, so there must be as many of one as of the
  // other.
  ASSERT_EQ(captures.size(), 2u);
  auto started = [&](std::size_t i) {
    const auto at = captures[i].find("total_ms=");
    // A non-fatal check, because GoogleTest's ASSERT macros cannot be used in a function that
    // returns a value.
    EXPECT_NE(at, std::string::npos) << captures[i];
    // The 9 is the length of "total_ms=". Reading stops at the first character that is not part of
    // the number; a total of 250.5 then moves the start 250500 microseconds before the delivery.
    const double total_ms = std::stod(captures[i].substr(at + 9));
    return events[i].at - std::chrono::microseconds(std::int64_t(total_ms * 1000.0));
  };
  // Half a second below the interval, to leave room for delays that the logged total does not
  // cover.
  EXPECT_GE(started(1) - started(0), 9500ms);
  const DecodedJpeg image = decode_event(events[1]);
  EXPECT_EQ(image.width, window_->width());
  EXPECT_EQ(image.quality, 62);
}

TEST(ScreenshotX11Errors, ProtocolErrorsOfOurConnectionsAreRecordedNotFatal) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "DISPLAY is not set: run under scripts/with-test-env";
  auto display = platform::x11::open_display();
  ASSERT_TRUE(display.has_value()) << display.error();
  // Shows that opening the connection left no error behind, so what is found later comes from the
  // two requests below.
  EXPECT_FALSE(platform::x11::sync_and_take_error(display->get()));
  // A window that does not exist: without the connection's own hook, Xlib's
  // default handler would end the process here.
  XMapWindow(display->get(), 0x1fffff0);
  XUnmapWindow(display->get(), 0x1fffff1);
  // X requests are sent without waiting for an answer, so their errors only arrive with a sync.
  // Two requests failed, but one take clears both, as the last check confirms.
  auto error = platform::x11::sync_and_take_error(display->get());
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("BadWindow"), std::string::npos) << *error;
  // Taken once: the next question finds nothing new.
  EXPECT_FALSE(platform::x11::sync_and_take_error(display->get()));
}

TEST(ScreenshotX11Servers, CaptureWorksWithoutSharedMemoryAndOnA16BitScreen) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "DISPLAY is not set: run under scripts/with-test-env";
  // A copy, because the setenv calls below may invalidate the pointer that getenv returned.
  const std::string shared_display = std::getenv("DISPLAY");
  struct Case {
    const char* name;
    std::vector<std::string> options;
    // The 16-bit case gets 20 because channel_bits keeps only five or six bits of each channel
    // there, a loss that comes on top of the JPEG error.
    int tolerance;
  };
  const Case cases[] = {
      {"no MIT-SHM (XGetImage)", {"-screen", "0", "640x480x24", "-extension", "MIT-SHM"}, 14},
      {"16-bit visual", {"-screen", "0", "640x480x16"}, 20},
      // A new server under the name of one that has gone: the segments kept
      // for the old one are dropped, not used.
      {"24-bit again under a reused name", {"-screen", "0", "640x480x24"}, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OwnXvfb server(c.options);
    ASSERT_TRUE(server.wait_ready(brindlow::testing::scaled(10s)));
    // Set before the pattern window and the captures, which find their server through DISPLAY.
    setenv("DISPLAY", server.name().c_str(), 1);
    {
      // The inner block closes the window's connection while the server is still running. Xlib by
      // default ends the process when it finds a connection broken.
      PatternWindow window;
      ASSERT_TRUE(window.ok());
      ASSERT_TRUE(window.wait_painted(10s));
      screenshot_test::recording_app().reset();
      ASSERT_TRUE(capture_fullscreen(screenshot_test::recording_app()));
      const DecodedJpeg full = decode_event(screenshot_test::recording_app().events().at(0));
      EXPECT_EQ(full.width, 640);
      EXPECT_EQ(full.height, 480);
      expect_pattern(full, 0, 0, c.tolerance);
      screenshot_test::recording_app().reset();
      // 330 - 70 = 260 wide and 400 - 90 = 310 high. Whole tiles inside are columns 2 to 4 and
      // rows 2 to 5, so 12 are compared.
      ASSERT_TRUE(capture_region(screenshot_test::recording_app(), 70, 90, 330, 400));
      const DecodedJpeg region = decode_event(screenshot_test::recording_app().events().at(0));
      EXPECT_EQ(region.width, 260);
      EXPECT_EQ(region.height, 310);
      expect_pattern(region, 70, 90, c.tolerance);
    }
    setenv("DISPLAY", shared_display.c_str(), 1);
  }
}

TEST(ScreenshotX11Servers, AListMadeAfterTheMonitorsChangedShowsTheNewOnes) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "DISPLAY is not set: run under scripts/with-test-env";
  const std::string shared_display = std::getenv("DISPLAY");
  OwnXvfb server({"-screen", "0", "640x480x24"});
  ASSERT_TRUE(server.wait_ready(brindlow::testing::scaled(10s)));
  setenv("DISPLAY", server.name().c_str(), 1);
  // Puts DISPLAY back on every way out, including the return of a failed ASSERT. Being declared
  // after the server it is destroyed first, so the variable never names a server that has stopped.
  struct Restore {
    std::string display;
    ~Restore() { setenv("DISPLAY", display.c_str(), 1); }
  } restore{shared_display};
  auto names = [](const platform::ScreenList& list) {
    std::vector<std::string> out;
    for (const auto& screen : list) out.push_back(screen->info().name);
    return out;
  };
  {
    auto before = platform::list_screens();
    ASSERT_TRUE(before.has_value()) << before.error();
    // LEFT must be missing at first, or finding it later would not prove that the second list was
    // read anew.
    EXPECT_EQ(std::ranges::count(names(*before), "LEFT"), 0);
  }  // the list is gone; the next one may use its connection again
  {
    // Two monitors, side by side, defined by another client.
    auto control = platform::x11::open_display();
    ASSERT_TRUE(control.has_value()) << control.error();
    Display* d = control->get();
    const struct {
      const char* name;
      int x, width;
    } monitors[] = {{"LEFT", 0, 400}, {"RIGHT", 400, 240}};
    for (const auto& m : monitors) {
      // Zero outputs: the monitor is just a named rectangle of the screen. The two together fill
      // the 640 pixels, 400 + 240.
      XRRMonitorInfo* info = XRRAllocateMonitor(d, 0);
      // False makes the server create the name if it does not exist yet.
      info->name = XInternAtom(d, m.name, False);
      info->x = m.x;
      info->width = m.width;
      info->height = 480;
      // Size in millimetres at four pixels each, matching 480 / 4 = 120 for the height.
      info->mwidth = m.width / 4;
      info->mheight = 120;
      XRRSetMonitor(d, DefaultRootWindow(d), info);
      XRRFreeMonitors(info);
    }
    // Also makes sure the server has handled both definitions before the screens are listed over
    // another connection.
    ASSERT_FALSE(platform::x11::sync_and_take_error(d));
  }
  auto after = platform::list_screens();
  ASSERT_TRUE(after.has_value()) << after.error();
  // A monitor that is missing or has the wrong place or size leaves its flag false, so one check
  // covers both cases and prints the names found.
  bool left = false, right = false;
  for (const auto& screen : *after) {
    const auto& info = screen->info();
    if (info.name == "LEFT") left = info.x == 0 && info.width == 400u && info.height == 480u;
    if (info.name == "RIGHT") right = info.x == 400 && info.width == 240u && info.height == 480u;
  }
  EXPECT_TRUE(left && right) << ::testing::PrintToString(names(*after));
  // A capture of the new monitor reads the screen through the same list.
  auto image = after->back()->capture();
  EXPECT_TRUE(image.has_value()) << image.error();
}

}  // namespace
}  // namespace brindlow::screenshot
