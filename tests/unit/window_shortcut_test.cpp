// The main-window hot key: the press debounce with a fake clock, configuring
// and readiness over the fake hot-key service (shared with the page's global
// shortcuts), and the toggle between the tray and the front.
#include <gtest/gtest.h>

#include <chrono>

#include "window_harness.h"
#include "window_shortcut/window_shortcut.h"

namespace brindlow {
namespace {

using desktop::HotKeyState;
using std::chrono::milliseconds;
using testing::WindowHarness;
using window_shortcut::configure_main_window_shortcut;
using window_shortcut::is_main_window_shortcut_ready;

// The returned function keeps a pointer to this object, so the FakeClock must stay in place and
// outlive each state that holds it. Time moves only through at().
struct FakeClock {
  std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
  window_shortcut::Clock clock() {
    return [this] { return now; };
  }
  // Sets an absolute offset from a fixed one-hour base and does not add to the current time:
  // at(80) then at(100) are 20 ms apart. A smaller value moves the clock back, which the last
  // debounce case needs.
  void at(long ms) { now = std::chrono::steady_clock::time_point{std::chrono::hours(1)} + milliseconds(ms); }
};

// The time is counted from the start of the case, not from the previous step.
struct Step {
  long at_ms;
  HotKeyState event;
};
constexpr HotKeyState P = HotKeyState::pressed;
constexpr HotKeyState R = HotKeyState::released;

struct DebounceCase {
  std::string name;
  std::vector<Step> steps;
  std::vector<bool> toggles;  // per step
};

TEST(WindowShortcutDebounce, PressAndReleaseSequences) {
  // Two rules meet here. A press while the key is still held is a repeat, however late (500 ms in
  // the second case). A press after a release counts from 300 ms on, so 299 is refused and 300
  // accepted. In the ignored-press case, 100 is too early but still marks the key held, so 400 is
  // a repeat; after the release, 420 counts because that repeat did not restart the wait. With the
  // clock going back, 900 after 1000 is zero elapsed time, and 1500 is 500 ms after the accepted
  // press.
  const DebounceCase cases[] = {
      {"one press and release", {{0, P}, {80, R}}, {true, false}},
      {"a held key repeats presses: one toggle", {{0, P}, {30, P}, {60, P}, {500, P}, {900, R}},
       {true, false, false, false, false}},
      {"released and pressed again after the debounce toggles again",
       {{0, P}, {50, R}, {400, P}, {450, R}}, {true, false, true, false}},
      {"two presses 200 ms apart toggle once", {{0, P}, {50, R}, {200, P}, {250, R}},
       {true, false, false, false}},
      {"299 ms is still within the debounce", {{0, P}, {10, R}, {299, P}}, {true, false, false}},
      {"300 ms apart toggle twice", {{0, P}, {10, R}, {300, P}}, {true, false, true}},
      {"an ignored press stays held until its release",
       {{0, P}, {10, R}, {100, P}, {400, P}, {410, R}, {420, P}},
       {true, false, false, false, false, true}},
      {"a stray release first changes nothing", {{0, R}, {10, P}}, {false, true}},
      {"a clock that goes back counts as no time", {{1000, P}, {1010, R}, {900, P}, {1400, R},
                                                    {1500, P}},
       {true, false, false, false, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClock clock;
    // Fresh for each case, because the held flag and the last press time would otherwise carry
    // over.
    window_shortcut::ShortcutDebounceState debounce;
    debounce.clock = clock.clock();
    // Must hold before the loop below, which indexes toggles by step number.
    ASSERT_EQ(c.steps.size(), c.toggles.size());
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      clock.at(c.steps[i].at_ms);
      EXPECT_EQ(window_shortcut::accept_event(debounce, c.steps[i].event), c.toggles[i])
          << "step " << i;
    }
  }
}

TEST(WindowShortcutDebounce, ABrokenLockMakesTheHotKeyInert) {
  window_shortcut::ShortcutDebounceState debounce;
  // A first press on a healthy state is accepted, as the table above shows, so the refusal below
  // comes from this flag.
  debounce.poisoned = true;
  EXPECT_FALSE(window_shortcut::accept_event(debounce, P));
}

// For texts that parse. Tests of bad text call parse_accelerator themselves and compare its error.
desktop::Accelerator accel(const std::string& text) { return desktop::parse_accelerator(text).value(); }

// The blocks build on each other: each starts from the combination the one before left registered,
// so their order matters.
TEST(WindowShortcutConfigure, SameNewHeldAndNullCombinations) {
  WindowHarness h;
  h.run([&](desktop::App& app, desktop::fake::FakeWindow&) {
    auto& hotkeys = h.backend().fake_hotkeys();
    auto& state = *h.shortcut;
    EXPECT_FALSE(is_main_window_shortcut_ready(app, state));
    // Null with nothing registered.
    EXPECT_TRUE(configure_main_window_shortcut(app, state, std::nullopt));
    EXPECT_TRUE(hotkeys.registered().empty());

    ASSERT_TRUE(configure_main_window_shortcut(app, state, "Control+Alt+W"));
    // The service lists the canonical spelling, in which W has become KeyW. Comparing the whole
    // list also shows that nothing else is registered.
    EXPECT_EQ(hotkeys.registered(), (std::vector<std::string>{"Control+Alt+KeyW"}));
    EXPECT_TRUE(is_main_window_shortcut_ready(app, state));

    // The same combination in another spelling: no call into the service (it
    // would refuse: another program now claims it).
    hotkeys.held_elsewhere.insert("Control+Alt+KeyW");
    EXPECT_TRUE(configure_main_window_shortcut(app, state, "ctrl+alt+KeyW"));
    hotkeys.held_elsewhere.clear();

    // A combination another program holds: the service's error, nothing changed.
    hotkeys.held_elsewhere.insert("Control+Alt+KeyQ");
    auto held = configure_main_window_shortcut(app, state, "Control+Alt+Q");
    ASSERT_FALSE(held);
    EXPECT_EQ(held.error(), "the hot key Control+Alt+KeyQ is already registered by another program");
    // The stored combination and the service must both keep the old key after a refusal, or a
    // failed change would leave the user with no hot key at all.
    EXPECT_EQ(state.registered_shortcut, accel("Control+Alt+W"));
    EXPECT_EQ(hotkeys.registered(), (std::vector<std::string>{"Control+Alt+KeyW"}));

    // A new combination replaces the old one.
    ASSERT_TRUE(configure_main_window_shortcut(app, state, "Control+Shift+F5"));
    // A single entry proves that the old combination was released as well as the new one added.
    EXPECT_EQ(hotkeys.registered(), (std::vector<std::string>{"Control+Shift+F5"}));
    EXPECT_EQ(state.registered_shortcut, accel("Control+Shift+F5"));

    // A text that does not parse: the parse error, nothing else.
    auto bad = configure_main_window_shortcut(app, state, "Control+Nope");
    ASSERT_FALSE(bad);
    // Compared with the parser's own error, so a change of its wording does not break this test.
    EXPECT_EQ(bad.error(), desktop::parse_accelerator("Control+Nope").error());
    EXPECT_EQ(state.registered_shortcut, accel("Control+Shift+F5"));

    // Null removes it.
    ASSERT_TRUE(configure_main_window_shortcut(app, state, std::nullopt));
    EXPECT_TRUE(hotkeys.registered().empty());
    EXPECT_FALSE(state.registered_shortcut.has_value());
    EXPECT_FALSE(is_main_window_shortcut_ready(app, state));
  });
}

TEST(WindowShortcutConfigure, TheServiceIsSharedWithThePagesShortcuts) {
  WindowHarness h;
  h.run([&](desktop::App& app, desktop::fake::FakeWindow&) {
    auto& state = *h.shortcut;
    EXPECT_EQ(h.host.call("global_shortcut.register",
                          {{"shortcuts", {"Control+Alt+W"}}, {"channel", 7}}),
              R"({"ok":true,"value":null})");
    auto taken = configure_main_window_shortcut(app, state, "Control+Alt+W");
    ASSERT_FALSE(taken);
    // A clash inside this program has its own message, unlike the one for a key held by another
    // program.
    EXPECT_EQ(taken.error(), "Shortcut is already registered");
    EXPECT_FALSE(state.registered_shortcut.has_value());

    // Ours, then the page looks: it sees it registered.
    ASSERT_TRUE(configure_main_window_shortcut(app, state, "Control+Alt+H"));
    EXPECT_EQ(h.host.call("global_shortcut.is_registered", {{"shortcut", "Control+Alt+H"}}),
              R"({"ok":true,"value":true})");
    // The page takes it away (as its registry does before registering a
    // combination): still stored here, but no longer ready.
    EXPECT_EQ(h.host.call("global_shortcut.unregister", {{"shortcuts", {"Control+Alt+H"}}}),
              R"({"ok":true,"value":null})");
    EXPECT_TRUE(state.registered_shortcut.has_value());
    // The stored value is still set, so readiness cannot rest on it alone: it also has to reflect
    // what the service has registered now.
    EXPECT_FALSE(is_main_window_shortcut_ready(app, state));
    // The page's command must give the same answer as the direct call.
    EXPECT_EQ(h.host.call("is_main_window_shortcut_ready", nlohmann::json::object()),
              R"({"ok":true,"value":false})");
  });
}

TEST(WindowShortcutConfigure, ABrokenStateRefusesAndIsNotReady) {
  WindowHarness h;
  h.run([&](desktop::App& app, desktop::fake::FakeWindow&) {
    auto& state = *h.shortcut;
    ASSERT_TRUE(configure_main_window_shortcut(app, state, "Control+Alt+W"));
    // Set after a successful registration, so the answers below are due to the flag and not to a
    // missing hot key.
    state.poisoned = true;
    // Removing the combination is refused too, not just setting one.
    EXPECT_EQ(configure_main_window_shortcut(app, state, std::nullopt).error(),
              "poisoned lock: another task failed inside");
    EXPECT_FALSE(is_main_window_shortcut_ready(app, state));
    // The parse error comes first.
    EXPECT_EQ(configure_main_window_shortcut(app, state, "").error(),
              desktop::parse_accelerator("").error());
  });
}

// ---- the toggle

TEST(WindowShortcutToggle, PressesSendToTheTrayAndBringBack) {
  WindowHarness h;
  FakeClock clock;
  // The hot key's handler reads the time from this shared state, so the fake clock goes in before
  // any press.
  h.shortcut->clock = clock.clock();
  h.run([&](desktop::App& app, desktop::fake::FakeWindow& window) {
    auto& hotkeys = h.backend().fake_hotkeys();
    ASSERT_TRUE(configure_main_window_shortcut(app, *h.shortcut, "Control+Alt+W"));
    const auto w = accel("Control+Alt+W");

    // The user looks at the window and presses the hot key: to the tray.
    clock.at(0);
    ASSERT_TRUE(hotkeys.press(w));
    // In the tray the window is minimised and has no taskbar button; it is not hidden, and the
    // table below expects it to remain visible.
    EXPECT_TRUE(window.state.minimized);
    EXPECT_TRUE(window.state.skip_taskbar);
    EXPECT_TRUE(hidden_in_tray(h));
    // Key repeat while held does nothing.
    clock.at(100);
    hotkeys.press(w);
    EXPECT_TRUE(window.state.minimized);
    hotkeys.release(w);
    // A quick second press is ignored.
    clock.at(200);
    // The key was released, so this is no repeat: it is refused because 200 ms have passed since
    // the accepted press, less than 300.
    hotkeys.press(w);
    hotkeys.release(w);
    EXPECT_TRUE(window.state.minimized);
    // A later press brings it back, focused, with its taskbar button.
    clock.at(900);
    hotkeys.press(w);
    hotkeys.release(w);
    EXPECT_FALSE(window.state.minimized);
    EXPECT_FALSE(window.state.skip_taskbar);
    EXPECT_TRUE(window.state.focused);
    EXPECT_FALSE(hidden_in_tray(h));
    // Coming back to the front applies the window protection again, and this record is its trace.
    EXPECT_TRUE(h.logs.has(log::Level::info, "app_lib::window_privacy",
                           "diagnostics source=window_shortcut"));
  });
}

TEST(WindowShortcutToggle, PressesFromAnotherThreadRunOnTheMainThread) {
  WindowHarness h;
  h.run([&](desktop::App& app, desktop::fake::FakeWindow& window) {
    ASSERT_TRUE(configure_main_window_shortcut(app, *h.shortcut, "Control+Alt+W"));
    const auto w = accel("Control+Alt+W");
    std::thread other([&] { h.backend().fake_hotkeys().press(w); });
    // Joining first means the press call has returned, so the next check cannot pass merely
    // because the thread was slow.
    other.join();
    EXPECT_FALSE(window.state.minimized);  // posted, not run on the other thread
    // The posted toggle runs once the main queue is pumped here.
    EXPECT_TRUE(h.backend().fake_main().pump_until([&] { return window.state.minimized; }));
  });
}

struct ToggleCase {
  std::string name;
  bool visible, minimized, focused;
  // expected afterwards
  bool to_tray;
  bool visible_after, minimized_after, focused_after;
  int applications;  // protection applications with the hot key's tags
};

TEST(WindowShortcutToggle, WindowStatesTable) {
  // Only a window that is visible, not minimised and focused goes to the tray; every other row
  // comes to the front. Minimised outweighs focused. The hidden window counts two protection
  // applications where the other rows brought forward count one, as it is also protected before
  // being shown.
  const ToggleCase cases[] = {
      {"in front and focused: to the tray", true, false, true, true, true, true, false, 0},
      {"visible behind another window: to the front", true, false, false, false, true, false, true,
       1},
      {"minimised: restored", true, true, false, false, true, false, true, 1},
      {"minimised yet focused: restored", true, true, true, false, true, false, true, 1},
      {"not visible: protected, shown, restored", false, false, false, false, true, false, true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new harness per case keeps window state from leaking between rows.
    WindowHarness h;
    h.run([&](desktop::App& app, desktop::fake::FakeWindow& window) {
      window.state.visible = c.visible;
      window.state.minimized = c.minimized;
      window.state.focused = c.focused;
      // Drops what startup logged, so the count below covers the toggle alone.
      h.logs.clear();
      // Called directly, so neither the hot key nor the debounce plays a part. A failed assertion
      // here leaves the lambda, and the loop goes on with the next case.
      ASSERT_TRUE(window_shortcut::toggle_main_window(app));
      EXPECT_EQ(hidden_in_tray(h), c.to_tray);
      EXPECT_EQ(window.state.visible, c.visible_after);
      EXPECT_EQ(window.state.minimized, c.minimized_after);
      EXPECT_EQ(window.state.focused, c.focused_after);
      int applications = 0;
      for (const auto& r : h.logs.records()) {
        // Matches the hot key's own source tag, so protection applied for other reasons is not
        // counted.
        if (r.message.find("diagnostics source=window_shortcut") != std::string::npos) {
          ++applications;
        }
      }
      EXPECT_EQ(applications, c.applications);
    });
  }
}

TEST(WindowShortcutToggle, ProtectionIsInPlaceBeforeAHiddenWindowIsShown) {
  WindowHarness h;
  // Without the setup hook, the protection found at the end has to come from the toggle.
  h.with_setup_hook = false;
  h.run([&](desktop::App& app, desktop::fake::FakeWindow& window) {
    window.state.visible = false;
    // The failing show stops the toggle at that step, so whatever is in place afterwards was done
    // before it.
    window.failures["show"] = "cannot map";
    EXPECT_EQ(window_shortcut::toggle_main_window(app).error(), "cannot map");
    // This affinity value makes Windows leave the window out of screen captures.
    EXPECT_EQ(h.affinity().affinity(window.native_handle()), platform::WDA_EXCLUDEFROMCAPTURE);
  });
}

TEST(WindowShortcutToggle, FailuresEndTheToggleAndAreLoggedFromTheHandler) {
  // Each query the toggle bases its choice on fails in turn.
  for (const char* query : {"is_visible", "is_minimized", "is_focused"}) {
    SCOPED_TRACE(query);
    WindowHarness h;
    h.run([&](desktop::App& app, desktop::fake::FakeWindow& window) {
      ASSERT_TRUE(configure_main_window_shortcut(app, *h.shortcut, "Control+Alt+W"));
      window.failures[query] = "window gone";
      EXPECT_EQ(window_shortcut::toggle_main_window(app).error(), "window gone");
      // The direct call above bypassed the debounce, so this is the first press and is accepted.
      // The handler has no caller to return the error to, so it logs a warning. On the main thread
      // it runs at once, with no pumping needed before the check.
      h.backend().fake_hotkeys().press(accel("Control+Alt+W"));
      EXPECT_TRUE(h.logs.has(log::Level::warn, "app_lib::window_shortcut",
                             "Failed to toggle main window: window gone"));
      // A failed query must not be taken for an answer: the window stays where it was.
      EXPECT_FALSE(window.state.minimized);
    });
  }
}

TEST(WindowShortcutToggle, NoMainWindow) {
  WindowHarness h;
  h.with_setup_hook = false;
  auto context = testing::test_context();
  // A window still exists but under another label, so the error comes from the lookup by label.
  context.windows[0].label = "other";
  h.run([&](desktop::App& app, desktop::fake::FakeWindow&) {
    EXPECT_EQ(window_shortcut::toggle_main_window(app).error(), "Main window not found");
  }, context);
}

}  // namespace
}  // namespace brindlow
