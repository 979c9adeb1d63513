// Round trips of invoke through the whole bridge against a bare WebKitGTK
// message handler in the same web view, and event delivery to the page.
//
// Round trips are timed on the native side (the page's clock only ticks once
// per millisecond here): the page calls in a loop, each call sent as soon as
// the previous one resolved, and the host notes when each call arrives. The
// time between two arrivals is one whole round trip: the host's work on the
// call, the reply's way to the page, the page resolving its promise and
// sending the next call. Both paths carry the same message and answer with the
// same reply text; the bare handler does nothing else.
//
// Events: "native-audio-data" payloads with 640 signed bytes (the size of one
// capture packet), emitted from a worker thread as the capture threads do, and
// from the main thread; the page parses each one and counts.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "desktop/app.h"
#include "desktop/backend.h"
#include "desktop/gtk/web_window.h"
#include "lib/commands.h"

namespace {

using namespace brindlow;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 12;
constexpr int kCallsPerRound = 500;
constexpr int kWarmup = 50;  // calls dropped at the start of every round
constexpr int kDirectCalls = 20000;
constexpr int kEvents = 3000;
constexpr int kEventRounds = 3;

const char* kPage = R"(<!doctype html><html><head><meta charset="utf-8"></head><body><script>
window.__bench = {
  async bridge(n) {
    const host = window.__BRINDLOW_HOST__;
    for (let i = 0; i < n; i++) await host.invoke("set_dock_icon_visible", {visible: true});
  },
  async bare(n) {
    const handler = window.webkit.messageHandlers.bare;
    for (let i = 0; i < n; i++) {
      const text = JSON.stringify({key: "0".repeat(64), cmd: "set_dock_icon_visible", args: {visible: true}});
      const reply = JSON.parse(await handler.postMessage(text));
      if (!reply.ok) throw reply.error;
    }
  },
};
window.__events = 0;
window.__target = 0;
window.__BRINDLOW_HOST__.listen("native-audio-data", (e) => {
  if (e.payload.data.length !== 640) return;
  if (++window.__events === window.__target) window.webkit.messageHandlers.bare.postMessage("events-done");
});
</script></body></html>)";

class BenchPages final : public desktop::AssetSource {
 public:
  std::optional<desktop::Asset> resolve(std::string_view path) const override {
    if (path != "/index.html" && path != "/") return std::nullopt;
    desktop::Asset a;
    a.mime_type = "text/html";
    a.bytes = kPage;
    return a;
  }
};

struct Stamps {
  std::vector<Clock::time_point> bridge;
  std::vector<Clock::time_point> bare;
  std::optional<Clock::time_point> events_done;
};
Stamps stamps;

gboolean on_bare(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                 gpointer) {
  auto now = Clock::now();
  char* text = jsc_value_to_string(value);
  bool done = text && std::string_view(text) == "events-done";
  g_free(text);
  if (done) {
    stamps.events_done = now;
  } else {
    stamps.bare.push_back(now);
  }
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), "{\"ok\":true,\"value\":null}");
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

bool pump_until(const std::function<bool()>& condition, std::chrono::seconds timeout) {
  auto deadline = Clock::now() + timeout;
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    g_main_context_iteration(nullptr, TRUE);
  }
  return true;
}

struct Figures {
  double median_ms = 0, p99_ms = 0;
  std::size_t n = 0;
};

Figures figures(std::vector<double> ms) {
  Figures f;
  f.n = ms.size();
  if (ms.empty()) return f;
  std::sort(ms.begin(), ms.end());
  f.median_ms = ms[ms.size() / 2];
  f.p99_ms = ms[std::min(ms.size() - 1, static_cast<std::size_t>(ms.size() * 0.99))];
  return f;
}

// The gaps between consecutive arrivals of one round, past the warm-up.
void add_gaps(const std::vector<Clock::time_point>& t, std::size_t from, std::vector<double>& out) {
  for (std::size_t i = from + kWarmup + 1; i < t.size(); ++i) {
    out.push_back(std::chrono::duration<double, std::milli>(t[i] - t[i - 1]).count());
  }
}

