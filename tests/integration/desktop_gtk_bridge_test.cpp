// The command bridge and events through the real GTK/WebKitGTK backend under
// X11: pages of the local scheme, replies and argument errors, calls refused
// before dispatch (no key, subframes, other origins), event payloads, the
// local scheme's responses.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <thread>

#include "desktop/bridge.h"
#include "desktop/gtk/gtk_backend.h"
#include "desktop/gtk/web_window.h"
#include "desktop_gtk_harness.h"
#include "support/log_capture.h"

namespace brindlow::gtk_test {
namespace {

const char* kIndex = R"(<!doctype html><html><head><meta charset="utf-8"><title>index</title></head>
<body><p>local page</p><script>window.__marker = "first document";</script></body></html>)";

// A subframe that looks for the message handler (only the bridge's own script
// world has it, and that world's script is injected into the top frame only)
// and tries it if it were there, then reports back.
const char* kFrameScript = R"(<!doctype html><html><body><script>
(async () => {
  const out = {
    origin: location.origin,
    hasHost: typeof window.__BRINDLOW_HOST__ !== "undefined",
    hasHandler: !!(window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.brindlow),
  };
  if (out.hasHandler) {
    const post = (m) => window.webkit.messageHandlers.brindlow.postMessage(m).then((r) => r, (e) => "rejected: " + e);
    out.noKey = await post(JSON.stringify({cmd: "test.count", args: {}}));
    out.guessedKey = await post(JSON.stringify({key: "0".repeat(64), cmd: "test.count", args: {}}));
  }
  window.parent.postMessage(JSON.stringify(out), "*");
})();
</script></body></html>)";

void expect_pages_loaded(TestHost& host) { ASSERT_GT(host.loads_finished(), 0); }

TEST(DesktopGtkBridge, PageInvokeGetsRepliesAndArgumentErrors) {
  ASSERT_TRUE(x::display_available()) << "needs an X display (run under scripts/with-test-env)";
  TestPages pages;
  pages.html("/index.html", kIndex);
  TestHost host(std::move(pages));
  int code = host.run([](TestHost& h) {
    expect_pages_loaded(h);
    struct Case {
      const char* command;
      Json args;
      Json expected;  // {"ok":…, "value"|"error":…}
    };
    const Json tricky = Json::parse(R"({"s":"quote \" backslash \\ </script> \u2028 é 😀","n":[1,-2,3.5,null,true]})");
    const std::vector<Case> cases = {
        {"test.echo", tricky, {{"ok", true}, {"value", tricky}}},
        {"test.add", {{"a", 2}, {"b", 3}}, {{"ok", true}, {"value", 5}}},
        {"test.add", {{"a", 2}},
         {{"ok", false},
          {"error", "invalid args `b` for command `test.add`: command test.add missing required key b"}}},
        {"test.add", {{"a", 2}, {"b", "3"}},
         {{"ok", false},
          {"error", "invalid args `b` for command `test.add`: invalid type: expected i32, found \"3\""}}},
        {"test.add", {{"a", 2147483648LL}, {"b", 0}},
         {{"ok", false},
          {"error", "invalid args `a` for command `test.add`: invalid type: expected i32, found 2147483648"}}},
        {"test.fail", Json::object(), {{"ok", false}, {"error", "it failed on purpose"}}},
        {"test.async", {{"value", {{"from", "worker"}}}}, {{"ok", true}, {"value", {{"from", "worker"}}}}},
        // A framework command of the core facility.
        {"app.version", Json::object(), {{"ok", true}, {"value", "0.0.1"}}},
        // Handled by the command handler but not granted: refused first.
        {"test.denied", Json::object(), {{"ok", false}, {"error", "command test.denied not allowed"}}},
        {"no.such.command", Json::object(),
         {{"ok", false}, {"error", "command no.such.command not allowed"}}},
    };
    for (const auto& c : cases) {
      EXPECT_EQ(h.invoke(c.command, c.args), c.expected) << c.command << " " << c.args.dump();
    }
    EXPECT_EQ(h.calls("test.denied"), 0) << "a command that is not granted must not run";
    EXPECT_EQ(h.calls("test.add"), 4);

    // Many calls in flight at once: every one gets its own reply.
    auto all = h.js(R"(
      const host = window.__BRINDLOW_HOST__;
      const calls = [];
      for (let i = 0; i < 200; i++) calls.push(host.invoke(i % 2 ? "test.async" : "test.echo", {value: i}));
      const r = await Promise.all(calls);
      return r.map((v, i) => (i % 2 ? v : v.value) === i).every(Boolean);)");
    ASSERT_TRUE(all) << all.error();
    EXPECT_EQ(*all, true);
  });
  EXPECT_EQ(code, 0);
}

