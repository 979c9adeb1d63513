// Helpers of the resource benchmark (bench/resources/resources.ts):
//
//   resource_helper bare [--events <per second> <payload bytes>]
//     A bare WebKitGTK window of the program's size (1280 x 900) showing a
//     trivial page: the baseline the program is measured against. With
//     --events, a worker thread hands the main thread event scripts shaped
//     like the host's audio events ("native-audio-data" followed by
//     "system-audio-data", payloads of about the given size), each
//     evaluated on its own, and a page listener parses each payload.
//
//   resource_helper watch <quiet ms> <limit ms> -- <command...>
//     Starts the command and watches the X screen: prints, in milliseconds
//     after the start, the first frame that shows content (more than a few
//     colours where the screen changed: a blank window does not count) and
//     the last change before the screen stayed still for <quiet ms> after
//     showing content, and the CPU time (user + system) that the command's
//     process tree had used at each of those two moments. WATCH_DUMP_DIR=<folder>
//     keeps each changed frame there as a PPM of the sampled pixels.
#include <gtk/gtk.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/screen.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

const char* kBarePage =
    "<!doctype html><html><head><title>bare</title></head><body style='font:16px sans-serif'>"
    "<h1>Bare window</h1><p>A trivial page.</p><script>"
    "window.__emit = (event, payload) => { const p = JSON.parse(payload); window.__events = "
    "(window.__events || 0) + (p ? 1 : 0); };</script></body></html>";

struct EventFeed {
  WebKitWebView* view = nullptr;
  std::string native_script;
  std::string system_script;
};

std::string audio_script(const char* event, bool wrapped, std::size_t bytes) {
  // Payload text like the host's: a JSON array of signed byte values.
  std::string data = "[";
  std::uint32_t seed = 7;
  while (data.size() + 1 < bytes) {
    seed = seed * 1664525u + 1013904223u;
    data += std::to_string(int(std::int8_t(seed >> 24))) + ",";
  }
  data.back() = ']';
  std::string payload = wrapped
                            ? "{\\\"source\\\":\\\"system\\\",\\\"data\\\":" + data +
                                  ",\\\"captureId\\\":\\\"bench\\\"}"
                            : data;
  return std::string("window.__emit(\"") + event + "\", \"" + payload + "\")";
}

gboolean deliver(gpointer data) {
  auto* feed = static_cast<EventFeed*>(data);
  webkit_web_view_evaluate_javascript(feed->view, feed->native_script.c_str(), -1, nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
  webkit_web_view_evaluate_javascript(feed->view, feed->system_script.c_str(), -1, nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
  return G_SOURCE_REMOVE;
}

int run_bare(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 900);
  gtk_window_set_title(GTK_WINDOW(window), "bare");
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_html(view, kBarePage, "about:blank");
  gtk_widget_show_all(window);

  static EventFeed feed;
  if (argc >= 5 && std::strcmp(argv[2], "--events") == 0) {
    const int per_second = std::max(1, std::atoi(argv[3]));
    const std::size_t bytes = std::size_t(std::max(16, std::atoi(argv[4])));
    feed.view = view;
    feed.native_script = audio_script("native-audio-data", true, bytes);
    feed.system_script = audio_script("system-audio-data", false, bytes);
    std::thread([per_second] {
      const auto period = std::chrono::microseconds(1'000'000 / per_second);
      auto next = Clock::now();
      for (;;) {
        next += period;
        std::this_thread::sleep_until(next);
        g_idle_add(deliver, &feed);
      }
    }).detach();
  }
  gtk_main();
  return 0;
}

// ---------------------------------------------------------------- watch

// CPU time (user + system) of a process and all its living descendants, in
// ms. A descendant that already exited is not counted; the web and network
// processes of a WebKit window live as long as the window.
double tree_cpu_ms(pid_t root) {
  static const double tick_ms = 1000.0 / double(sysconf(_SC_CLK_TCK));
  double total = 0;
  std::vector<pid_t> pending{root};
  while (!pending.empty()) {
    const pid_t pid = pending.back();
    pending.pop_back();
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    // Fields after the name: state is the first; utime and stime are the 12th and 13th.
    unsigned long long utime = 0, stime = 0;
    for (int i = 0; i < 13 && fields >> field; ++i) {
      if (i == 11) utime = std::stoull(field);
      if (i == 12) stime = std::stoull(field);
    }
    total += double(utime + stime) * tick_ms;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (GDir* dir = g_dir_open(tasks.c_str(), 0, nullptr)) {
      while (const char* task = g_dir_read_name(dir)) {
        std::ifstream list(tasks + "/" + task + "/children");
        pid_t child = 0;
        while (list >> child) pending.push_back(child);
      }
      g_dir_close(dir);
    }
  }
  return total;
}

struct Frame {
  std::vector<std::uint32_t> samples;
};

// Every second row and every fourth pixel, below the tray's strip.
Frame sample(const brindlow::platform::Image& image) {
  Frame f;
  for (std::uint32_t y = 40; y < image.height; y += 2) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(image.pixels + y * image.stride);
    for (std::uint32_t x = 0; x < image.width; x += 4) f.samples.push_back(row[x] & 0xFFFFFFu);
  }
  return f;
}

