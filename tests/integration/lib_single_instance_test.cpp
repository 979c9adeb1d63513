// The program itself started twice under an X server with a window manager:
// the second start hands its working directory and arguments to the first and
// exits with 0 without opening a display, and the first prints the notice and
// brings its window back to the front.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lib/run.h"
#include "support/process.h"
#include "window_x11_support.h"

namespace brindlow {
namespace {

using namespace std::chrono_literals;
namespace wx = window_x11;

TEST(SingleInstance, SecondStartHandsOverAndTheFirstComesBackToTheFront) {
  wx::require_desktop_session();
  std::string dir = testing::temp_dir();
  std::map<std::string, std::string> env = {{"XDG_RUNTIME_DIR", dir},
                                            {"XDG_DATA_HOME", dir + "/data"},
                                            {"XDG_CACHE_HOME", dir + "/cache"},
                                            {"XDG_CONFIG_HOME", dir + "/config"}};
  testing::Child first(BRINDLOW_EXECUTABLE, {}, env);
  std::optional<wx::XWindow> main;
  ASSERT_TRUE(testing::wait_until([&] {
    main = wx::managed_window(first.pid(), "Brindlow");
    return main && wx::attributes(*main)->viewable;
  }, 30s)) << first.err();

  // Minimise it, as a user would before switching to the meeting.
  wx::xdotool({"windowminimize", std::to_string(*main)});
  ASSERT_TRUE(testing::wait_until([&] { return wx::has_state(*main, "_NET_WM_STATE_HIDDEN"); }, 10s));

  // The second start has no display at all: it must hand over before it
  // would open one.
  std::string work = std::filesystem::canonical(testing::temp_dir()).string();
  auto second_env = env;
  second_env["DISPLAY"] = "";
  std::vector<std::string> args = {"--from", "a|b|c", "quote \" and \\ backslash", ""};
  testing::Child second(BRINDLOW_EXECUTABLE, args, second_env, work);
  auto code = second.wait(20s);
  ASSERT_TRUE(code.has_value()) << "the second start did not end";
  EXPECT_EQ(*code, 0) << second.err();

  std::vector<std::string> expected = {BRINDLOW_EXECUTABLE};
  expected.insert(expected.end(), args.begin(), args.end());
  std::string notice = lib::second_instance_notice(expected, work);
  EXPECT_TRUE(testing::wait_until([&] { return first.out().find(notice) != std::string::npos; }, 10s))
      << "the first instance printed:\n" << first.out();
  EXPECT_TRUE(testing::wait_until([&] {
    return !wx::has_state(*main, "_NET_WM_STATE_HIDDEN") && wx::active_window() == *main;
  }, 10s)) << ::testing::PrintToString(wx::net_wm_state(*main));
  EXPECT_FALSE(first.wait(0ms).has_value()) << "the first instance ended";
}

}  // namespace
}  // namespace brindlow
