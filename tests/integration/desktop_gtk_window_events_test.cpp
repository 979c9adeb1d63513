// The real GTK window under an X server with a window manager: the page
// hears "window-resized" whenever the window's size changes, and the drag
// regions that the framework's page script gives every local page move and
// maximise the window with real pointer input.
#include <gtest/gtest.h>

#include "desktop/gtk/web_window.h"
#include "desktop_gtk_harness.h"

namespace brindlow::gtk_test {
namespace {

// A bar across the top marked as a drag region, holding a button that is
// not; a plain area below. The page counts presses, moves and releases (and
// logs them, for failure messages).
const char* kPage = R"(<!doctype html><html><head><meta charset="utf-8">
<style>
  html,body{margin:0;height:100%;background:#223}
  #bar{position:absolute;left:0;top:0;right:0;height:60px;background:#446;display:flex;align-items:center;gap:10px;padding-left:100px}
  #button{width:60px;height:40px}
  #below{position:absolute;left:0;right:0;top:100px;bottom:0}
</style></head>
<body>
  <div id="bar" data-brindlow-drag-region><button id="button">b</button></div>
  <div id="below"></div>
<script>
  window.__seen = {down: {}, downs: 0, up: 0, move: 0, lastMoveX: -1};
  window.__log = [];
  for (const type of ["mousedown", "mouseup", "mousemove", "click", "dblclick"]) {
    document.addEventListener(type, (e) => window.__log.push([type, e.target.id, e.screenX, e.screenY, e.buttons, e.detail, Math.round(e.timeStamp)].join(" ")));
  }
  document.addEventListener("mousedown", (e) => {
    window.__seen.downs++;
    window.__seen.down[e.target.id] = (window.__seen.down[e.target.id] || 0) + 1;
  });
  document.addEventListener("mouseup", () => window.__seen.up++);
  document.addEventListener("mousemove", (e) => { window.__seen.move++; window.__seen.lastMoveX = e.screenX; });
</script></body></html>)";

void require_window_manager() {
  ASSERT_TRUE(x::display_available()) << "needs an X display (run under scripts/with-test-env)";
  ASSERT_TRUE(x::window_manager_running())
      << "needs a window manager on the display (scripts/with-test-env starts openbox)";
}

HostConfig config_with_window_commands() {
  HostConfig config;
  config.window.width = 400;
  config.window.height = 300;
  config.extra_commands = {"window.start_dragging", "window.toggle_maximize", "window.is_maximized"};
  return config;
}

TEST(DesktopGtkWindowEvents, ThePageHearsEveryNewSizeOfTheWindow) {
  require_window_manager();
  TestPages pages;
  pages.html("/index.html", kPage);
  TestHost host(std::move(pages), config_with_window_commands());
  int code = host.run([](TestHost& h) {
    desktop::Window& w = h.window();
    ASSERT_TRUE(h.js(R"(
      window.__sizes = [];
      window.__BRINDLOW_HOST__.listen("window-resized", (e) => window.__sizes.push(e.payload));
      return true;)"));
    auto last_size = [&]() -> std::optional<Json> {
      auto got = h.js("return window.__sizes.length ? window.__sizes[window.__sizes.length - 1] : null;");
      if (!got || got->is_null()) return std::nullopt;
      return *got;
    };
    auto reported = [&](unsigned width, unsigned height) {
      return h.wait_until([&] {
        auto s = last_size();
        return s && *s == Json{{"width", width}, {"height", height}};
      });
    };

    // Resized by the program.
    gtk_window_resize(h.window().gtk_window(), 520, 410);
    EXPECT_TRUE(reported(520, 410)) << "the page did not hear the resize";
    EXPECT_EQ(*w.inner_size(), (desktop::Size{520, 410}));

    // Maximised: the event carries the new inner size; the page can read
    // the state at once.
    ASSERT_TRUE(w.toggle_maximize());
    ASSERT_TRUE(h.wait_until([&] { return *w.is_maximized(); }));
    ASSERT_TRUE(h.wait_until([&] {
      auto s = last_size();
      auto inner = w.inner_size();
      return s && inner && inner->width > 520 && *s == Json{{"width", inner->width}, {"height", inner->height}};
    })) << "the maximised size did not reach the page";
    auto maximized = h.invoke("window.is_maximized");
    EXPECT_EQ(maximized, (Json{{"ok", true}, {"value", true}}));

    // Restored by the window manager's own request (as its keys would).
    gtk_window_unmaximize(h.window().gtk_window());
    EXPECT_TRUE(reported(520, 410)) << "the restored size did not reach the page";

    // A move alone is no new size.
    const auto count = h.js("return window.__sizes.length;");
    ASSERT_TRUE(count);
    ASSERT_TRUE(w.set_position({60, 70}));
    ASSERT_TRUE(h.wait_until([&] { auto g = x::geometry(w.native_handle()); return g && g->x == 60 && g->y == 70; }));
    ASSERT_TRUE(w.set_position({80, 90}));
    ASSERT_TRUE(h.wait_until([&] { auto g = x::geometry(w.native_handle()); return g && g->x == 80 && g->y == 90; }));
    EXPECT_EQ(h.js("return window.__sizes.length;"), count);
  });
  EXPECT_EQ(code, 0);
}

TEST(DesktopGtkWindowEvents, DragRegionsMoveAndMaximiseTheWindowAndLeaveClicksToThePage) {
  require_window_manager();
  TestPages pages;
  pages.html("/index.html", kPage);
  TestHost host(std::move(pages), config_with_window_commands());
  int code = host.run([](TestHost& h) {
    desktop::Window& w = h.window();
    const std::uint64_t id = w.native_handle();
    ASSERT_TRUE(w.set_position({300, 200}));
    ASSERT_TRUE(h.wait_until([&] { auto g = x::geometry(id); return g && g->x == 300 && g->y == 200; }));
    auto seen = [&](const std::string& what) {
      auto n = h.js("return " + what + ";");
      return n && n->is_number() ? n->get<int>() : 0;
    };
    auto log = [&] { auto l = h.js("return window.__log.join('\\n');"); return l ? l->get<std::string>() : ""; };
    auto at = [&]() { auto g = x::geometry(id); return g ? std::pair{g->x, g->y} : std::pair{-1, -1}; };
    // Each step waits until the page has seen it, so input never races ahead
    // of the page (events sent faster than the page takes them may be merged).
    auto press = [&] {
      const int before = seen("window.__seen.downs");
      x::button(true);
      return h.wait_until([&] { return seen("window.__seen.downs") > before; });
    };
    auto release = [&] {
      const int before = seen("window.__seen.up");
      x::button(false);
      return h.wait_until([&] { return seen("window.__seen.up") > before; });
    };
    auto click = [&](int px, int py) {
      x::move_pointer(px, py);
      return press() && release();
    };
    // Window-relative points: the bar's empty part, the button inside the
    // bar, the area below.
    const int bar_x = 300 + 350, bar_y = 200 + 30;
    const int button_x = 300 + 130, button_y = 200 + 30;
    const int below_x = 300 + 200, below_y = 200 + 200;

    // The first click after the window appears may go to the window
    // manager: click below until the page has seen one.
    ASSERT_TRUE(h.wait_until([&] {
      x::move_pointer(below_x, below_y);
      x::button(true);
      x::button(false);
      return seen("window.__seen.down.below || 0") >= 1;
    })) << "a click did not reach the page";
    ASSERT_TRUE(h.wait_until([&] { return seen("window.__seen.up") >= seen("window.__seen.downs"); }));

    // A click on the bar (no movement) starts no move: the pointer still
    // belongs to the page, which sees the next click below.
    ASSERT_TRUE(click(bar_x, bar_y)) << log();
    x::move_pointer(bar_x + 40, bar_y + 40);
    ASSERT_TRUE(click(below_x, below_y)) << "after a click on the drag region the page no longer gets the pointer\n"
                                         << log();
    EXPECT_EQ(at(), (std::pair{300, 200})) << "a plain click on the drag region moved the window";

    // Pressing the button inside the bar and moving does not drag.
    x::move_pointer(button_x, button_y);
    ASSERT_TRUE(press()) << log();
    ASSERT_TRUE(h.wait_until([&] { return seen("window.__seen.down.button || 0") == 1; })) << log();
    x::move_pointer(button_x + 30, button_y + 5);
    ASSERT_TRUE(h.wait_until([&] { return seen("window.__seen.lastMoveX") == button_x + 30; }))
        << "the page did not see the pointer move while the button was pressed\n" << log();
    ASSERT_TRUE(release()) << log();
    EXPECT_EQ(at(), (std::pair{300, 200})) << "a press on a child of the drag region moved the window";

    // Press on the bar and move: the window follows the pointer.
    x::move_pointer(bar_x, bar_y);
    ASSERT_TRUE(press()) << log();
    // The move starts at the first movement; the window manager takes over
    // once it has handled the request, so nudge until the window follows.
    // The move starts at the first movement the page sees (small movements
    // right after a press may not reach it); the window manager takes over
    // once it has handled the request, so nudge until the window follows.
    int nudge = 0;
    ASSERT_TRUE(h.wait_until([&] {
      const int k = ++nudge % 2;
      const int nudge_x = bar_x + 30 + 4 * k;
      x::move_pointer(nudge_x, bar_y + 5 + 2 * k);
      // One nudge at a time: a flood of pointer motion starves the page.
      h.wait_until([&] { return at().first != 300 || seen("window.__seen.lastMoveX") == nudge_x; }, 2s);
      return at().first != 300;
    })) << "pressing and moving on the drag region did not move the window\n" << log();
    // The move began at one of the two nudge points; back at the press
    // point the window shows which one.
    x::move_pointer(bar_x, bar_y);
    ASSERT_TRUE(h.wait_until([&] { auto p = at(); return p == std::pair{270, 195} || p == std::pair{266, 193}; }))
        << "the window did not follow the pointer back to the press point";
    const auto origin = at();  // where the window is with the pointer at the press point
    for (int i = 1; i <= 3; ++i) {
      x::move_pointer(bar_x + i * 40, bar_y + i * 25);
      EXPECT_TRUE(h.wait_until([&] { return at() == std::pair{origin.first + i * 40, origin.second + i * 25}; }))
          << "the window did not follow the drag, step " << i;
    }
    x::button(false);  // ends the window manager's move; the page does not see it
    const auto moved = at();
    EXPECT_EQ(moved, (std::pair{origin.first + 120, origin.second + 75}));

    // A double click on the bar maximises, another one restores. The page
    // gets the pointer back once the move has ended.
    ASSERT_TRUE(h.wait_until([&] {
      x::move_pointer(moved.first + 200, moved.second + 200 + (++nudge % 2) * 20);
      return seen("window.__seen.lastMoveX") == moved.first + 200;
    })) << "the pointer did not come back to the page after the move";
    auto double_click = [&](int px, int py) {
      x::move_pointer(px, py);
      return press() && release() && press() && release();
    };
    ASSERT_TRUE(double_click(moved.first + 350, moved.second + 30)) << log();
    ASSERT_TRUE(h.wait_until([&] { return *w.is_maximized(); }))
        << "a double click on the drag region did not maximise\n" << log();
    auto g = x::geometry(id);
    ASSERT_TRUE(g);
    // Elsewhere on the bar, so it is not counted as the third and fourth
    // click of the first double click.
    ASSERT_TRUE(double_click(g->x + 250, g->y + 50)) << log();
    ASSERT_TRUE(h.wait_until([&] { return !*w.is_maximized(); })) << "a second double click did not restore";
    EXPECT_TRUE(h.wait_until([&] { return at() == moved; }));
  });
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace brindlow::gtk_test