int run_watch(int argc, char** argv) {
  if (argc < 6 || std::strcmp(argv[4], "--") != 0) {
    std::fprintf(stderr, "usage: resource_helper watch <quiet ms> <limit ms> -- <command...>\n");
    return 2;
  }
  const double quiet_ms = std::atof(argv[2]);
  const double limit_ms = std::atof(argv[3]);
  auto screens = brindlow::platform::list_screens();
  if (!screens || screens->empty()) {
    std::fprintf(stderr, "watch: no screen\n");
    return 1;
  }
  auto screen = screens->front();
  auto first = screen->capture();
  if (!first) {
    std::fprintf(stderr, "watch: %s\n", first.error().c_str());
    return 1;
  }
  const Frame initial = sample(*first);

  pid_t pid = 0;
  const auto start = Clock::now();
  if (posix_spawnp(&pid, argv[5], nullptr, nullptr, argv + 5, environ) != 0) {
    std::fprintf(stderr, "watch: cannot start %s\n", argv[5]);
    return 1;
  }
  auto ms_since = [&](Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(t - start).count();
  };
  double contentful = -1, last_change = -1;
  double cpu_contentful = -1, cpu_settled = -1;
  Frame previous = initial;
  for (;;) {
    const auto now = Clock::now();
    const double elapsed = ms_since(now);
    if (elapsed > limit_ms) break;
    if (contentful >= 0 && elapsed - last_change > quiet_ms) break;
    auto image = screen->capture();
    if (!image) break;
    Frame frame = sample(*image);
    if (frame.samples != previous.samples) {
      last_change = elapsed;
      cpu_settled = tree_cpu_ms(pid);
      if (const char* dump = std::getenv("WATCH_DUMP_DIR")) {
        // Debugging aid: each changed frame as a PPM of the sampled pixels.
        const std::uint32_t w = (image->width + 3) / 4;
        const std::size_t h = frame.samples.size() / w;
        std::string path = std::string(dump) + "/" + std::to_string(int(elapsed)) + ".ppm";
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
          std::fprintf(f, "P6 %u %zu 255\n", w, h);
          for (std::uint32_t px : frame.samples) {
            const unsigned char rgb[3] = {std::uint8_t(px >> 16), std::uint8_t(px >> 8), std::uint8_t(px)};
            std::fwrite(rgb, 1, 3, f);
          }
          std::fclose(f);
        }
      }
      if (contentful < 0) {
        std::unordered_set<std::uint32_t> colours;
        for (std::size_t i = 0; i < frame.samples.size(); ++i) {
          if (frame.samples[i] != initial.samples[i]) colours.insert(frame.samples[i]);
        }
        if (colours.size() > 16) {
          contentful = elapsed;
          cpu_contentful = cpu_settled;
        }
      }
      previous = std::move(frame);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
  std::printf("contentful_ms=%.0f settled_ms=%.0f cpu_contentful_ms=%.0f cpu_settled_ms=%.0f pid=%d\n",
              contentful, last_change, cpu_contentful, cpu_settled, int(pid));
  std::fflush(stdout);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "bare") == 0) return run_bare(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "watch") == 0) return run_watch(argc, argv);
  std::fprintf(stderr, "usage: resource_helper bare [--events N BYTES] | watch QUIET LIMIT -- CMD...\n");
  return 2;
}
