// The capture pipeline (list screens, XShm capture, JPEG encode, payload
// build) against a bare TurboJPEG encode of the same captured frame, on X
// servers of the benchmark's own: 1920 x 1080 full screen at quality 62, and
// the 3840 x 2160 region path with its resize to 2560 x 1440 at quality 72.
// The frame is a synthetic desktop: flat window areas, gradients and rows of
// text-like detail. Prints medians and ratios (the region path also its
// resize alone, vector and portable kernels); never fails.
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/log.h"
#include "platform/linux/screen_x11_support.h"
#include "platform/screen.h"
#include "screenshot/capture.h"
#include "screenshot/payload.h"
#include "screenshot/resize.h"
#include "support/own_xvfb.h"


namespace {

using namespace brindlow;
using Clock = std::chrono::steady_clock;

// An application handle that takes events and keeps only their size.
class NullApp final : public desktop::App {
 public:
  desktop::MainThread& main_thread() override { return queue_; }
  const desktop::Context& context() const override { return context_; }
  std::shared_ptr<desktop::Window> get_window(std::string_view) override { return nullptr; }
  Status emit(std::string_view, const std::string& payload) override {
    last_size = payload.size();
    return ok();
  }
  void send_to_channel(std::string_view, std::int64_t, const std::string&) override {}
  void exit(int) override {}
  desktop::HotKeyService& hotkeys() override { std::abort(); }
  desktop::TrayService& tray() override { std::abort(); }
  Status open_url(const std::string&) override { return ok(); }
  std::size_t last_size = 0;

 private:
  struct Queue final : desktop::MainThread {
    bool is_current() const override { return true; }
    void post(std::function<void()> task) override { task(); }
  };
  std::shared_ptr<void> state_by_type(std::type_index) const override { return nullptr; }
  std::vector<desktop::Facility*> facilities() const override { return {}; }
  Queue queue_;
  desktop::Context context_;
};

// Paints the synthetic desktop as the root window's background.
bool paint_desktop(const std::string& display_name) {
  Display* d = XOpenDisplay(display_name.c_str());
  if (!d) return false;
  const int screen = DefaultScreen(d);
  const int w = DisplayWidth(d, screen), h = DisplayHeight(d, screen);
  const ::Window root = RootWindow(d, screen);
  XImage* image = XCreateImage(d, DefaultVisual(d, screen), unsigned(DefaultDepth(d, screen)),
                               ZPixmap, 0, nullptr, unsigned(w), unsigned(h), 32, 0);
  image->data = static_cast<char*>(std::malloc(std::size_t(image->bytes_per_line) * h));
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(image->data + std::size_t(y) * image->bytes_per_line);
    for (int x = 0; x < w; ++x) {
      // A desktop gradient, two light "windows", and text rows inside them.
      std::uint32_t r = 40 + x * 60 / w, g = 70 + y * 60 / h, b = 120;
      const bool in_window = (x > w / 20 && x < w / 2 && y > h / 10 && y < h * 9 / 10) ||
                             (x > w * 11 / 20 && x < w * 19 / 20 && y > h / 5 && y < h * 4 / 5);
      if (in_window) {
        r = g = b = 245;
        const int line = y % 22;
        if (line >= 4 && line < 16 && (x / 7) % 13 != 0) {
          const std::uint32_t v = next();
          if (v % 3 == 0) r = g = b = 30 + (v >> 24) % 40;  // dark "glyph" pixels
        }
      }
      row[x] = (r << 16) | (g << 8) | b;
    }
  }
  Pixmap pixmap = XCreatePixmap(d, root, unsigned(w), unsigned(h), unsigned(DefaultDepth(d, screen)));
  GC gc = XCreateGC(d, pixmap, 0, nullptr);
  XPutImage(d, pixmap, gc, image, 0, 0, 0, 0, unsigned(w), unsigned(h));
  XFreeGC(d, gc);
  XDestroyImage(image);
  XSetWindowBackgroundPixmap(d, root, pixmap);
  XClearWindow(d, root);
  XSync(d, False);
  // Keep the pixmap after this connection closes.
  XSetCloseDownMode(d, RetainPermanent);
  XCloseDisplay(d);
  return true;
}