TEST(DesktopGtkBridge, CallsWithoutTheKeyOrFromSubframesAreRefusedBeforeDispatch) {
  ASSERT_TRUE(x::display_available()) << "needs an X display (run under scripts/with-test-env)";
  TestHttpServer remote;
  remote.set("/frame.html", "text/html", kFrameScript);
  TestPages pages;
  pages.html("/index.html", std::string(R"(<!doctype html><html><body><script>
      window.__frameResults = [];
      window.addEventListener("message", (e) => window.__frameResults.push(JSON.parse(e.data)));
    </script>
    <iframe src=")") + remote.origin() + R"(/frame.html"></iframe>
    <iframe src="/inner.html"></iframe></body></html>)");
  pages.html("/inner.html", kFrameScript);
  TestHost host(std::move(pages));
  int code = host.run([&](TestHost& h) {
    expect_pages_loaded(h);
    // The page's own world has no handler to post to.
    auto page_handler = h.js(
        "return typeof (window.webkit && window.webkit.messageHandlers && "
        "window.webkit.messageHandlers.brindlow);");
    ASSERT_TRUE(page_handler) << page_handler.error();
    EXPECT_EQ(*page_handler, "undefined");

    // Script of the bridge's world posting to the handler itself, without
    // the key the bridge script holds: no key, a wrong key, not JSON, not a
    // string. The host's own checks refuse each.
    auto direct = h.js(R"(
      const post = (m) => window.webkit.messageHandlers.brindlow.postMessage(m);
      return [
        await post(JSON.stringify({cmd: "test.count", args: {}})),
        await post(JSON.stringify({key: "f".repeat(64), cmd: "test.count", args: {}})),
        await post(JSON.stringify({key: "", cmd: "test.count"})),
        await post("not json"),
        await post({cmd: "test.count"}),
      ];)", 15s, desktop::kBridgeWorld);
    ASSERT_TRUE(direct) << direct.error();
    EXPECT_EQ(*direct, Json::parse(R"([
      "{\"ok\":false,\"error\":\"malformed bridge message\"}",
      "{\"ok\":false,\"error\":\"command test.count refused: unknown caller\"}",
      "{\"ok\":false,\"error\":\"command test.count refused: unknown caller\"}",
      "{\"ok\":false,\"error\":\"malformed bridge message\"}",
      "{\"ok\":false,\"error\":\"malformed bridge message\"}"
    ])"));

    // Both subframes (another origin, and the local origin) report.
    ASSERT_TRUE(h.wait_until([&] {
      auto n = h.js("return window.__frameResults.length;");
      return n && *n == 2;
    })) << "the subframes did not report";
    auto results = h.js("return window.__frameResults;");
    ASSERT_TRUE(results) << results.error();
    std::set<std::string> origins;
    for (const auto& r : *results) {
      origins.insert(r["origin"].get<std::string>());
      EXPECT_FALSE(r["hasHost"].get<bool>()) << "no bridge object in a subframe: " << r.dump();
      EXPECT_FALSE(r["hasHandler"].get<bool>()) << "no message handler in a subframe: " << r.dump();
    }
    EXPECT_EQ(origins, (std::set<std::string>{remote.origin(), "brindlow://localhost"}));
    EXPECT_EQ(h.calls("test.count"), 0) << "a refused call must never reach the handler";

    // The same command through the bridge object runs.
    EXPECT_EQ(h.invoke("test.count"), (Json{{"ok", true}, {"value", nullptr}}));
    EXPECT_EQ(h.calls("test.count"), 1);
  });
  EXPECT_EQ(code, 0);
}

