// The manifest in force in a real window (GTK/WebKitGTK under X11): the page
// policy blocks code the build did not ship and requests to unlisted origins,
// a frame of another origin cannot call the program's commands, dropped files
// produce no drop events, and the page's local storage survives a restart.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "common/owned.h"
#include "desktop_gtk_harness.h"
#include "manifest.h"
#include "manifest_probe.h"

namespace brindlow::manifest_test {
namespace {

using gtk_test::TestHttpServer;
namespace x = gtk_test::x;

bool has_violation(const Json& violations, const std::string& directive) {
  for (const auto& v : violations) {
    if (v.get<std::string>().rfind(directive, 0) == 0) return true;
  }
  return false;
}

TEST(ManifestWindow, PolicyBlocksCodeTheBuildDidNotShipAndUnlistedOrigins) {
  ASSERT_TRUE(x::display_available()) << "needs an X display (run under scripts/with-test-env)";
  TestHttpServer server;
  server.set("/unlisted", "application/json", "{}");
  ProbeHost host({.page = "index.html?unlisted=" + server.origin() + "/unlisted"});
  std::optional<Json> outcome, recorded;
  host.run([&](ProbeHost& h) {
    outcome = h.report("policy");
    (void)h.window()->eval(
        "window.__BRINDLOW_HOST__.invoke('test.report', {key: 'recorded', value: window.__policyViolations})");
    recorded = h.report("recorded");
  });
  EXPECT_EQ(host.policy(), manifest::content_security_policy());
  // The recorder the front-end test relies on sees what the page saw.
  ASSERT_TRUE(recorded);
  EXPECT_TRUE(has_violation(*recorded, "script-src")) << recorded->dump();
  ASSERT_TRUE(outcome) << "the probe page did not report";
  const Json& o = *outcome;
  EXPECT_TRUE(o["inlineRan"]) << "the page's own inline script is admitted by its hash";
  EXPECT_EQ(o["self"], "status 200");
  EXPECT_FALSE(o["injectedRan"]) << "a script element made at run time ran";
  EXPECT_FALSE(o["handlerRan"]) << "an inline event handler ran";
  EXPECT_FALSE(o["evalRan"]) << "eval ran";
  EXPECT_EQ(o["unlisted"], "failed");
  EXPECT_FALSE(server.requested("/unlisted")) << "a request reached an unlisted origin";
  EXPECT_TRUE(has_violation(o["violations"], "script-src")) << o.dump();
  EXPECT_TRUE(has_violation(o["violations"], "connect-src")) << o.dump();
}

const char* kFramePage = R"(<!doctype html><html><body><script>
(async () => {
  const out = { origin: location.origin, hasHost: typeof window.__BRINDLOW_HOST__ !== "undefined" };
  try { out.topHost = typeof window.top.__BRINDLOW_HOST__; } catch (e) { out.topHost = "blocked"; }
  const h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.brindlow;
  out.hasHandler = !!h;
  if (h) {
    const post = (m) => h.postMessage(m).then((r) => JSON.parse(r), (e) => ({ rejected: String(e) }));
    out.noKey = await post(JSON.stringify({ cmd: "capture_region", args: {} }));
    out.guessedKey = await post(JSON.stringify({ key: "0".repeat(64), cmd: "capture_region", args: {} }));
  }
  try {
    await fetch(")" "__ORIGIN__" R"(/from-frame");
  } catch (e) {}
  parent.postMessage(JSON.stringify(out), "*");
})();
</script></body></html>)";

TEST(ManifestWindow, AFrameOfAnotherOriginCannotCallCaptureRegionWhileTheLocalPageCan) {
  ASSERT_TRUE(x::display_available()) << "needs an X display (run under scripts/with-test-env)";
  TestHttpServer server;
  std::string frame = std::regex_replace(kFramePage, std::regex("__ORIGIN__"), server.origin());
  server.set("/frame", "text/html", frame);
  // The frame's origin is admitted as the service's own frames are, so the
  // bridge's own checks are what stand between it and the command.
  ProbeHost host({.page = "page.html?probe=frame&src=" + server.origin() + "/frame",
                  .extra_sources = {server.origin()}});
  std::optional<Json> outcome;
  host.run([&](ProbeHost& h) { outcome = h.report("frame"); });
  ASSERT_TRUE(outcome) << "the probe page did not report";
  const Json& frame_result = (*outcome)["frame"];
  EXPECT_EQ(frame_result["origin"], server.origin());
  EXPECT_EQ(frame_result["eventOrigin"], server.origin());
  EXPECT_FALSE(frame_result["hasHost"]);
  EXPECT_EQ(frame_result["topHost"], "blocked");
  // The message handler lives in the bridge's own script world, which the
  // frame's scripts cannot reach: the frame has nothing to post to.
  EXPECT_FALSE(frame_result["hasHandler"]) << frame_result.dump();
  EXPECT_EQ((*outcome)["own"], (Json{{"ok", true}, {"value", "captured"}}));
  EXPECT_EQ(host.calls("capture_region"), 1) << "only the local page's call may run";
  // An origin the policy admits is reached (the other test's unlisted origin is not).
  EXPECT_TRUE(server.requested("/from-frame"));
}

// ---------------------------------------------------------------- drag and drop

// A child process with a window that drags a file (text/uri-list), as a file
// manager does. It prints "ready <x> <y>" (the window's centre, root
// coordinates) once shown and "end" when a drag finished.
std::string dragged_uri;

void on_drag_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer) {
  const gchar* uris[] = {dragged_uri.c_str(), nullptr};
  gtk_selection_data_set_uris(data, const_cast<gchar**>(uris));
}