std::string audio_payload(std::mt19937& rng) {
  std::uniform_int_distribution<int> byte(-128, 127);
  std::string out = "{\"source\":\"system\",\"data\":[";
  for (int i = 0; i < 640; ++i) {
    if (i) out += ',';
    out += std::to_string(byte(rng));
  }
  out += "],\"captureId\":\"bench\"}";
  return out;
}

void run_bench(desktop::App& app) {
  auto window = app.get_window("main");
  auto* gtk_window = dynamic_cast<desktop::gtk::GtkWebWindow*>(window.get());
  if (!gtk_window) {
    std::printf("no GTK window: nothing measured\n");
    return;
  }
  WebKitWebView* view = gtk_window->web_view();
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "bare", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::bare", G_CALLBACK(on_bare), nullptr);

  if (!pump_until([&] { return !webkit_web_view_is_loading(view); }, std::chrono::seconds(30))) {
    std::printf("the page did not load: nothing measured\n");
    return;
  }
  // The page script must have run (it defines the loops).
  bool ready = false;
  webkit_web_view_evaluate_javascript(
      view, "typeof window.__bench", -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer flag) {
        JSCValue* v = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        if (v) {
          char* s = jsc_value_to_string(v);
          *static_cast<bool*>(flag) = s && std::string_view(s) == "object";
          g_free(s);
          g_object_unref(v);
        }
      },
      &ready);
  pump_until([&] { return ready; }, std::chrono::seconds(10));
  if (!ready) {
    std::printf("the bench page did not start: nothing measured\n");
    return;
  }

  auto run_loop = [&](const char* which, std::vector<Clock::time_point>& into) {
    std::size_t start = into.size();
    std::string script = std::string("window.__bench.") + which + "(" +
                         std::to_string(kCallsPerRound + kWarmup) + ")";
    webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
    bool ok = pump_until([&] { return into.size() >= start + kCallsPerRound + kWarmup; },
                         std::chrono::seconds(60));
    return ok ? std::optional<std::size_t>(start) : std::nullopt;
  };

  std::vector<double> bridge_ms, bare_ms;
  for (int round = 0; round < kRounds; ++round) {
    // Alternate the order so drift affects both paths alike.
    const bool bridge_first = round % 2 == 0;
    for (int k = 0; k < 2; ++k) {
      bool bridge = (k == 0) == bridge_first;
      auto start = run_loop(bridge ? "bridge" : "bare", bridge ? stamps.bridge : stamps.bare);
      if (!start) {
        std::printf("a round of %s calls did not finish\n", bridge ? "bridge" : "bare");
        return;
      }
      add_gaps(bridge ? stamps.bridge : stamps.bare, *start, bridge ? bridge_ms : bare_ms);
    }
  }
  Figures ours = figures(bridge_ms), bare = figures(bare_ms);
  std::printf("invoke round trip, native side (%zu calls each, %d interleaved rounds)\n", ours.n,
              kRounds);
  std::printf("  our bridge (set_dock_icon_visible): median %.3f ms  p99 %.3f ms\n", ours.median_ms,
              ours.p99_ms);
  std::printf("  bare WebKitGTK handler:             median %.3f ms  p99 %.3f ms\n", bare.median_ms,
              bare.p99_ms);
  if (bare.median_ms > 0) {
    std::printf("  ratio ours/bare: median %.2fx  p99 %.2fx  (target: within 1.2x)\n",
                ours.median_ms / bare.median_ms, ours.p99_ms / bare.p99_ms);
  }

  // The host's own work per call, without the page and the IPC: the message
  // text handed to the bridge as the message handler does, up to the reply
  // text.
  {
    const std::string& script = gtk_window->hooks().bridge_script;
    const std::string marker = "var KEY = \"";
    auto at = script.find(marker);
    if (at != std::string::npos) {
      std::string key = script.substr(at + marker.size(), 64);
      std::string text = "{\"key\":\"" + key +
                         "\",\"cmd\":\"set_dock_icon_visible\",\"args\":{\"visible\":true}}";
      std::string uri = "brindlow://localhost/index.html";
      std::size_t replies = 0;
      std::string last;
      auto before = stamps.bridge.size();
      auto t0 = Clock::now();
      for (int i = 0; i < kDirectCalls; ++i) {
        gtk_window->hooks().on_message(text, uri, [&](std::string reply) {
          ++replies;
          last = std::move(reply);
        });
      }
      double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / kDirectCalls;
      stamps.bridge.resize(before);
      std::printf("  host-side work of our bridge per call (no page, no IPC): %.2f us (%zu replies, %s)\n",
                  us, replies, last.c_str());
    }
  }

  // ---- events
  std::mt19937 rng(42);
  std::vector<std::string> payloads;
  for (int i = 0; i < 16; ++i) payloads.push_back(audio_payload(rng));
  std::printf("event delivery (native-audio-data, 640 signed bytes, %zu bytes of JSON)\n",
              payloads[0].size());
  for (bool from_worker : {true, false}) {
    std::vector<double> rates;
    for (int round = 0; round < kEventRounds; ++round) {
      stamps.events_done.reset();
      std::string reset = "window.__events = 0; window.__target = " + std::to_string(kEvents) + ";";
      bool reset_done = false;
      webkit_web_view_evaluate_javascript(
          view, reset.c_str(), -1, nullptr, nullptr, nullptr,
          [](GObject*, GAsyncResult*, gpointer flag) { *static_cast<bool*>(flag) = true; },
          &reset_done);
      pump_until([&] { return reset_done; }, std::chrono::seconds(10));
      auto t0 = Clock::now();
      std::thread worker;
      if (from_worker) {
        worker = std::thread([&] {
          for (int i = 0; i < kEvents; ++i) (void)app.emit("native-audio-data", payloads[i % 16]);
        });
      } else {
        for (int i = 0; i < kEvents; ++i) (void)app.emit("native-audio-data", payloads[i % 16]);
      }
      bool done = pump_until([&] { return stamps.events_done.has_value(); }, std::chrono::seconds(60));
      if (worker.joinable()) worker.join();
      if (!done) {
        std::printf("  events did not all arrive\n");
        break;
      }
      rates.push_back(kEvents / std::chrono::duration<double>(*stamps.events_done - t0).count());
    }
    if (rates.empty()) continue;
    std::sort(rates.begin(), rates.end());
    std::printf("  from %-13s %8.0f events/s (median of %zu rounds of %d; target: 3,000 or more)\n",
                from_worker ? "a worker:" : "main thread:", rates[rates.size() / 2], rates.size(),
                kEvents);
  }
}

}  // namespace

