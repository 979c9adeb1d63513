// The tray icon, its menu and close-to-tray, through the program's own setup
// hook on the fake desktop backend.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tray/tray.h"
#include "window_harness.h"

namespace brindlow {
namespace {

using desktop::MouseButton;
using desktop::MouseButtonState;
using testing::WindowHarness;

// The tray's click and menu handlers give these tests no error to inspect, so the failure tests
// look for a warn record under this target instead.
constexpr const char* kTrayTarget = "app_lib::tray";

// The harness runs the body after the setup hook, so the icon is already there when the lambda
// starts; nothing in the test creates it first.
TEST(Tray, SetupCreatesTheIconWithOpenAndQuit) {
  WindowHarness h;
  h.run([&](desktop::App& app, desktop::fake::FakeWindow&) {
    auto& tray = h.backend().fake_tray();
    ASSERT_TRUE(tray.exists());
    EXPECT_TRUE(tray.visible);
    // This must stop the lambda on a mismatch, because the lines below index entries 0 and 1. An
    // ASSERT here returns from the lambda alone; the harness still calls exit(0) afterwards.
    ASSERT_EQ(tray.options.menu.size(), 2u);
    EXPECT_EQ(tray.options.menu[0].id, "open");
    EXPECT_EQ(tray.options.menu[0].text, "打开");
    EXPECT_EQ(tray.options.menu[1].id, "quit");
    EXPECT_EQ(tray.options.menu[1].text, "退出");
    EXPECT_FALSE(tray.options.menu_on_left_click);
    EXPECT_TRUE(tray.options.tooltip.empty());

    // A second creation keeps the first icon and does not ask the backend again.
    tray.create_failure = "would replace the icon";
    // With a creation failure armed, a second request to the backend would come back as an error,
    // so a successful result shows that the existing icon was found first.
    EXPECT_TRUE(tray::create_tray(app));
    EXPECT_EQ(tray.options.menu.size(), 2u);
  });
}

TEST(Tray, ACreationFailureFailsTheStartUp) {
  WindowHarness h;
  // This has to be set before run(), since the setup hook asks for the icon during start-up, ahead
  // of any body.
  h.backend().fake_tray().create_failure = "no notification area";
  try {
    h.run([&](desktop::App&, desktop::fake::FakeWindow&) {});
    // FAIL() records the failure and returns from the test, so it does not pass through the catch
    // block below.
    FAIL() << "the start-up went on";
  } catch (const std::runtime_error& e) {
    // The text is a fixed start-up prefix followed by the backend's own message, unchanged.
    EXPECT_STREQ(e.what(),
                 "Failed to setup app: error encountered during setup hook: no notification area");
  }
  // Protection was never applied: the tray comes first.
  EXPECT_TRUE(h.affinity().writes().empty());
}

TEST(Tray, ClosingTheWindowSendsItToTheTrayAndOpenBringsItBack) {
  WindowHarness h;
  h.run([&](desktop::App&, desktop::fake::FakeWindow& window) {
    // user_close() returns whether the window really closed, so false means the close handler
    // turned the request down.
    EXPECT_FALSE(window.user_close());
    EXPECT_FALSE(window.state.closed);
    EXPECT_TRUE(window.state.minimized);
    EXPECT_TRUE(window.state.skip_taskbar);
    // Going to the tray is a minimize plus a removed taskbar button, not a hide(), so the window
    // still counts as visible.
    EXPECT_TRUE(window.state.visible);
    EXPECT_TRUE(hidden_in_tray(h));
    // The close request through the window itself behaves the same.
    ASSERT_TRUE(window.request_close());
    EXPECT_FALSE(window.state.closed);

    // Clearing here means the diagnostics record matched below must come from the menu entry, not
    // from start-up or the two closes.
    h.logs.clear();
    h.backend().fake_tray().select("open");
    EXPECT_FALSE(window.state.minimized);
    EXPECT_FALSE(window.state.skip_taskbar);
    EXPECT_TRUE(window.state.focused);
    EXPECT_FALSE(hidden_in_tray(h));
    EXPECT_TRUE(h.logs.has(log::Level::info, "app_lib::window_privacy",
                           "diagnostics source=tray_menu"));
    EXPECT_FALSE(h.backend().quit_code().has_value());
  });
}

TEST(Tray, WithTheTaskbarPreferenceOnTheButtonStaysHidden) {
  WindowHarness h;
  // Restoring returns the button to the stored preference instead of switching it on: with true
  // stored, the window comes up while skip_taskbar stays true.
  h.privacy->preferred_skip_taskbar = true;
  h.run([&](desktop::App&, desktop::fake::FakeWindow& window) {
    EXPECT_FALSE(window.user_close());
    h.backend().fake_tray().click(MouseButton::left, MouseButtonState::up);
    EXPECT_FALSE(window.state.minimized);
    EXPECT_TRUE(window.state.skip_taskbar);
  });
}

TEST(Tray, OnlyALeftButtonReleaseOnTheIconRestores) {
  struct Case {
    MouseButton button;
    MouseButtonState state;
    bool restores;
  };
  const Case cases[] = {
      {MouseButton::left, MouseButtonState::up, true},
      {MouseButton::left, MouseButtonState::down, false},
      {MouseButton::right, MouseButtonState::up, false},
      {MouseButton::right, MouseButtonState::down, false},
      {MouseButton::middle, MouseButtonState::up, false},
  };
  for (const auto& c : cases) {
    // Packs the pair into one number, button in the tens and state in the units, so a failing row
    // can be told apart.
    SCOPED_TRACE(static_cast<int>(c.button) * 10 + static_cast<int>(c.state));
    WindowHarness h;
    h.run([&](desktop::App&, desktop::fake::FakeWindow& window) {
      // The window goes to the tray first, so that a click has something to undo.
      EXPECT_FALSE(window.user_close());
      h.logs.clear();
      h.backend().fake_tray().click(c.button, c.state);
      // For left/up minimized becomes false, and its negation equals restores = true; in the other
      // rows the window stays minimized and both sides are false.
      EXPECT_EQ(!window.state.minimized, c.restores);
      EXPECT_EQ(h.logs.has(log::Level::info, "app_lib::window_privacy",
                           "diagnostics source=tray_click"),
                c.restores);
    });
  }
}

TEST(Tray, RestoringAShownWindowOnlyReappliesAndFocuses) {
  WindowHarness h;
  h.run([&](desktop::App&, desktop::fake::FakeWindow& window) {
    window.state.focused = false;
    // Calls made during start-up are recorded too and would spoil the exact comparison below.
    window.calls.clear();
    h.backend().fake_tray().click(MouseButton::left, MouseButtonState::up);
    // The list must match in full: an unminimize or a taskbar change on a window that is already
    // shown would add an entry and fail.
    EXPECT_EQ(window.calls, (std::vector<std::string>{"set_focus"}));
    EXPECT_TRUE(window.state.focused);
  });
}

TEST(Tray, QuitEndsWithCodeZeroEvenFromTheTray) {
  WindowHarness h;
  int code = h.run([&](desktop::App&, desktop::fake::FakeWindow& window) {
    EXPECT_FALSE(window.user_close());
    // An unknown menu id is ignored and does not fall through to quitting.
    h.backend().fake_tray().select("something-else");
    EXPECT_FALSE(h.backend().quit_code().has_value());
    h.backend().fake_tray().select("quit");
    // Checked inside the body because the harness itself calls exit(0) once the body returns, so
    // the final code alone would not prove that the menu entry quit.
    EXPECT_EQ(h.backend().quit_code(), 0);
  });
  EXPECT_EQ(code, 0);
}

TEST(Tray, FailuresAreLoggedAndTheWindowNeverCloses) {
  WindowHarness h;
  h.run([&](desktop::App&, desktop::fake::FakeWindow& window) {
    window.failures["minimize"] = "cannot iconify";
    EXPECT_FALSE(window.user_close());
    // A failed trip to the tray still refuses the close; the window stays open with its taskbar
    // button.
    EXPECT_FALSE(window.state.closed);
    EXPECT_FALSE(window.state.skip_taskbar);  // rolled back to the preference
    EXPECT_TRUE(h.logs.has(log::Level::warn, kTrayTarget,
                           "Failed to send main window to tray: cannot iconify"));
    window.failures.clear();

    window.failures["set_focus"] = "focus refused";
    h.backend().fake_tray().select("open");
    EXPECT_TRUE(h.logs.has(log::Level::warn, kTrayTarget,
                           "Failed to restore main window from tray menu: focus refused"));
    // The same refusal through the other entry point; the two messages differ in naming the menu
    // or the click.
    h.backend().fake_tray().click(MouseButton::left, MouseButtonState::up);
    EXPECT_TRUE(h.logs.has(log::Level::warn, kTrayTarget,
                           "Failed to restore main window from tray click: focus refused"));
  });
}

TEST(Tray, WithoutAMainWindowTheCloseHookIsNotInstalled) {
  WindowHarness h;
  // Without the setup hook neither icon nor close hook exists, so the test can install the hook
  // itself and see its result.
  h.with_setup_hook = false;
  auto context = testing::test_context();
  // The harness looks up the window by the first label in the context, so the body receives this
  // renamed window.
  context.windows[0].label = "other";
  h.run(
      [&](desktop::App& app, desktop::fake::FakeWindow& other) {
        // A missing main window is not an error for the installer: it reports success and leaves
        // the other window's closing alone.
        EXPECT_TRUE(tray::install_close_to_tray_hook(app));
        EXPECT_TRUE(other.user_close());  // an ordinary window closes
        h.logs.clear();
        // The handler is called directly, as no icon was created whose menu could be selected.
        tray::on_tray_menu_event(app, "open");
        EXPECT_TRUE(h.logs.has(log::Level::warn, kTrayTarget,
                               "Failed to restore main window from tray menu: Main window not found"));
      },
      context);
}

}  // namespace
}  // namespace brindlow
