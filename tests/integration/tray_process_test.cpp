// The program itself (the real build) under an X server with a window
// manager and a tray host: closing its window leaves it running in the tray,
// the tray icon and its menu bring the window back, and "退出" ends it with
// exit code 0.
#include <gtest/gtest.h>

#include <string>

#include "support/process.h"
#include "window_x11_support.h"

namespace brindlow {
namespace {

using namespace std::chrono_literals;
namespace wx = window_x11;

// The program with a private runtime folder (its single-instance guard) and
// private website data, so it neither meets nor disturbs another instance.
struct Program {
  std::string dir = testing::temp_dir();
  testing::Child child{BRINDLOW_EXECUTABLE,
                       {},
                       {{"XDG_RUNTIME_DIR", dir},
                        {"XDG_DATA_HOME", dir + "/data"},
                        {"XDG_CACHE_HOME", dir + "/cache"},
                        {"XDG_CONFIG_HOME", dir + "/config"}}};

  bool running() { return !child.wait(0ms).has_value(); }
  std::string output() { return "stdout:\n" + child.out() + "\nstderr:\n" + child.err(); }
};

bool in_tray(wx::XWindow w) {
  return wx::has_state(w, "_NET_WM_STATE_HIDDEN") && wx::has_state(w, "_NET_WM_STATE_SKIP_TASKBAR");
}

bool in_front(wx::XWindow w) {
  return !wx::has_state(w, "_NET_WM_STATE_HIDDEN") &&
         !wx::has_state(w, "_NET_WM_STATE_SKIP_TASKBAR") && wx::active_window() == w;
}

// Clicks a point of a window of the tray or its menu (window coordinates).
void click(wx::XWindow w, int x, int y, int button) {
  wx::xdotool({"mousemove", "--window", std::to_string(w), std::to_string(x), std::to_string(y),
               "click", std::to_string(button)});
}

// Opens the icon's menu with a right click and picks the item at the given
// index (of two, top to bottom).
void pick_from_menu(long pid, wx::XWindow icon, int index) {
  auto a = wx::attributes(icon);
  ASSERT_TRUE(a);
  click(icon, a->width / 2, a->height / 2, 3);
  std::optional<wx::XWindow> menu;
  ASSERT_TRUE(testing::wait_until([&] { return (menu = wx::popup_menu_of(pid)).has_value(); }, 10s))
      << "the right click opened no menu";
  auto m = wx::attributes(*menu);
  ASSERT_TRUE(m);
  click(*menu, m->width / 2, m->height * (2 * index + 1) / 4, 1);
}

TEST(TrayProcess, CloseGoesToTheTrayTheIconAndMenuRestoreAndQuitEndsWithZero) {
  wx::require_desktop_session();
  Program program;
  const long pid = program.child.pid();

  std::optional<wx::XWindow> main;
  ASSERT_TRUE(testing::wait_until([&] {
    main = wx::managed_window(pid, "Brindlow");
    return main && wx::attributes(*main)->viewable && wx::active_window() == *main;
  }, 30s)) << "window main did not appear\n" << program.output();
  std::optional<wx::XWindow> icon;
  ASSERT_TRUE(testing::wait_until([&] { return (icon = wx::tray_icon(pid)).has_value(); }, 30s))
      << "the tray icon did not embed in the tray host";

  // Closing keeps the process and sends the window to the tray.
  wx::request_close(*main);
  EXPECT_TRUE(testing::wait_until([&] { return in_tray(*main); }))
      << ::testing::PrintToString(wx::net_wm_state(*main));
  EXPECT_TRUE(program.running());
  EXPECT_TRUE(wx::attributes(*main).has_value()) << "the window was destroyed";

  // A left click on the icon brings it back to the front.
  auto a = wx::attributes(*icon);
  ASSERT_TRUE(a);
  click(*icon, a->width / 2, a->height / 2, 1);
  EXPECT_TRUE(testing::wait_until([&] { return in_front(*main); }))
      << ::testing::PrintToString(wx::net_wm_state(*main));

  // Closed again, "打开" brings it back.
  wx::request_close(*main);
  ASSERT_TRUE(testing::wait_until([&] { return in_tray(*main); }));
  pick_from_menu(pid, *icon, 0);
  EXPECT_TRUE(testing::wait_until([&] { return in_front(*main); }))
      << ::testing::PrintToString(wx::net_wm_state(*main));
  EXPECT_TRUE(program.running());

  // "退出" from the tray, with the window in the tray: exit code 0.
  wx::request_close(*main);
  ASSERT_TRUE(testing::wait_until([&] { return in_tray(*main); }));
  pick_from_menu(pid, *icon, 1);
  auto code = program.child.wait(20s);
  ASSERT_TRUE(code.has_value()) << "the program did not end after 退出\n" << program.output();
  EXPECT_EQ(*code, 0) << program.output();
}

}  // namespace
}  // namespace brindlow