int main() {
  // Website data of the run goes to a temporary folder.
  char data_dir[] = "/tmp/brindlow-bench-bridge-XXXXXX";
  if (!mkdtemp(data_dir)) {
    std::printf("cannot make a temporary folder: nothing measured\n");
    return 0;
  }
  setenv("XDG_DATA_HOME", data_dir, 1);
  setenv("XDG_CACHE_HOME", (std::string(data_dir) + "/cache").c_str(), 1);
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);

  BenchPages pages;
  desktop::Context context;
  context.product_name = "Brindlow";
  context.version = "1.2.9";
  context.identifier = "com.brindlow.bench";
  desktop::WindowOptions main;
  main.label = "main";
  main.title = "Brindlow bridge bench";
  main.width = 1280;
  main.height = 900;
  main.decorations = false;
  main.transparent = true;
  main.drag_drop = false;
  main.fit_to_work_area = true;
  context.windows.push_back(main);
  context.capability.commands = {"set_dock_icon_visible"};
  context.assets = &pages;

  desktop::Builder builder(desktop::make_backend());
  builder.commands([](desktop::App& app, desktop::Invocation& call) {
    stamps.bridge.push_back(Clock::now());
    return lib::dispatch_command(app, call);
  });
  auto application = builder.build(std::move(context));
  if (!application) {
    std::printf("cannot build the application (%s): nothing measured\n", application.error().c_str());
    return 0;
  }
  try {
    (*application)->run([](desktop::App& app, desktop::RunEvent event) {
      if (event != desktop::RunEvent::ready) return;
      run_bench(app);
      app.exit(0);
    });
  } catch (const std::exception& e) {
    std::printf("the bench did not run: %s\n", e.what());
  }
  std::error_code ec;
  std::filesystem::remove_all(data_dir, ec);
  return 0;
}