void on_drag_end(GtkWidget*, GdkDragContext*, gpointer) {
  std::printf("end\n");
  std::fflush(stdout);
}

gboolean announce_position(gpointer widget) {
  int x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(widget)), &x, &y);
  std::printf("ready %d %d\n", x + 80, y + 80);
  std::fflush(stdout);
  return G_SOURCE_REMOVE;
}

gboolean on_map(GtkWidget* widget, GdkEvent*, gpointer) {
  // Once the window manager has placed it.
  g_timeout_add(200, announce_position, widget);
  return FALSE;
}

gboolean quit_loop(gpointer) {
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

int drag_source_main(const std::string&) {
  if (!gtk_init_check(nullptr, nullptr)) return 2;
  // A real file, as a file manager would offer.
  std::string dir = gtk_test::make_temp_dir("brindlow-drag-source");
  std::string file = dir + "/notes.txt";
  std::FILE* f = std::fopen(file.c_str(), "w");
  if (!f) return 2;
  std::fputs("dropped\n", f);
  std::fclose(f);
  dragged_uri = glib::take_string(g_filename_to_uri(file.c_str(), nullptr, nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 160, 160);
  gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
  gtk_window_move(GTK_WINDOW(window), 20, 20);
  GtkWidget* box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), box);
  gtk_container_add(GTK_CONTAINER(box), gtk_label_new("file"));
  GtkTargetEntry target{const_cast<gchar*>("text/uri-list"), 0, 0};
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
  g_signal_connect(box, "drag-data-get", G_CALLBACK(on_drag_data_get), nullptr);
  g_signal_connect(box, "drag-end", G_CALLBACK(on_drag_end), nullptr);
  g_signal_connect(window, "map-event", G_CALLBACK(on_map), nullptr);
  gtk_widget_show_all(window);
  g_timeout_add_seconds(60, quit_loop, nullptr);
  gtk_main();
  gtk_test::remove_tree(dir);
  return 0;
}
const bool drag_source_registered = gtk_test::register_child_mode("manifest-drag-source", drag_source_main);

// Drags a file from the source window onto the probe window's centre and
// returns the page's drop counters.
std::optional<Json> drop_a_file(bool drag_drop) {
  std::optional<Json> drops;
  // Kept above other windows so that nothing else is under the drop point.
  ProbeHost host({.page = "page.html?probe=drop", .drag_drop = drag_drop, .always_on_top = true});
  host.run([&](ProbeHost& h) {
    if (!h.report("drop-ready")) {
      ADD_FAILURE() << "the drop page did not start";
      return;
    }
    RunningChild source("manifest-drag-source");
    std::smatch m;
    static const std::regex ready_re("ready (-?\\d+) (-?\\d+)");
    std::string out;
    if (!h.wait_until([&] { out = source.out(); return std::regex_search(out, m, ready_re); })) {
      ADD_FAILURE() << "the drag source did not start: " << source.err();
      return;
    }
    const int sx = std::stoi(m[1]), sy = std::stoi(m[2]);
    auto target = x::geometry(h.window()->native_handle());
    if (!target) {
      ADD_FAILURE() << "no geometry for the probe window";
      return;
    }
    const int tx = target->x + static_cast<int>(target->width) / 2;
    const int ty = target->y + static_cast<int>(target->height) / 2;
    auto step = [&](int x, int y) {
      x::move_pointer(x, y);
      // Paces the pointer like a hand does, so both programs see each motion.
      h.wait_until([] { return false; }, 15ms);
    };
    step(sx, sy);
    x::button(true);
    for (int i = 1; i <= 30; ++i) step(sx + (tx - sx) * i / 30, sy + (ty - sy) * i / 30);
    for (int i = 0; i < 5; ++i) step(tx + (i % 2), ty);
    x::button(false);
    if (!h.wait_until([&] { return source.out().find("end") != std::string::npos; }, 10s)) {
      ADD_FAILURE() << "the drag did not end";
    }
    h.window()->eval("window.__reportDrops()");
    drops = h.report("drops");
    source.kill();
  });
  return drops;
}

