// The window commands and the main-window hot key on the real GTK window
// under an X server with a window manager and a tray host: the application is
// built in this process from the program's own setup hook, command table and
// window options, and every check reads what the window manager and the X
// server see.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <nlohmann/json.hpp>

#include "desktop/backend.h"
#include "desktop/facilities.h"
#include "desktop_gtk_harness.h"
#include "lib/commands.h"
#include "lib/run.h"
#include "support/process.h"
#include "window_privacy/window_privacy.h"
#include "window_shortcut/window_shortcut.h"
#include "window_x11_support.h"

#include <X11/keysym.h>

namespace brindlow {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
namespace wx = window_x11;

constexpr const char* kTitle = "Brindlow Window Test";

// The page has no script: the tests issue commands through command() below, not from the page.
const char* kPage = R"(<!doctype html><html><head><meta charset="utf-8">
<style>html,body{margin:0;height:100%;background:#203040}</style></head><body></body></html>)";

using gtk_test::pump_until;

// The program's application on the GTK backend with a plain page.
class RealDesktop {
 public:
  // Both variables are set before run() builds the application and are process-wide, so they stay
  // set after this object is gone until the next RealDesktop overwrites them.
  RealDesktop() : data_home_(testing::temp_dir()) {
    pages_.html("/index.html", kPage);
    setenv("XDG_DATA_HOME", (data_home_ + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (data_home_ + "/cache").c_str(), 1);
  }

  // Created here rather than during setup, so a test holds the same object as the application and
  // can compare its flags with what the X server shows.
  std::shared_ptr<window_privacy::WindowPrivacyState> privacy =
      std::make_shared<window_privacy::WindowPrivacyState>();
  // Reachable before run(), so a test can replace the clock first and read registered_shortcut
  // afterwards.
  std::shared_ptr<window_shortcut::WindowShortcutState> shortcut =
      std::make_shared<window_shortcut::WindowShortcutState>();

  // Runs body on the main thread once the window manager manages window "main".
  int run(const std::function<void(desktop::App&, desktop::Window&, wx::XWindow)>& body) {
    // Returns -1 when the build fails and otherwise the loop's exit code, so a test that expects 0
    // also fails on a broken build.
    desktop::Builder builder(desktop::make_backend());
    builder.facility(std::make_unique<desktop::GlobalShortcutFacility>())
        .manage(privacy)
        .manage(shortcut)
        .setup(lib::setup_app)
        .commands(lib::dispatch_command);
    desktop::Context context;
    context.product_name = "Brindlow";
    context.version = "1.2.9";
    context.identifier = "com.brindlow.windowtest";
    auto options = gtk_test::HostConfig::main_window_options();
    options.title = kTitle;
    context.windows.push_back(options);
    context.capability.window = "main";
    // The context gets only a pointer, so the pages must outlive the run; as a member of this
    // object they do.
    context.assets = &pages_;
    auto application = builder.build(std::move(context));
    EXPECT_TRUE(application.has_value()) << (application ? "" : application.error());
    if (!application) return -1;
    return (*application)->run([&](desktop::App& app, desktop::RunEvent event) {
      if (event != desktop::RunEvent::ready) return;
      // Posting lets the ready handler return first, so the body and its nested pump_until calls
      // run as a task of the main loop.
      app.main_thread().post([&] {
        auto window = app.get_window("main");
        EXPECT_NE(window, nullptr);
        if (window) {
          const wx::XWindow id = window->native_handle();
          // Being viewable is not enough: the frame extents are written by the window manager, so
          // their presence shows that it has taken the window over. Moves and state changes
          // requested earlier could be lost or measured against a position that still changes.
          bool managed = pump_until([&] {
            auto a = wx::attributes(id);
            return a && a->viewable && wx::property(id, "_NET_FRAME_EXTENTS", XA_CARDINAL);
          });
          EXPECT_TRUE(managed) << "the window manager did not manage window main";
          if (managed) body(app, *window, id);
        }
        // Reached on failure too: a failed ASSERT in body returns only from that lambda, so the
        // loop still ends and the test does not hang.
        app.exit(0);
      });
    });
  }

 private:
  std::string data_home_;
  gtk_test::TestPages pages_;
};

// Calls one of the application's commands as the page does; the reply as
// {"ok": …, "value"/"error": …}.
json command(desktop::App& app, const std::string& name, const json& args = json::object()) {
  std::optional<std::pair<bool, std::string>> reply;
  desktop::Invocation call;
  call.command = name;
  call.body = args;
  call.window_label = "main";
  call.responder = desktop::Responder(
      [&](bool ok, std::string text) { reply = std::pair{ok, std::move(text)}; });
  // The reply may come during this call or later from the main loop, so the loop is pumped until
  // the responder has run.
  EXPECT_TRUE(lib::dispatch_command(app, call)) << name;
  EXPECT_TRUE(pump_until([&] { return reply.has_value(); })) << name << " did not reply";
  // A missing reply becomes an ordinary failed one, so the caller's comparison fails with readable
  // text instead of reading an empty optional.
  if (!reply) return json{{"ok", false}, {"error", "no reply"}};
  // The reply text must itself be JSON, since parse throws on anything else. For example, true
  // with the text null gives {"ok": true, "value": null}, and false with a quoted string puts that
  // string under "error".
  return json{{"ok", reply->first}, {reply->first ? "value" : "error", json::parse(reply->second)}};
}

// What command() returns for a command that succeeds without a result.
const json kNull = json{{"ok", true}, {"value", nullptr}};

// Each change is checked twice: by the command's reply, and by polling the X server, because the
// window manager acts on a request some time after the reply.
TEST(WindowDesktop, MovesKeepsAboveAndSkipsTheTaskbarAsTheWindowManagerSees) {
  wx::require_desktop_session();
  RealDesktop desktop;
  int code = desktop.run([&](desktop::App& app, desktop::Window&, wx::XWindow id) {
    auto before = wx::attributes(id);
    ASSERT_TRUE(before);
    // Offsets are relative to the current position. From (200, 300) this call leads to (200, 270),
    // and the next one, with 45 and 30, to (245, 300), so y ends where it began.
    EXPECT_EQ(command(app, "move_window_by", {{"dx", 0}, {"dy", -30}}), kNull);
    EXPECT_TRUE(pump_until([&] { return wx::attributes(id)->y == before->y - 30; }))
        << "y stayed " << wx::attributes(id)->y << ", was " << before->y;
    EXPECT_EQ(wx::attributes(id)->x, before->x);
    EXPECT_EQ(command(app, "move_window_by", {{"dx", 45}, {"dy", 30}}), kNull);
    EXPECT_TRUE(pump_until([&] {
      auto a = wx::attributes(id);
      return a->x == before->x + 45 && a->y == before->y;
    }));

    EXPECT_EQ(command(app, "set_window_always_on_top", {{"enabled", true}}), kNull);
    EXPECT_TRUE(pump_until([&] { return wx::has_state(id, "_NET_WM_STATE_ABOVE"); }));
    // The getter is asked only after the window manager shows the state, so it is not compared
    // with a change still under way. The extra parentheses keep the macro from splitting its
    // argument at the commas inside the braces.
    EXPECT_EQ(command(app, "get_window_is_always_on_top"), (json{{"ok", true}, {"value", true}}));
    EXPECT_EQ(command(app, "set_window_always_on_top", {{"enabled", false}}), kNull);
    EXPECT_TRUE(pump_until([&] { return !wx::has_state(id, "_NET_WM_STATE_ABOVE"); }));
    EXPECT_EQ(command(app, "get_window_is_always_on_top"), (json{{"ok", true}, {"value", false}}));

    EXPECT_EQ(command(app, "set_window_skip_taskbar", {{"enabled", true}}), kNull);
    EXPECT_TRUE(pump_until([&] { return wx::has_state(id, "_NET_WM_STATE_SKIP_TASKBAR"); }));
    // The choice is also recorded in the shared state, apart from the window manager's own
    // property.
    EXPECT_TRUE(desktop.privacy->preferred_skip_taskbar);
    EXPECT_EQ(command(app, "set_window_skip_taskbar", {{"enabled", false}}), kNull);
    EXPECT_TRUE(pump_until([&] { return !wx::has_state(id, "_NET_WM_STATE_SKIP_TASKBAR"); }));

    // The tray icon can be hidden and shown again.
    EXPECT_EQ(command(app, "set_tray_visible", {{"visible", false}}), kNull);
    // These two calls are judged by their replies alone; the tray host is not looked at here.
    EXPECT_EQ(command(app, "set_tray_visible", {{"visible", true}}), kNull);
  });
  EXPECT_EQ(code, 0);
}

// A second window with the same rectangle lies under the main one and counts button presses. The
// pointer rests on the shared centre while click-through is off, on and off again, and each time
// the test checks which window the server picks and whether the click arrives below.
TEST(WindowDesktop, ProtectionIsReportedUnsupportedAndClickThroughLetsClicksPass) {
  wx::require_desktop_session();
  RealDesktop desktop;
  int code = desktop.run([&](desktop::App& app, desktop::Window& window, wx::XWindow id) {
    // X11 cannot keep a window out of capture: said so, never pretended.
    const json unsupported = {{"desired", false},
                              {"effective", false},
                              {"supported", false},
                              {"reason", "unsupported_windows_version"}};
    // The command succeeds even though nothing gets protected: the reply carries the status, and
    // desired stays false after a request for true.
    EXPECT_EQ(command(app, "set_window_content_protected", {{"enabled", true}}),
              (json{{"ok", true}, {"value", unsupported}}));
    EXPECT_EQ(command(app, "get_window_content_protection_status"),
              (json{{"ok", true}, {"value", unsupported}}));

    // A window of our own below the main window, that reports button presses.
    auto frame = wx::attributes(id);
    ASSERT_TRUE(frame);
    Display* d = wx::dpy();
    XSetWindowAttributes attrs{};
    // Override-redirect keeps the window manager from framing, moving or restacking this window,
    // so it stays exactly where it is put.
    attrs.override_redirect = 1;
    attrs.event_mask = ButtonPressMask;
    attrs.background_pixel = BlackPixel(d, DefaultScreen(d));
    wx::XWindow below = XCreateWindow(d, wx::root(), frame->x, frame->y, frame->width,
                                      frame->height, 0, CopyFromParent, InputOutput, nullptr,
                                      CWOverrideRedirect | CWEventMask | CWBackPixel, &attrs);
    XMapWindow(d, below);
    // A new window starts on top of its siblings and would cover the main window, so it has to be
    // lowered.
    XLowerWindow(d, below);
    XSync(d, 0);
    ASSERT_TRUE(pump_until([&] { return wx::attributes(below)->viewable; }));

    // Empties this connection's event queue and counts the presses on the lower window, so each
    // call reports only what came since the previous one. XSync with 0 keeps the queued events.
    auto presses_below = [&] {
      int n = 0;
      XSync(d, 0);
      while (XPending(d) > 0) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == ButtonPress && e.xbutton.window == below) ++n;
      }
      return n;
    };
    const int px = frame->x + frame->width / 2, py = frame->y + frame->height / 2;
    // The top-level that the X server routes the pointer to (it follows
    // input shapes); the pointer is nudged so the server traces it again.
    int nudge = 0;
    auto top_level_under_pointer = [&] {
      // The x coordinate alternates between px and px + 1, so every poll causes a real pointer
      // motion.
      wx::xdotool({"mousemove", std::to_string(px + (nudge++ % 2)), std::to_string(py)});
      wx::XWindow root_return = 0, child = 0;
      int rx = 0, ry = 0, wx_ = 0, wy = 0;
      unsigned mask = 0;
      // The child returned is the direct child of the root under the pointer, which is the window
      // manager's frame and not the client window inside it.
      XQueryPointer(d, wx::root(), &root_return, &child, &rx, &ry, &wx_, &wy, &mask);
      return child;
    };
    // Climbs from the client window to the ancestor directly below the root, the only one
    // XQueryPointer can report. With id inside a frame inside the root, the loop stops at the
    // frame; a parent of 0 also ends it.
    wx::XWindow main_top = id;
    while (wx::parent_of(main_top) != wx::root() && wx::parent_of(main_top) != 0) {
      main_top = wx::parent_of(main_top);
    }
    // Clicks wherever the pointer is, so top_level_under_pointer() must have placed it first.
    auto click = [&] {
      wx::xdotool({"click", "1"});
      XSync(d, 0);
    };

    // Without click-through the main window takes the click.
    ASSERT_TRUE(pump_until([&] { return top_level_under_pointer() == main_top; }));
    click();
    EXPECT_EQ(presses_below(), 0);

    EXPECT_EQ(command(app, "set_window_ignore_cursor_events", {{"enabled", true}}), kNull);
    EXPECT_TRUE(desktop.privacy->click_through);
    EXPECT_TRUE(pump_until([&] { return top_level_under_pointer() == below; }))
        << "the pointer still goes to the main window";
    click();
    int passed = 0;
    // The count is summed over the polls because every call of presses_below() removes the events
    // it has seen.
    EXPECT_TRUE(pump_until([&] {
      passed += presses_below();
      return passed > 0;
    })) << "a click on the click-through window did not reach the window below";

    EXPECT_EQ(command(app, "set_window_ignore_cursor_events", {{"enabled", false}}), kNull);
    EXPECT_FALSE(desktop.privacy->click_through);
    EXPECT_TRUE(pump_until([&] { return top_level_under_pointer() == main_top; }))
        << "the main window did not take the pointer back";
    click();
    EXPECT_EQ(presses_below(), 0) << "the window let a click through after switching back";
    (void)window;

    // The connection behind dpy() stays open for the whole process, so the window would otherwise
    // remain on screen during later tests.
    XDestroyWindow(d, below);
    XSync(d, 0);
  });
  EXPECT_EQ(code, 0);
}

TEST(WindowDesktop, HotKeySendsTheFocusedWindowToTheTrayAndBringsItBack) {
  wx::require_desktop_session();
  RealDesktop desktop;
  // The debounce reads this clock: the test moves it instead of waiting.
  auto now = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
  // The lambda holds its own reference to the time point, so changing *now in the test changes
  // what the program reads. Time stands still unless the test moves it.
  desktop.shortcut->clock = [now] { return *now; };
  int code = desktop.run([&](desktop::App& app, desktop::Window& window, wx::XWindow id) {
    EXPECT_EQ(command(app, "is_main_window_shortcut_ready"), (json{{"ok", true}, {"value", false}}));
    EXPECT_EQ(command(app, "configure_main_window_shortcut", {{"shortcut", "Control+Alt+W"}}), kNull);
    EXPECT_EQ(command(app, "is_main_window_shortcut_ready"), (json{{"ok", true}, {"value", true}}));

    ASSERT_TRUE(window.set_focus());
    // Waits for both the window manager's view and the toolkit's own, which can change at
    // different moments; the hot key's effect depends on the window being in front.
    ASSERT_TRUE(pump_until([&] { return wx::active_window() == id && *window.is_focused(); }))
        << "the window did not become active";

    // Focused and in front: the hot key sends it to the tray.
    wx::xdotool({"key", "ctrl+alt+w"});
    EXPECT_TRUE(pump_until([&] {
      return wx::has_state(id, "_NET_WM_STATE_HIDDEN") &&
             wx::has_state(id, "_NET_WM_STATE_SKIP_TASKBAR");
    })) << "state: " << ::testing::PrintToString(wx::net_wm_state(id));
    EXPECT_TRUE(desktop.privacy->hidden_in_tray);
    EXPECT_TRUE(*window.is_visible());  // minimised, not hidden

    // Again, later than the debounce: back in front, focused, with its button.
    *now += 1s;
    // Without the step of the clock this press would read the same time as the first one.
    wx::xdotool({"key", "ctrl+alt+w"});
    EXPECT_TRUE(pump_until([&] {
      return !wx::has_state(id, "_NET_WM_STATE_HIDDEN") &&
             !wx::has_state(id, "_NET_WM_STATE_SKIP_TASKBAR") && wx::active_window() == id;
    })) << "state: " << ::testing::PrintToString(wx::net_wm_state(id));
    EXPECT_FALSE(desktop.privacy->hidden_in_tray);

    // Null removes the grab: another program can take the combination now.
    EXPECT_TRUE(wx::grab_fails(XK_w, ControlMask | Mod1Mask));
    EXPECT_EQ(command(app, "configure_main_window_shortcut", {{"shortcut", nullptr}}), kNull);
    // The probe comes from the test's own X connection, which counts as another client, and it
    // releases what it grabs, so it leaves the combination free.
    EXPECT_FALSE(wx::grab_fails(XK_w, ControlMask | Mod1Mask));
  });
  EXPECT_EQ(code, 0);
}

// Registers directly with the hot-key service and records the events, then sets that registration
// and a foreign grab against the main-window command.
TEST(WindowDesktop, HotKeysReportPressAndReleaseInEveryLockStateAndSeeOtherOwners) {
  wx::require_desktop_session();
  RealDesktop desktop;
  int code = desktop.run([&](desktop::App& app, desktop::Window&, wx::XWindow) {
    std::vector<desktop::HotKeyState> seen;
    auto e = desktop::parse_accelerator("Control+Alt+E").value();
    ASSERT_TRUE(app.hotkeys().register_hotkey(
        e, [&](const desktop::Accelerator&, desktop::HotKeyState s) { seen.push_back(s); }));
    const std::vector<desktop::HotKeyState> one_press = {desktop::HotKeyState::pressed,
                                                         desktop::HotKeyState::released};
    wx::xdotool({"key", "ctrl+alt+e"});
    // Waiting for two events and then comparing the whole list also catches a wrong order or a
    // repeated press.
    EXPECT_TRUE(pump_until([&] { return seen.size() >= 2; }));
    EXPECT_EQ(seen, one_press);

    // With Num Lock, with Caps Lock, and with both on.
    for (const std::vector<std::string>& locks :
         {std::vector<std::string>{"Num_Lock"}, std::vector<std::string>{"Caps_Lock"},
          std::vector<std::string>{"Num_Lock", "Caps_Lock"}}) {
      SCOPED_TRACE(locks.front() + (locks.size() > 1 ? "+" + locks.back() : ""));
      // Lock keys are part of the modifier state X matches grabs against, so a grab for Control
      // and Alt alone would not fire while one is on.
      for (const auto& l : locks) wx::xdotool({"key", l});
      seen.clear();
      wx::xdotool({"key", "ctrl+alt+e"});
      EXPECT_TRUE(pump_until([&] { return seen.size() >= 2; }));
      EXPECT_EQ(seen, one_press);
      // A second press switches each lock off again; otherwise Num Lock would still be on in the
      // round meant for Caps Lock alone.
      for (const auto& l : locks) wx::xdotool({"key", l});
    }

    // Modifiers let go before the key: the release is still reported.
    seen.clear();
    wx::xdotool({"keydown", "ctrl+alt+e"});
    wx::xdotool({"keyup", "ctrl"});
    wx::xdotool({"keyup", "alt"});
    wx::xdotool({"keyup", "e"});
    EXPECT_TRUE(pump_until([&] { return seen.size() >= 2; }));
    EXPECT_EQ(seen, one_press);

    // The page's registrations and the main-window hot key share the service.
    EXPECT_EQ(command(app, "configure_main_window_shortcut", {{"shortcut", "Control+Alt+E"}}),
              (json{{"ok", false}, {"error", "Shortcut is already registered"}}));
    // Succeeds only if the refused command above left the first registration in place.
    ASSERT_TRUE(app.hotkeys().unregister(e));
    EXPECT_FALSE(app.hotkeys().is_registered(e));

    // A combination another program holds is refused.
    Display* d = wx::dpy();
    KeyCode q = XKeysymToKeycode(d, XK_q);
    // The test's own connection plays the other program. The sync makes the server process this
    // grab before the application tries its own.
    XGrabKey(d, q, ControlMask | Mod1Mask, wx::root(), 0, GrabModeAsync, GrabModeAsync);
    XSync(d, 0);
    auto taken = command(app, "configure_main_window_shortcut", {{"shortcut", "Control+Alt+Q"}});
    EXPECT_EQ(taken, (json{{"ok", false},
                           {"error", "the hot key Control+Alt+KeyQ is already registered by "
                                     "another program"}}));
    // A refused combination must not be remembered as the current one.
    EXPECT_FALSE(desktop.shortcut->registered_shortcut.has_value());
    XUngrabKey(d, q, ControlMask | Mod1Mask, wx::root());
    XSync(d, 0);
    // The same request works once the grab is gone, so the refusal left nothing behind that blocks
    // a retry.
    EXPECT_EQ(command(app, "configure_main_window_shortcut", {{"shortcut", "Control+Alt+Q"}}), kNull);
  });
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace brindlow
