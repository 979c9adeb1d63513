// Window "main" of the real GTK backend under an X server with a window
// manager: how it opens, and that every state change takes effect and reads
// back as the window manager sees it.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <fstream>

#include "desktop/gtk/web_window.h"
#include "desktop_gtk_harness.h"

namespace brindlow::gtk_test {
namespace {

const char* kIndex = R"(<!doctype html><html><head><meta charset="utf-8">
<style>html,body{margin:0;height:100%;background:rgba(20,20,20,0.5)}</style></head>
<body><script>
  window.__downs = 0;
  document.addEventListener("mousedown", () => window.__downs++);
</script></body></html>)";

bool has(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

void require_window_manager() {
  ASSERT_TRUE(x::display_available()) << "needs an X display (run under scripts/with-test-env)";
  ASSERT_TRUE(x::window_manager_running())
      << "needs a window manager on the display (scripts/with-test-env starts openbox)";
}

TEST(DesktopGtkWindow, MainOpensUndecoratedTransparentAt1280x900) {
  require_window_manager();
  TestPages pages;
  pages.html("/index.html", kIndex);
  TestHost host(std::move(pages));
  int code = host.run([](TestHost& h) {
    desktop::Window& w = h.window();
    const std::uint64_t id = w.native_handle();
    ASSERT_NE(id, 0u);
    EXPECT_EQ(x::wm_name(id), "Brindlow Test");
    // Managed by the window manager (it sets the frame extents), without a
    // frame of its own: extents all zero, no decorations requested.
    ASSERT_TRUE(h.wait_until([&] { return x::cardinals(id, "_NET_FRAME_EXTENTS").has_value(); }))
        << "the window manager did not manage the window";
    EXPECT_EQ(*x::cardinals(id, "_NET_FRAME_EXTENTS"), (std::vector<long>{0, 0, 0, 0}));
    auto motif = x::motif_hints(id);
    ASSERT_TRUE(motif.has_value());
    ASSERT_GE(motif->size(), 3u);
    EXPECT_TRUE((*motif)[0] & 2) << "decorations flag";
    EXPECT_EQ((*motif)[2], 0) << "no decorations";

    auto geometry = x::geometry(id);
    ASSERT_TRUE(geometry.has_value());
    EXPECT_EQ(geometry->width, 1280u);
    EXPECT_EQ(geometry->height, 900u);
    EXPECT_EQ(*w.inner_size(), (desktop::Size{1280, 900}));
    EXPECT_EQ(*w.outer_size(), (desktop::Size{1280, 900}));
    EXPECT_EQ(*w.scale_factor(), 1.0);
    EXPECT_EQ(*w.outer_position(), (desktop::Position{geometry->x, geometry->y}));

    // Transparent: a 32-bit (ARGB) visual.
    GdkVisual* visual = gtk_widget_get_visual(GTK_WIDGET(h.window().gtk_window()));
    EXPECT_EQ(gdk_visual_get_depth(visual), 32);

    EXPECT_TRUE(*w.is_visible());
    EXPECT_TRUE(h.wait_until([&] { return *w.is_focused(); })) << "shown and focused at start";
    EXPECT_FALSE(*w.is_minimized());
    EXPECT_FALSE(*w.is_maximized());
    EXPECT_FALSE(*w.is_always_on_top());

    // Developer tools stay off unless the window options ask for them.
    WebKitSettings* settings = webkit_web_view_get_settings(h.window().web_view());
    EXPECT_FALSE(webkit_settings_get_enable_developer_extras(settings));
    EXPECT_TRUE(webkit_settings_get_enable_media_stream(settings));
    // A single page of its own: no browser caches of what it no longer shows.
    EXPECT_EQ(webkit_web_context_get_cache_model(webkit_web_view_get_context(h.window().web_view())),
              WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  });
  EXPECT_EQ(code, 0);
}

TEST(DesktopGtkWindow, AWindowTooBigForTheWorkAreaIsFittedIntoIt) {
  require_window_manager();
  TestPages pages;
  pages.html("/index.html", kIndex);
  HostConfig config;
  config.window.width = 4000;
  config.window.height = 3000;
  TestHost host(std::move(pages), config);
  int code = host.run([](TestHost& h) {
    auto area = x::cardinals(x::root(), "_NET_WORKAREA");
    ASSERT_TRUE(area && area->size() >= 4) << "the window manager publishes no work area";
    const long ax = (*area)[0], ay = (*area)[1], aw = (*area)[2], ah = (*area)[3];
    const std::uint64_t id = h.window().native_handle();
    EXPECT_TRUE(h.wait_until([&] {
      auto g = x::geometry(id);
      return g && g->x >= ax && g->y >= ay && g->x + static_cast<long>(g->width) <= ax + aw &&
             g->y + static_cast<long>(g->height) <= ay + ah && g->width == aw && g->height == ah;
    })) << "work area " << ax << "," << ay << " " << aw << "x" << ah;
  });
  EXPECT_EQ(code, 0);
}

TEST(DesktopGtkWindow, StateChangesTakeEffectAndReadBackAsTheWindowManagerSeesThem) {
  require_window_manager();
  TestPages pages;
  pages.html("/index.html", kIndex);
  HostConfig config;
  config.window.width = 800;  // room to move and maximise
  config.window.height = 600;
  TestHost host(std::move(pages), config);
  int code = host.run([](TestHost& h) {
    desktop::Window& w = h.window();
    const std::uint64_t id = w.native_handle();
    ASSERT_TRUE(h.wait_until([&] { return *w.is_focused(); }));

    struct Step {
      const char* what;
      std::function<Status()> act;
      std::function<bool()> holds;  // as the window manager reports it
      std::function<bool()> reads;  // as the Window reports it
    };
    auto net_state = [id](const char* atom) { return has(x::net_wm_state(id), atom); };
    const std::vector<Step> steps = {
        {"keep above on", [&] { return w.set_always_on_top(true); },
         [&] { return net_state("_NET_WM_STATE_ABOVE"); }, [&] { return *w.is_always_on_top(); }},
        {"keep above off", [&] { return w.set_always_on_top(false); },
         [&] { return !net_state("_NET_WM_STATE_ABOVE"); }, [&] { return !*w.is_always_on_top(); }},
        {"skip taskbar on", [&] { return w.set_skip_taskbar(true); },
         [&] { return net_state("_NET_WM_STATE_SKIP_TASKBAR") && net_state("_NET_WM_STATE_SKIP_PAGER"); },
         [] { return true; }},
        {"skip taskbar off", [&] { return w.set_skip_taskbar(false); },
         [&] { return !net_state("_NET_WM_STATE_SKIP_TASKBAR") && !net_state("_NET_WM_STATE_SKIP_PAGER"); },
         [] { return true; }},
        {"maximise", [&] { return w.toggle_maximize(); },
         [&] { return net_state("_NET_WM_STATE_MAXIMIZED_VERT") && net_state("_NET_WM_STATE_MAXIMIZED_HORZ"); },
         [&] { return *w.is_maximized(); }},
        {"unmaximise", [&] { return w.toggle_maximize(); },
         [&] { return !net_state("_NET_WM_STATE_MAXIMIZED_VERT") && !net_state("_NET_WM_STATE_MAXIMIZED_HORZ"); },
         [&] { return !*w.is_maximized(); }},
        {"minimise", [&] { return w.minimize(); }, [&] { return net_state("_NET_WM_STATE_HIDDEN"); },
         [&] { return *w.is_minimized() && !*w.is_focused(); }},
        {"unminimise", [&] { return w.unminimize(); }, [&] { return !net_state("_NET_WM_STATE_HIDDEN"); },
         [&] { return !*w.is_minimized(); }},
        {"focus", [&] { return w.set_focus(); }, [] { return true; }, [&] { return *w.is_focused(); }},
        {"hide", [&] { return w.hide(); }, [&] { return !x::viewable(id); },
         [&] { return !*w.is_visible() && !*w.is_focused(); }},
        {"show", [&] { return w.show(); }, [&] { return x::viewable(id); },
         [&] { return *w.is_visible(); }},
        {"focus again", [&] { return w.set_focus(); }, [] { return true; }, [&] { return *w.is_focused(); }},
        {"move", [&] { return w.set_position({137, 91}); },
         [&] { auto g = x::geometry(id); return g && g->x == 137 && g->y == 91; },
         [&] { return *w.outer_position() == desktop::Position{137, 91}; }},
    };
    auto describe = [&] {
      std::string out = "viewable " + std::to_string(x::viewable(id)) + ", _NET_WM_STATE [";
      for (const auto& a : x::net_wm_state(id)) out += a + " ";
      auto g = x::geometry(id);
      if (g) out += "], at " + std::to_string(g->x) + "," + std::to_string(g->y);
      return out;
    };
    for (const auto& step : steps) {
      ASSERT_TRUE(step.act()) << step.what;
      EXPECT_TRUE(h.wait_until(step.holds))
          << step.what << ": the window manager does not show it; " << describe();
      EXPECT_TRUE(h.wait_until(step.reads))
          << step.what << ": the window reports otherwise; " << describe();
    }

    // Hidden and shown again: back where it was.
    ASSERT_TRUE(w.hide());
    ASSERT_TRUE(h.wait_until([&] { return !*w.is_visible(); }));
    ASSERT_TRUE(w.show());
    EXPECT_TRUE(h.wait_until([&] { auto g = x::geometry(id); return g && g->x == 137 && g->y == 91; }))
        << "a window shown again comes back at its place";

    // Always-on-top asked for while hidden holds when shown.
    ASSERT_TRUE(w.hide());
    ASSERT_TRUE(w.set_always_on_top(true));
    EXPECT_TRUE(*w.is_always_on_top());
    ASSERT_TRUE(w.show());
    EXPECT_TRUE(h.wait_until([&] { return net_state("_NET_WM_STATE_ABOVE"); }))
        << "always on top asked for while hidden: the window manager does not show it; " << describe();

    ASSERT_TRUE(w.set_theme("dark"));
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    EXPECT_TRUE(dark);
    ASSERT_TRUE(w.set_theme(std::nullopt));
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    EXPECT_FALSE(dark);
    EXPECT_FALSE(w.set_theme("purple"));
  });
  EXPECT_EQ(code, 0);
}

// Shown (or focused) again right after hiding, before the window manager has
// withdrawn it: the window comes back every time, with the state asked for
// while it was hidden (mapped that early it could stay withdrawn, unseen,
// while it counted as shown).
TEST(DesktopGtkWindow, AWindowShownAgainRightAfterHidingComesBack) {
  require_window_manager();
  TestPages pages;
  pages.html("/index.html", kIndex);
  TestHost host(std::move(pages));
  int code = host.run([](TestHost& h) {
    desktop::Window& w = h.window();
    const std::uint64_t id = w.native_handle();
    ASSERT_TRUE(h.wait_until([&] { return x::viewable(id); }));
    for (int round = 1; round <= 25; ++round) {
      ASSERT_TRUE(w.hide());
      // A state asked for in between, as the tray's and the page's calls may.
      ASSERT_TRUE(w.set_always_on_top(round % 2 == 1));
      // Every third round shows it by focusing it, which maps a hidden window too.
      ASSERT_TRUE(round % 3 == 0 ? w.set_focus() : w.show());
      if (round % 3 != 0) EXPECT_TRUE(*w.is_visible()) << "round " << round;
      ASSERT_TRUE(h.wait_until([&] { return x::viewable(id); })) << "round " << round << ": the window stays hidden";
      EXPECT_TRUE(h.wait_until([&] { return has(x::net_wm_state(id), "_NET_WM_STATE_ABOVE") == (round % 2 == 1); }))
          << "round " << round << ": always on top as asked while hidden";
    }
  });
  EXPECT_EQ(code, 0);
}

// Clicks reach the page, or with cursor events ignored pass through the
// window; dragging from a pressed button moves it.
TEST(DesktopGtkWindow, PointerInputPassesThroughAndDragsTheWindow) {
  require_window_manager();
  TestPages pages;
  pages.html("/index.html", kIndex);
  HostConfig config;
  config.window.width = 400;
  config.window.height = 300;
  TestHost host(std::move(pages), config);
  int code = host.run([](TestHost& h) {
    desktop::Window& w = h.window();
    const std::uint64_t id = w.native_handle();
    ASSERT_TRUE(w.set_position({300, 200}));
    ASSERT_TRUE(h.wait_until([&] { auto g = x::geometry(id); return g && g->x == 300 && g->y == 200; }));
    auto downs = [&] {
      auto n = h.js("return window.__downs;");
      return n ? n->get<int>() : -1;
    };
    auto click = [&](int px, int py) {
      x::move_pointer(px, py);
      x::button(true);
      x::button(false);
    };

    ASSERT_TRUE(w.set_ignore_cursor_events(true));
    EXPECT_TRUE(h.wait_until([&] { return x::window_at(500, 350) != id; }))
        << "the window still takes pointer input";
    click(500, 350);  // goes through to what is below
    ASSERT_TRUE(w.set_ignore_cursor_events(false));
    EXPECT_TRUE(h.wait_until([&] { return x::window_at(500, 350) == id; }));
    EXPECT_LE(downs(), 0) << "the click made while ignoring cursor events reached the page";
    // Clicks reach the page again. The first one after input comes back may
    // be taken by the window manager or arrive before the page listens, so
    // click until the page has seen one.
    ASSERT_TRUE(h.wait_until([&] {
      click(500, 350);
      return downs() >= 1;
    })) << "a click did not reach the page";
    const int seen = downs();

    // Press inside, start dragging, move by (+120, +80), release.
    x::move_pointer(450, 300);
    x::button(true);
    ASSERT_TRUE(h.wait_until([&] { return downs() >= seen + 1; }));
    ASSERT_TRUE(w.start_dragging());
    // The window manager takes over the pointer once it has handled the
    // request (motion before that still goes to the window): nudge the
    // pointer until the window starts to follow.
    int nudge = 0;
    ASSERT_TRUE(h.wait_until([&] {
      x::move_pointer(450 + (++nudge % 2), 300);
      auto g = x::geometry(id);
      return g && g->x != 300;
    })) << "the window manager did not start moving the window";
    // Then it moves with the pointer, step by step.
    for (int i = 1; i <= 4; ++i) {
      x::move_pointer(450 + i * 30, 300 + i * 20);
      EXPECT_TRUE(h.wait_until([&] {
        auto g = x::geometry(id);
        return g && g->x == 300 + i * 30 && g->y == 200 + i * 20;
      })) << "the window did not follow the drag, step " << i;
    }
    x::button(false);
    EXPECT_EQ(*w.outer_position(), (desktop::Position{420, 280}));
  });
  EXPECT_EQ(code, 0);
}

// The page counts its presses, and those that landed within the edge band.
const char* kEdgePage = R"(<!doctype html><html><head><meta charset="utf-8">
<style>html,body{margin:0;height:100%;background:rgba(20,20,20,0.5)}</style></head>
<body><script>
  window.__downs = 0;
  window.__edgeDowns = 0;
  document.addEventListener("mousedown", (e) => {
    window.__downs++;
    const band = 6;
    if (e.clientX < band || e.clientY < band || e.clientX >= innerWidth - band ||
        e.clientY >= innerHeight - band) window.__edgeDowns++;
  });
</script></body></html>)";

TEST(DesktopGtkWindow, AFramelessWindowResizesFromItsEdgesAndCorners) {
  require_window_manager();
  TestPages pages;
  pages.html("/index.html", kEdgePage);
  HostConfig config;
  config.window.width = 400;
  config.window.height = 300;
  TestHost host(std::move(pages), config);
  int code = host.run([](TestHost& h) {
    desktop::Window& w = h.window();
    const std::uint64_t id = w.native_handle();
    ASSERT_TRUE(w.set_position({300, 200}));
    ASSERT_TRUE(h.wait_until([&] {
      auto g = x::geometry(id);
      return g && g->x == 300 && g->y == 200 && g->width == 400 && g->height == 300;
    }));
    auto count = [&](const char* name) {
      auto n = h.js(std::string("return window.") + name + ";");
      return n ? n->get<int>() : -1;
    };

    // Presses on an edge or corner, dragged by (dx, dy), and the geometry that
    // follows: the opposite edges stay where they were.
    struct Case {
      const char* name;
      int px, py, dx, dy;
      int x, y, width, height;
    };
    const Case cases[] = {
        {"bottom-right corner", 300 + 397, 200 + 297, 60, 40, 300, 200, 460, 340},
        {"left edge", 300 + 3, 200 + 170, -50, 0, 250, 200, 510, 340},
        {"top edge", 250 + 255, 200 + 3, 0, -30, 250, 170, 510, 370},
    };
    for (const Case& c : cases) {
      // On a busy machine the window manager may pass over a resize request
      // (the press then starts nothing): the press is made again, a few times
      // at most, so what is checked is that the edge starts the window
      // manager's resize, not how soon.
      bool started = false;
      for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        // A click inside first, until the page sees one: the page takes input
        // (the window manager may swallow the first press after it ended a
        // resize).
        const int before = count("__downs");
        ASSERT_TRUE(h.wait_until([&] {
          x::move_pointer(c.x + 100, c.y + 100);
          x::button(true);
          x::button(false);
          return count("__downs") > before;
        })) << c.name << ": a click inside the window did not reach the page";

        x::move_pointer(c.px, c.py);
        x::button(true);
        // The window manager takes the pointer once it handled the request:
        // nudge until the size starts to follow.
        int nudge = 0;
        started = h.wait_until(
            [&] {
              ++nudge;
              x::move_pointer(c.px + (c.dx == 0 ? 0 : (c.dx > 0 ? nudge % 4 : -(nudge % 4))),
                              c.py + (c.dy == 0 ? 0 : (c.dy > 0 ? nudge % 4 : -(nudge % 4))));
              auto g = x::geometry(id);
              return g && (static_cast<int>(g->width) != c.width - std::abs(c.dx) ||
                           static_cast<int>(g->height) != c.height - std::abs(c.dy));
            },
            std::chrono::seconds(10));
        if (!started) x::button(false);
      }
      ASSERT_TRUE(started) << c.name << ": the window manager did not start resizing";
      // Then to the target.
      x::move_pointer(c.px + c.dx, c.py + c.dy);
      EXPECT_TRUE(h.wait_until([&] {
        auto g = x::geometry(id);
        return g && g->x == c.x && g->y == c.y && static_cast<int>(g->width) == c.width &&
               static_cast<int>(g->height) == c.height;
      })) << c.name << ": the window did not reach " << c.width << "x" << c.height << " at " << c.x
          << "," << c.y;
      x::button(false);
    }
    EXPECT_EQ(count("__edgeDowns"), 0) << "a press on the window's edge reached the page";
  });
  EXPECT_EQ(code, 0);
}

TEST(DesktopGtkWindow, TheWindowCarriesTheProgramsIconFromTheAssets) {
  require_window_manager();
  auto icon = [](int size) {
    std::ifstream in(std::string(BRINDLOW_SOURCE_DIR) + "/frontend/public/icons/brindlow-" +
                         std::to_string(size) + ".png",
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  TestPages pages;
  pages.html("/index.html", kIndex);
  pages.add("/icons/brindlow-16.png", "image/png", icon(16));
  pages.add("/icons/brindlow-48.png", "image/png", icon(48));
  // Not an image: left out, the others still set.
  pages.add("/icons/brindlow-32.png", "image/png", "not a png");
  TestHost host(std::move(pages));
  int code = host.run([](TestHost& h) {
    const std::uint64_t id = h.window().native_handle();
    const std::vector<std::pair<long, long>> expected = {{16, 16}, {48, 48}};
    EXPECT_TRUE(h.wait_until([&] { return x::icon_sizes(id) == expected; }))
        << "the window's icons are not the program's 16 and 48 pixel images";
  });
  EXPECT_EQ(code, 0);
}

TEST(DesktopGtkWindow, CloseRequestsGoThroughTheCloseHandler) {
  require_window_manager();
  TestPages pages;
  pages.html("/index.html", kIndex);
  TestHost host(std::move(pages));
  int code = host.run([](TestHost& h) {
    desktop::Window& w = h.window();
    int asked = 0;
    w.set_close_handler([&] {
      ++asked;
      return desktop::CloseAction::keep_open;
    });
    ASSERT_TRUE(w.request_close());
    ASSERT_TRUE(h.wait_until([&] { return asked == 1; }));
    EXPECT_TRUE(*w.is_visible());
    EXPECT_FALSE(h.window().closed());

    // window.close() from the page takes the same path.
    ASSERT_TRUE(h.js("window.close(); return true;"));
    EXPECT_TRUE(h.wait_until([&] { return asked == 2; })) << "the page's close request was not asked";

    w.set_close_handler([&] {
      ++asked;
      return desktop::CloseAction::close;
    });
    ASSERT_TRUE(w.request_close());
    ASSERT_TRUE(h.wait_until([&] { return h.window().closed(); }));
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(w.is_visible().error(), "window main is closed");
    EXPECT_FALSE(w.show());
    EXPECT_FALSE(w.eval("1"));
    EXPECT_EQ(w.native_handle(), 0u);
  });
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace brindlow::gtk_test

namespace brindlow::gtk_test {
namespace {

void offer_file(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer uri) {
  gchar* uris[] = {static_cast<gchar*>(uri), nullptr};
  gtk_selection_data_set_uris(data, uris);
}

// A file dragged from another window onto the page: with file drops off (the
// program's setting) the page sees no drag or drop events; with them on (the
// control case) it does.
TEST(DesktopGtkWindow, FilesDroppedOnTheWindowProduceNoDropEvents) {
  require_window_manager();
  for (bool drops_allowed : {true, false}) {
    SCOPED_TRACE(drops_allowed ? "drops on" : "drops off");
    TestPages pages;
    pages.html("/index.html", R"(<!doctype html><html><body style="margin:0;height:100vh"><script>
      window.__drag = {dragenter: 0, dragover: 0, drop: 0, types: []};
      for (const type of ["dragenter", "dragover", "drop"]) {
        document.addEventListener(type, (e) => {
          e.preventDefault();
          window.__drag[type]++;
          if (type === "drop") {
            window.__drag.types.push(...e.dataTransfer.types);
          }
        });
      }
    </script></body></html>)");
    HostConfig config;
    config.window.width = 400;
    config.window.height = 300;
    config.window.drag_drop = drops_allowed;
    TestHost host(std::move(pages), config);
    int code = host.run([&](TestHost& h) {
      desktop::Window& w = h.window();
      const std::uint64_t id = w.native_handle();
      ASSERT_TRUE(w.set_position({600, 200}));
      ASSERT_TRUE(h.wait_until([&] { auto g = x::geometry(id); return g && g->x == 600 && g->y == 200; }));

      // The drag source: a window offering a file.
      struct Source {
        GtkWidget* window = nullptr;
        GdkDragContext* context = nullptr;
        bool ended = false;
      } source;
      source.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
      gtk_window_set_decorated(GTK_WINDOW(source.window), FALSE);
      gtk_window_set_default_size(GTK_WINDOW(source.window), 120, 120);
      GtkWidget* box = gtk_event_box_new();
      gtk_container_add(GTK_CONTAINER(source.window), box);
      GtkTargetEntry target{const_cast<gchar*>("text/uri-list"), 0, 0};
      gtk_drag_source_set(box, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
      const std::string file = h.data_home() + "/dropped.txt";
      std::ofstream(file) << "dropped";
      std::string uri = "file://" + file;
      g_signal_connect(box, "drag-data-get", G_CALLBACK(offer_file), uri.data());
      g_signal_connect(box, "drag-begin", G_CALLBACK(+[](GtkWidget*, GdkDragContext* c, gpointer s) {
                         static_cast<Source*>(s)->context = c;
                       }),
                       &source);
      g_signal_connect(box, "drag-end", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer s) {
                         static_cast<Source*>(s)->ended = true;
                       }),
                       &source);
      gtk_widget_show_all(source.window);
      ASSERT_TRUE(h.wait_until([&] {
        return gtk_widget_get_mapped(source.window) && x::viewable(x::window_at(100, 100)) &&
               x::window_at(100, 100) != id;
      }));
      gtk_window_move(GTK_WINDOW(source.window), 40, 40);
      GdkWindow* source_gdk = gtk_widget_get_window(source.window);
      ASSERT_TRUE(h.wait_until([&] {
        int sx = 0, sy = 0;
        gdk_window_get_origin(source_gdk, &sx, &sy);
        return sx == 40 && sy == 40;
      }));

      x::move_pointer(100, 100);
      x::button(true);
      int step = 0;
      ASSERT_TRUE(h.wait_until([&] {
        x::move_pointer(110 + (++step % 2) * 10, 100);  // past the drag threshold
        return source.context != nullptr;
      })) << "the drag did not start";
      GdkWindow* target_gdk = gtk_widget_get_window(GTK_WIDGET(h.window().gtk_window()));
      for (int px = 200; px <= 800; px += 100) {
        x::move_pointer(px, 330);
      }
      ASSERT_TRUE(h.wait_until([&] {
        x::move_pointer(800 + (++step % 2), 330);
        GdkWindow* dest = gdk_drag_context_get_dest_window(source.context);
        return dest && gdk_window_get_toplevel(dest) == target_gdk;
      })) << "the drag did not reach the window";
      if (drops_allowed) {
        ASSERT_TRUE(h.wait_until([&] {
          x::move_pointer(800 + (++step % 2), 330);
          auto n = h.js("return window.__drag.dragover;");
          return n && *n > 0;
        }));
      }
      x::button(false);
      ASSERT_TRUE(h.wait_until([&] { return source.ended; })) << "the drag did not end";
      if (drops_allowed) {
        ASSERT_TRUE(h.wait_until([&] {
          auto n = h.js("return window.__drag.drop;");
          return n && *n > 0;
        }));
      }
      auto seen = h.js("return window.__drag;");
      ASSERT_TRUE(seen) << seen.error();
      if (drops_allowed) {
        EXPECT_GT((*seen)["dragenter"].get<int>(), 0);
        EXPECT_NE((*seen)["types"].dump().find("text/uri-list"), std::string::npos) << seen->dump();
      } else {
        EXPECT_EQ(*seen, Json::parse(R"({"dragenter":0,"dragover":0,"drop":0,"types":[]})"));
      }
      gtk_widget_destroy(source.window);
    });
    EXPECT_EQ(code, 0);
  }
}

// A page that never renders is shown anyway once the fallback has passed,
// so a broken page cannot leave the program without a window.
TEST(DesktopGtkWindow, AWindowWhosePageShowsNothingAppearsAfterTheFallback) {
  require_window_manager();
  TestPages pages;
  pages.html("/index.html", "<!doctype html><html><body><div id=\"root\"></div></body></html>");
  HostConfig config;
  config.window.reveal_fallback = std::chrono::milliseconds(300);
  TestHost host(std::move(pages), config);
  int code = host.run([](TestHost& h) {
    GtkWidget* window = GTK_WIDGET(h.window().gtk_window());
    EXPECT_TRUE(h.wait_until([&] { return gtk_widget_get_visible(window) != FALSE; }))
        << "a silent page's window never appeared";
  });
  EXPECT_EQ(code, 0);
}

// The application's page renders into #root after its scripts ran; the
// window stays off screen until then (it counts as visible meanwhile), so
// the first frame anyone sees is the page's own.
TEST(DesktopGtkWindow, AWindowAppearsOnceItsPageShowsContent) {
  require_window_manager();
  TestPages pages;
  pages.html("/index.html",
             "<!doctype html><html><body><div id=\"root\"></div><script>"
             "window.render = () => { document.getElementById('root').textContent = 'ready'; };"
             "</script></body></html>");
  // The fallback that shows a silent page's window anyway must not fire
  // while a busy machine is still starting the test's body.
  HostConfig config;
  config.window.reveal_fallback = std::chrono::minutes(10);
  TestHost host(std::move(pages), config);
  int code = host.run([](TestHost& h) {
    GtkWidget* window = GTK_WIDGET(h.window().gtk_window());
    EXPECT_FALSE(gtk_widget_get_visible(window)) << "shown before the page showed anything";
    EXPECT_TRUE(*h.window().is_visible());
    ASSERT_TRUE(h.js("window.render(); return null;").has_value());
    EXPECT_TRUE(h.wait_until([&] { return gtk_widget_get_visible(window) != FALSE; }))
        << "not shown after the page rendered";
    EXPECT_TRUE(h.wait_until([&] { return *h.window().is_focused(); })) << "focused when shown";
  });
  EXPECT_EQ(code, 0);
}


}  // namespace
}  // namespace brindlow::gtk_test