TEST(DesktopGtkBridge, PagesOfAnotherOriginGetNoBridgeAndAreRefused) {
  ASSERT_TRUE(x::display_available()) << "needs an X display (run under scripts/with-test-env)";
  TestHttpServer remote;
  remote.set("/top.html", "text/html",
             "<!doctype html><script>window.__remoteRan = true;</script><p>remote</p>");
  TestPages pages;
  pages.html("/index.html", kIndex);
  TestHost host(std::move(pages));
  int code = host.run([&](TestHost& h) {
    expect_pages_loaded(h);
    // The main frame may not leave the local origin: the navigation ends
    // before the remote document replaces the page.
    int failed = h.loads_failed();
    ASSERT_TRUE(h.js("location.href = " + desktop::js_string_literal(remote.origin() + "/top.html") +
                     "; return true;"));
    ASSERT_TRUE(h.wait_until([&] { return h.loads_failed() > failed; })) << "navigation not refused";
    EXPECT_TRUE(remote.requested("/top.html"));
    std::string uri = webkit_web_view_get_uri(h.window().web_view());
    EXPECT_EQ(uri.rfind("brindlow://localhost/", 0), 0u) << uri;
    auto marker = h.js("return [window.__marker, typeof window.__remoteRan];");
    ASSERT_TRUE(marker) << marker.error();
    EXPECT_EQ(*marker, Json::parse(R"(["first document", "undefined"])"));
    using Loads = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(h.page_loads(), (Loads{{"main", "brindlow://localhost/index.html"}}))
        << "a refused navigation is no new page";

    // A page of another origin in the top frame anyway (put there by native
    // code, which bypasses the navigation policy): it gets no bridge object,
    // and even a call carrying the real key, posted from the bridge's world,
    // is refused by the origin check.
    const std::string key = h.bridge_key();
    ASSERT_EQ(key.size(), 64u);
    int finished = h.loads_finished();
    webkit_web_view_load_html(h.window().web_view(), "<!doctype html><p>other origin</p>",
                              (remote.origin() + "/other.html").c_str());
    ASSERT_TRUE(h.wait_until([&] { return h.loads_finished() > finished; }));
    auto other = h.js(R"(
      return [location.origin, typeof window.__BRINDLOW_HOST__,
              await window.webkit.messageHandlers.brindlow.postMessage(
                  JSON.stringify({key: )" + desktop::js_string_literal(key) +
                      R"(, cmd: "test.count", args: {}}))];)",
                      15s, desktop::kBridgeWorld);
    ASSERT_TRUE(other) << other.error();
    EXPECT_EQ(*other, (Json{remote.origin(), "undefined",
                            "{\"ok\":false,\"error\":\"command test.count not allowed\"}"}));
    EXPECT_EQ(h.calls("test.count"), 0);

    // Back at the local origin the bridge works again, with the same key.
    finished = h.loads_finished();
    h.window().load("brindlow://localhost/index.html");
    ASSERT_TRUE(h.wait_until([&] { return h.loads_finished() > finished; }));
    EXPECT_EQ(h.invoke("test.count"), (Json{{"ok", true}, {"value", nullptr}}));
    EXPECT_EQ(h.bridge_key(), key);
    EXPECT_EQ(h.page_loads(), (Loads{{"main", "brindlow://localhost/index.html"},
                                     {"main", remote.origin() + "/other.html"},
                                     {"main", "brindlow://localhost/index.html"}}));

    // A request for a new window opens nothing.
    auto opened = h.js("return window.open('brindlow://localhost/index.html') === null;");
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(*opened, true);
  });
  EXPECT_EQ(code, 0);
}

TEST(DesktopGtkBridge, NavigationsNoFrameMayLoadSendNoRequest) {
  ASSERT_TRUE(x::display_available()) << "needs an X display (run under scripts/with-test-env)";
  // "framed" is an origin the page policy lets frames load; "elsewhere" is not.
  TestHttpServer framed, elsewhere;
  framed.set("/frame.html", "text/html", "<!doctype html><p>frame</p>");
  framed.set("/top.html", "text/html", "<!doctype html><p>framed top</p>");
  elsewhere.set("/top.html", "text/html", "<!doctype html><p>elsewhere</p>");
  elsewhere.set("/landing.html", "text/html", "<!doctype html><p>landing</p>");
  framed.set("/bounce", "text/plain", "", {{"Location", elsewhere.origin() + "/landing.html"}});
  TestPages pages;
  pages.html("/index.html", kIndex);
  HostConfig config;
  config.content_security_policy = "default-src 'self'; frame-src " + framed.origin();
  TestHost host(std::move(pages), std::move(config));
  testing::LogCapture logs;
  int code = host.run([&](TestHost& h) {
    expect_pages_loaded(h);
    auto refusals = [&](const TestHttpServer& server) {
      return logs.lines("refused navigation of window main to " + server.origin()).size();
    };
    // The page's inline script does not run under this policy; the test marks the document.
    ASSERT_TRUE(h.js("window.__stays = 'first document'; return true;"));
    auto stays = [&] {
      auto marker = h.js("return [location.href, window.__stays];");
      ASSERT_TRUE(marker) << marker.error();
      EXPECT_EQ(*marker, (Json{"brindlow://localhost/index.html", "first document"}));
    };
    auto go = [&](const std::string& address) {
      ASSERT_TRUE(h.js("location.href = " + desktop::js_string_literal(address) + "; return true;"));
    };

    // Another origin: refused before its request is sent.
    go(elsewhere.origin() + "/top.html?token=secret");
    ASSERT_TRUE(h.wait_until([&] { return refusals(elsewhere) == 1; })) << "navigation not refused";
    EXPECT_FALSE(elsewhere.requested("/top.html"));
    stays();

    // An origin frames may load: the main frame is still refused, at the response.
    go(framed.origin() + "/top.html");
    ASSERT_TRUE(h.wait_until([&] { return refusals(framed) == 1; })) << "navigation not refused";
    EXPECT_TRUE(framed.requested("/top.html"));
    stays();

    // A redirect from there to another origin: the redirected request is refused.
    go(framed.origin() + "/bounce");
    ASSERT_TRUE(h.wait_until([&] { return refusals(elsewhere) == 2; })) << "redirect not refused";
    EXPECT_TRUE(framed.requested("/bounce"));
    EXPECT_FALSE(elsewhere.requested("/landing.html"));
    stays();

    // Frames of the admitted origin still load.
    auto loaded = h.js(R"(
      const frame = document.createElement("iframe");
      const done = new Promise((resolve) => frame.addEventListener("load", () => resolve(true)));
      frame.src = )" + desktop::js_string_literal(framed.origin() + "/frame.html") + R"(;
      document.body.append(frame);
      return await done;)");
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_TRUE(framed.requested("/frame.html"));

    EXPECT_TRUE(logs.lines("token=secret").empty());
    using Loads = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(h.page_loads(), (Loads{{"main", "brindlow://localhost/index.html"}}));
  });
  EXPECT_EQ(code, 0);
}

TEST(DesktopGtkBridge, AFailedNavigationAwayLeavesThePageInPlace) {
  ASSERT_TRUE(x::display_available()) << "needs an X display (run under scripts/with-test-env)";
  TestPages pages;
  pages.html("/index.html", kIndex);
  TestHost host(std::move(pages));
  testing::LogCapture logs;
  int code = host.run([&](TestHost& h) {
    expect_pages_loaded(h);
    // Unresolvable hosts and a port nothing listens on: both fail before any
    // response. WebKit's error page would replace the program.
    const std::string refused = "http://127.0.0.1:" + std::to_string(free_port()) + "/nothing";
    for (const std::string& address :
         {std::string("https://brindlow-unreachable.invalid/path?token=secret"), refused}) {
      // The host takes the failure (no error page), so only the end of the
      // load is seen here.
      int finished = h.loads_finished();
      ASSERT_TRUE(h.js("location.assign(" + desktop::js_string_literal(address) + "); return true;"));
      ASSERT_TRUE(h.wait_until([&] { return h.loads_finished() > finished; }, 30s)) << address;
      ASSERT_TRUE(h.wait_until([&] {
        const char* uri = webkit_web_view_get_uri(h.window().web_view());
        return uri && desktop::is_local_origin(uri) && !webkit_web_view_is_loading(h.window().web_view());
      }, 30s)) << address;
      EXPECT_EQ(h.invoke("test.count"), (Json{{"ok", true}, {"value", nullptr}})) << address;
      auto marker = h.js("return [location.origin, document.title];");
      ASSERT_TRUE(marker) << marker.error();
      EXPECT_EQ(*marker, (Json{"brindlow://localhost", "index"})) << address;
    }
    // Only the origins are logged.
    EXPECT_EQ(logs.lines("navigation of window main to https://brindlow-unreachable.invalid failed").size(), 1u);
    EXPECT_EQ(logs.lines("navigation of window main to " + refused.substr(0, refused.find("/nothing")) + " failed").size(), 1u);
    EXPECT_TRUE(logs.lines("token=secret").empty());
    EXPECT_TRUE(logs.lines("/nothing").empty());
  });
  EXPECT_EQ(code, 0);
}

TEST(DesktopGtkBridge, EventsReachThePageWithTheirPayloadIntact) {
  ASSERT_TRUE(x::display_available()) << "needs an X display (run under scripts/with-test-env)";
  TestPages pages;
  pages.html("/index.html", kIndex);
  TestHost host(std::move(pages));
  int code = host.run([](TestHost& h) {
    expect_pages_loaded(h);
    ASSERT_TRUE(h.js(R"(
      window.__events = [];
      window.__BRINDLOW_HOST__.listen("test-event", (e) => window.__events.push(e));
      window.__BRINDLOW_HOST__.listen("seq", (e) => window.__events.push(e.payload));
      return true;)"));

    // Quotes, a closing script tag, U+2028/U+2029 as raw UTF-8, control
    // characters, backslashes, non-BMP text, nesting.
    Json payload = {
        {"text", "he said \"hi\" </script><script>window.__pwned = 1</script>"},
        {"separators", "a\u2028b\u2029c"},
        {"controls", std::string("nul\x01 tab\t newline\n", 17)},
        {"backslash", "C:\\path\\"},
        {"emoji", "😀 中文"},
        {"nested", {{"list", {1, -2, 3.25, nullptr, true}}, {"empty", Json::object()}}},
    };
    const std::string text = payload.dump(-1, ' ', /*ensure_ascii=*/false);
    ASSERT_NE(text.find("\xe2\x80\xa8"), std::string::npos) << "U+2028 must go out unescaped";
    ASSERT_TRUE(h.app().emit("test-event", text));
    ASSERT_TRUE(h.wait_until([&] {
      auto n = h.js("return window.__events.length;");
      return n && *n == 1;
    }));
    auto got = h.js("return [window.__events[0].event, window.__events[0].payload, typeof window.__pwned];");
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ((*got)[0], "test-event");
    EXPECT_EQ((*got)[1], payload);
    EXPECT_EQ((*got)[2], "undefined");

    // From other threads: posted to the main thread, in order per thread.
    constexpr int kThreads = 4, kEach = 250;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&h, t] {
        for (int i = 0; i < kEach; ++i) {
          (void)h.app().emit("seq", Json{{"t", t}, {"i", i}}.dump());
        }
      });
    }
    for (auto& t : threads) t.join();
    ASSERT_TRUE(h.wait_until([&] {
      auto n = h.js("return window.__events.length;");
      return n && *n == 1 + kThreads * kEach;
    })) << "events from other threads were lost";
    auto ordered = h.js(R"(
      const last = {};
      for (const p of window.__events.slice(1)) {
        if ((last[p.t] ?? -1) + 1 !== p.i) return false;
        last[p.t] = p.i;
      }
      return true;)");
    ASSERT_TRUE(ordered) << ordered.error();
    EXPECT_EQ(*ordered, true);
  });
  EXPECT_EQ(code, 0);
}

TEST(DesktopGtkBridge, LocalSchemeServesPagesWithTheirHeaders) {
  ASSERT_TRUE(x::display_available()) << "needs an X display (run under scripts/with-test-env)";
  // The service the page talks to: another origin that answers CORS for ours.
  TestHttpServer service;
  service.set("/api/info", "application/json", R"({"ok":1})",
              {{"Access-Control-Allow-Origin", "brindlow://localhost"}});
  service.set("/api/closed", "application/json", R"({"ok":1})");
  TestPages pages;
  pages.html("/index.html", R"(<!doctype html><html><head>
      <script src="/app.js"></script></head><body>
      <script>window.__inline = true;</script></body></html>)");
  // Sound started by the page's own script, without a user gesture (scripts
  // the test evaluates would count as one): allowed by the autoplay policy.
  pages.add("/app.js", "text/javascript", R"(
    window.__external = true;
    window.__audio = (async () => {
      const audio = new AudioContext();
      return await Promise.race([audio.resume().then(() => audio.state),
                                 new Promise((r) => setTimeout(() => r("timed out: " + audio.state), 5000))]);
    })();)");
  std::string media;
  for (int i = 0; i < 256; ++i) media.push_back(static_cast<char>(i));
  pages.add("/media/clip.bin", "application/octet-stream", media);
  pages.add("/dir/file name.txt", "text/plain", "spaced");
  HostConfig config;
  config.content_security_policy =
      "default-src 'self'; script-src 'self'; connect-src 'self' " + service.origin();
  TestHost host(std::move(pages), config);
  int code = host.run([&](TestHost& h) {
    expect_pages_loaded(h);
    auto r = h.js("const SERVICE = " + desktop::js_string_literal(service.origin()) + ";" + R"(
      const range = await fetch("/media/clip.bin", {headers: {Range: "bytes=10-13"}});
      const rangeBytes = Array.from(new Uint8Array(await range.arrayBuffer()));
      const whole = await fetch("/media/clip.bin?v=2#frag");
      const missing = await fetch("/nothing.js");
      const spaced = await fetch("/dir/file%20name.txt");
      const api = await (await fetch(SERVICE + "/api/info")).json();
      const closed = await fetch(SERVICE + "/api/closed").then(() => "read", () => "blocked");
      const resumed = await window.__audio;
      return {
        origin: location.origin,
        secure: window.isSecureContext,
        external: window.__external === true,
        inlineBlocked: window.__inline === undefined,
        rangeStatus: range.status,
        contentRange: range.headers.get("Content-Range"),
        rangeBytes,
        wholeStatus: whole.status,
        wholeLength: (await whole.arrayBuffer()).byteLength,
        missingStatus: missing.status,
        spaced: await spaced.text(),
        api, closed, resumed,
        mediaDevices: typeof navigator.mediaDevices?.getUserMedia,
      };)");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ((*r)["origin"], "brindlow://localhost");
    EXPECT_EQ((*r)["secure"], true);
    EXPECT_EQ((*r)["external"], true);
    EXPECT_EQ((*r)["inlineBlocked"], true) << "the page security policy header must be enforced";
    EXPECT_EQ((*r)["rangeStatus"], 206);
    EXPECT_EQ((*r)["contentRange"], "bytes 10-13/256");
    EXPECT_EQ((*r)["rangeBytes"], Json::parse("[10,11,12,13]"));
    EXPECT_EQ((*r)["wholeStatus"], 200);
    EXPECT_EQ((*r)["wholeLength"], 256);
    EXPECT_EQ((*r)["missingStatus"], 404);
    EXPECT_EQ((*r)["spaced"], "spaced");
    EXPECT_EQ((*r)["api"], Json::parse(R"({"ok":1})")) << "a CORS request to the service";
    EXPECT_EQ((*r)["closed"], "blocked") << "a response without CORS for our origin stays unread";
    EXPECT_EQ((*r)["resumed"], "running");
    EXPECT_EQ((*r)["mediaDevices"], "function");
  });
  EXPECT_EQ(code, 0);
}

// The main-thread queue of the backend itself: tasks from many threads run on
// the loop thread in their order; posts after the loop ended are dropped.
TEST(DesktopGtkMainThread, PostsRunInOrderOnTheLoopAndAreDroppedAfterIt) {
  ASSERT_TRUE(x::display_available()) << "needs an X display (run under scripts/with-test-env)";
  auto backend = desktop::make_backend();
  ASSERT_TRUE(backend->open());
  desktop::MainThread& main = backend->main_thread();
  constexpr int kThreads = 6, kEach = 2000;
  std::vector<std::vector<int>> seen(kThreads);
  std::atomic<int> off_main{0};
  std::atomic<int> done{0};
  std::atomic<bool> worker_saw_current{false};
  std::vector<std::thread> threads;
  int code = backend->run([&] {
    EXPECT_TRUE(main.is_current());
    int order = 0;
    main.run([&] { order = 1; });  // on the main thread: at once
    EXPECT_EQ(order, 1);
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        if (main.is_current()) worker_saw_current = true;
        for (int i = 0; i < kEach; ++i) {
          main.post([&, t, i] {
            if (!main.is_current()) ++off_main;
            seen[t].push_back(i);
            if (++done == kThreads * kEach) backend->quit(7);
          });
        }
      });
    }
  });
  for (auto& t : threads) t.join();
  EXPECT_EQ(code, 7);
  EXPECT_FALSE(worker_saw_current.load());
  EXPECT_EQ(off_main.load(), 0);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kEach));
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t;
  }

  // After the loop: dropped, and the task (with what it holds) destroyed.
  auto held = std::make_shared<int>(1);
  std::weak_ptr<int> watch = held;
  bool ran = false;
  std::thread late([&, held = std::move(held)]() mutable {
    main.post([&ran, held] { ran = true; });
    held.reset();
  });
  late.join();
  EXPECT_TRUE(watch.expired());
  // Iterating the context again must not run it either.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace brindlow::gtk_test