double median_ms(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double time_ms(const std::function<void()>& f) {
  const auto start = Clock::now();
  f();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The encode alone: one handle, the captured pixels as they are.
class BareEncoder {
 public:
  BareEncoder() : handle_(tjInitCompress()) {}
  ~BareEncoder() { tjDestroy(handle_); }
  double encode_ms(const platform::Image& frame, int quality, unsigned long* size) {
    const int format = frame.layout == platform::PixelLayout::bgrx ? TJPF_BGRX : TJPF_RGBX;
    unsigned char* out = nullptr;
    const double ms = time_ms([&] {
      tjCompress2(handle_, frame.pixels, int(frame.width), int(frame.stride), int(frame.height),
                  format, &out, size, TJSAMP_420, quality, 0);
    });
    tjFree(out);
    return ms;
  }

 private:
  tjhandle handle_;
};

// Collects the timing records of the pipeline.
struct Records {
  std::mutex mutex;
  std::vector<std::string> lines;
};

double field(const std::string& line, const char* key) {
  const auto at = line.find(key);
  return at == std::string::npos ? 0 : std::atof(line.c_str() + at + std::strlen(key));
}

void print_breakdown(Records& records) {
  std::lock_guard lock(records.mutex);
  const char* keys[] = {"screen_list_ms=", "capture_ms=", "resize_ms=", "encode_ms=", "emit_ms=",
                        "total_ms="};
  std::printf("    median parts:");
  for (const char* key : keys) {
    std::vector<double> v;
    for (const auto& l : records.lines) v.push_back(field(l, key));
    std::printf(" %.*s %.2f", int(std::strlen(key) - 4), key, median_ms(v));
  }
  std::printf(" (ms)\n");
  records.lines.clear();
}

void run_case(const char* title, int width, int height, bool region, int runs) {
  std::printf("%s\n", title);
  OwnXvfb server({"-screen", "0", std::to_string(width) + "x" + std::to_string(height) + "x24"});
  if (!server.wait_ready(std::chrono::seconds(60)) || !paint_desktop(server.name())) {
    std::printf("    could not start Xvfb %dx%d\n", width, height);
    return;
  }
  setenv("DISPLAY", server.name().c_str(), 1);
  auto screens = platform::list_screens();
  if (!screens || screens->empty()) {
    std::printf("    no screen: %s\n", screens ? "empty list" : screens.error().c_str());
    return;
  }
  auto frame = screens->front()->capture();
  if (!frame) {
    std::printf("    capture failed: %s\n", frame.error().c_str());
    return;
  }
  const int quality = region ? 72 : 62;
  unsigned long bare_size = 0;
  BareEncoder bare_encoder;

  auto records = std::make_shared<Records>();
  log::set_sink([records](const log::Record& r) {
    if (r.message.rfind("[screenshot]", 0) != 0) return;
    std::lock_guard lock(records->mutex);
    records->lines.push_back(r.message);
  });
  NullApp app;
  // The two are measured in turns, so both see the same load of the machine.
  std::vector<double> bare_times, pipeline;
  for (int i = 0; i < runs + 2; ++i) {
    const double b = bare_encoder.encode_ms(*frame, quality, &bare_size);
    const double ms = time_ms([&] {
      auto done = region ? screenshot::capture_region_and_emit(app, 0, 0, width, height)
                         : screenshot::capture_fullscreen_and_emit(app, "fullscreen");
      if (!done) std::printf("    pipeline failed: %s\n", done.error().c_str());
    });
    if (i >= 2) {  // the first runs warm the server's and the allocator's paths
      bare_times.push_back(b);
      pipeline.push_back(ms);
    }
  }
  const double bare = median_ms(bare_times);
  log::set_sink({});
  const double ours = median_ms(pipeline);
  std::printf("    bare TurboJPEG encode of the captured %ux%u frame (q%d): %.2f ms, %lu bytes\n",
              frame->width, frame->height, quality, bare, bare_size);
  std::printf("    our pipeline (list + capture + %sencode + payload): %.2f ms, payload %zu chars\n",
              region ? "resize + " : "", ours, app.last_size);
  print_breakdown(*records);
  std::printf("    ratio pipeline / bare encode: %.2f  (target: within 1.40)\n", ours / bare);
  if (region) {
    // The resize alone, with the vector kernel and with the portable loops.
    std::vector<double> fastest, portable;
    for (int i = 0; i < 5; ++i) {
      for (auto [kernel, times] : {std::pair{screenshot::ResizeKernel::fastest, &fastest},
                                   std::pair{screenshot::ResizeKernel::portable, &portable}}) {
        times->push_back(time_ms([&] { (void)screenshot::resize_triangle(*frame, 2560, 1440, kernel); }));
      }
    }
    std::printf("    resize to 2560x1440 alone: %.2f ms (portable loops: %.2f ms)\n",
                median_ms(fastest), median_ms(portable));
  }
}

}  // namespace

// The machine's load over the last minute beside its cores: ratios grow on
// a busy machine, since the pipeline has more steps to be held up in.
void print_load(const char* when) {
  double load[1] = {0};
  if (getloadavg(load, 1) < 1) load[0] = -1;
  std::printf("(load %.2f on %u cores %s)\n", load[0], std::thread::hardware_concurrency(), when);
}

int main() {
  print_load("at the start");
  const char* previous = std::getenv("DISPLAY");
  const std::string saved = previous ? previous : "";
  run_case("screen capture 1920x1080, full screen", 1920, 1080, false, 40);
  run_case("screen capture 3840x2160, region path (resized to 2560x1440)", 3840, 2160, true, 15);
  if (previous) setenv("DISPLAY", saved.c_str(), 1);
  print_load("at the end");
  return 0;
}