TEST(ManifestWindow, FilesDroppedOnTheWindowProduceNoDropEvents) {
  ASSERT_TRUE(x::display_available()) << "needs an X display (run under scripts/with-test-env)";
  ASSERT_TRUE(x::window_manager_running()) << "needs a window manager (scripts/with-test-env)";
  ASSERT_FALSE(manifest::make_context().windows.at(0).drag_drop);
  // With the manifest's setting the page sees nothing of the drag ...
  auto off = drop_a_file(false);
  ASSERT_TRUE(off);
  EXPECT_EQ(*off, (Json{{"dragenter", 0}, {"dragover", 0}, {"drop", 0}, {"files", 0}, {"types", Json::array()}}));
  // ... while the same drag onto a window that accepts drops delivers them.
  auto on = drop_a_file(true);
  ASSERT_TRUE(on);
  EXPECT_GE((*on)["dragenter"].get<int>(), 1) << on->dump();
  EXPECT_EQ((*on)["drop"], 1) << on->dump();
  // WebKitGTK hands a dropped file to the page as an address list.
  const Json& types = (*on)["types"];
  EXPECT_NE(std::find(types.begin(), types.end(), "text/uri-list"), types.end()) << on->dump();
}

// ---------------------------------------------------------------- the front end

// Starts the program's embedded front end under its policy and prints what
// the page shows once its application root has rendered.
int front_end_child_main(const std::string&) {
  ProbeHost host({.page = "index.html", .embedded_front_end = true});
  std::optional<Json> shown;
  host.run([&](ProbeHost& h) {
    const char* probe =
        "window.__BRINDLOW_HOST__.invoke('test.report', {key: 'front-end', value: {"
        "root: (document.getElementById('root') || {childElementCount: 0}).childElementCount,"
        "title: document.title, origin: location.origin,"
        "violations: window.__policyViolations || null}}).catch(() => {})";
    h.wait_until([&] {
      (void)h.window()->eval(probe);
      auto r = h.report("front-end", 200ms);
      if (r && (*r)["root"].get<int>() > 0) shown = r;
      return shown.has_value();
    }, 30s);
  });
  if (!shown) return 3;
  std::printf("front-end %s\n", shown->dump().c_str());
  return 0;
}
const bool front_end_registered = gtk_test::register_child_mode("manifest-front-end", front_end_child_main);

TEST(ManifestWindow, TheEmbeddedFrontEndStartsUnderThePolicy) {
  ASSERT_TRUE(x::display_available()) << "needs an X display (run under scripts/with-test-env)";
  auto r = gtk_test::run_child("manifest-front-end", {}, 60s);
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  std::smatch m;
  static const std::regex re("front-end (\\{.*\\})");
  ASSERT_TRUE(std::regex_search(r.out, m, re)) << r.out;
  Json shown = Json::parse(m[1].str());
  EXPECT_EQ(shown["origin"], "brindlow://localhost");
  EXPECT_EQ(shown["title"], "Brindlow");
  // Nothing the front end does is refused by the policy.
  EXPECT_EQ(shown["violations"], Json::array()) << shown.dump();
}

// ---------------------------------------------------------------- storage

// Runs the storage probe once in this process; prints the page's report.
int storage_child_main(const std::string& value) {
  const char* home = std::getenv("BRINDLOW_MANIFEST_DATA_HOME");
  ProbeHost host({.page = "page.html?probe=storage&write=" + value, .data_home = home ? home : ""});
  std::optional<Json> report;
  host.run([&](ProbeHost& h) { report = h.report("storage"); });
  if (!report) return 3;
  std::printf("storage %s\n", report->dump().c_str());
  return 0;
}
const bool storage_registered = gtk_test::register_child_mode("manifest-storage", storage_child_main);

TEST(ManifestWindow, LocalStorageSurvivesARestartOfTheHost) {
  ASSERT_TRUE(x::display_available()) << "needs an X display (run under scripts/with-test-env)";
  std::string home = gtk_test::make_temp_dir("brindlow-manifest-storage");
  std::vector<Json> reports;
  for (const char* value : {"first-run", "second-run"}) {
    auto r = gtk_test::run_child(std::string("manifest-storage:") + value,
                                 {{"BRINDLOW_MANIFEST_DATA_HOME", home}}, 60s);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::smatch m;
    static const std::regex re("storage (\\{.*\\})");
    ASSERT_TRUE(std::regex_search(r.out, m, re)) << r.out;
    reports.push_back(Json::parse(m[1].str()));
  }
  EXPECT_EQ(reports[0]["origin"], "brindlow://localhost");
  EXPECT_TRUE(reports[0]["before"].is_null());
  EXPECT_EQ(reports[1]["before"], "first-run");
  // Under the program's identifier.
  EXPECT_TRUE(std::filesystem::is_directory(home + "/" + std::string(manifest::make_context().identifier)));
  gtk_test::remove_tree(home);
}

}  // namespace
}  // namespace brindlow::manifest_test
