// The real start-up routine as a process: exit codes and the single-instance
// hand-over (on the fake desktop backend, so no display is needed).
#include <gtest/gtest.h>

#include <filesystem>

#include "lib/run.h"
#include "support/process.h"

namespace brindlow {
namespace {

using testing::Child;

// Starts the probe with a tray failure requested through its environment and checks both the exit
// code and the error output.
TEST(Process, FailingSetupHookExitsWith101AndTheSetupText) {
  auto runtime = testing::temp_dir();
  // A runtime directory of its own keeps this process apart from other running instances; the next
  // test shares one on purpose.
  Child app(BRINDLOW_STARTUP_PROBE, {},
            {{"XDG_RUNTIME_DIR", runtime}, {"BRINDLOW_PROBE_TRAY_FAILURE", "no tray host"}});
  auto code = app.wait(std::chrono::seconds(20));
  ASSERT_TRUE(code.has_value()) << "the process did not end";
  EXPECT_EQ(*code, 101);
  // Only the fixed beginning is required, so the text after the colon may vary.
  EXPECT_NE(app.err().find("Failed to setup app: error encountered during setup hook: "),
            std::string::npos)
      << app.err();
}

// Three processes share one runtime directory. The first stays up, the later ones must exit with
// 0, and their arguments must appear in the first one's output.
TEST(Process, SecondStartHandsItsArgumentsToTheFirstAndExitsWithZero) {
  auto runtime = testing::temp_dir();
  // Made canonical because the notice contains the working directory, and a path through a link
  // would differ from the resolved one.
  auto work = std::filesystem::canonical(testing::temp_dir()).string();
  auto ready = runtime + "/ready";
  Child first(BRINDLOW_STARTUP_PROBE, {},
              {{"XDG_RUNTIME_DIR", runtime}, {"BRINDLOW_PROBE_READY_FILE", ready}});
  // Without this wait the second process could start early enough to become the first instance
  // itself.
  ASSERT_TRUE(testing::wait_until([&] { return std::filesystem::exists(ready); },
                                  std::chrono::seconds(20)))
      << first.err();

  // Separators, quotes, backslashes, an empty argument and non-ASCII text would each show a
  // hand-over that splits or escapes wrongly.
  std::vector<std::string> args = {"a|b", "say \"hi\"", "back\\slash", "", "中文 text"};
  Child second(BRINDLOW_STARTUP_PROBE, args, {{"XDG_RUNTIME_DIR", runtime}}, work);
  auto code = second.wait(std::chrono::seconds(20));
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0) << second.err();

  std::vector<std::string> expected_args = {BRINDLOW_STARTUP_PROBE};
  expected_args.insert(expected_args.end(), args.begin(), args.end());
  std::string notice = lib::second_instance_notice(expected_args, work);
  // Polled, because the first process may print after the second has already ended.
  EXPECT_TRUE(testing::wait_until(
      [&] { return first.out().find(notice) != std::string::npos; }, std::chrono::seconds(10)))
      << "first instance printed: " << first.out();
  // The first instance keeps running.
  EXPECT_FALSE(first.wait(std::chrono::milliseconds(0)).has_value());

  // An empty argument list prints a one-element list.
  Child third(BRINDLOW_STARTUP_PROBE, {}, {{"XDG_RUNTIME_DIR", runtime}}, work);
  ASSERT_EQ(third.wait(std::chrono::seconds(20)).value_or(-1), 0);
  std::string single = lib::second_instance_notice({BRINDLOW_STARTUP_PROBE}, work);
  EXPECT_TRUE(testing::wait_until(
      [&] { return first.out().find(single) != std::string::npos; }, std::chrono::seconds(10)));
}

}  // namespace
}  // namespace brindlow
