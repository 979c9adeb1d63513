// The window control commands against the fake window and display affinity:
// moving with saturated sums, the taskbar preference, click-through with its
// safeguard and rollback, tray visibility and the sign-in link allow-list.
#include <gtest/gtest.h>

#include <limits>

#include "tray/tray.h"
#include "window_controls/window_controls.h"
#include "window_harness.h"

namespace brindlow {
namespace {

using platform::WDA_EXCLUDEFROMCAPTURE;
using platform::WDA_MONITOR;
using platform::WDA_NONE;
using testing::WindowHarness;

// The two ends of the 32-bit range, where a position sum stops instead of wrapping round.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// A move reads the outer position, adds dx and dy on each axis separately and sets the result, so
// one axis can hit a limit while the other moves normally.
TEST(WindowControlsMove, MovesByPhysicalPixelsWithSaturatedSums) {
  struct Case {
    desktop::Position from;
    std::int32_t dx, dy;
    desktop::Position to;
  };
  // In the fourth row x would be kMax + 20 and is held at kMax, while y stays 5. In the sixth row
  // opposite ends add up to -1 on both axes, which fits and so must not be clamped.
  const Case cases[] = {
      {{100, 100}, 0, -30, {100, 70}},
      {{100, 100}, 30, 0, {130, 100}},
      {{-50, -20}, -30, 30, {-80, 10}},
      {{kMax - 10, 5}, 30, 0, {kMax, 5}},
      {{kMin + 10, kMin}, -30, -1, {kMin, kMin}},
      {{kMax, kMin}, kMin, kMax, {-1, -1}},
      {{0, 0}, kMax, kMin, {kMax, kMin}},
  };
  WindowHarness h;
  h.run([&](desktop::App&, desktop::fake::FakeWindow& window) {
    for (const auto& c : cases) {
      // The start is written straight into the fake's state, so no row depends on where the
      // previous one left the window.
      window.state.position = c.from;
      ASSERT_TRUE(window_controls::move_window_by(window, c.dx, c.dy));
      EXPECT_EQ(window.state.position, c.to) << c.from.x << "," << c.from.y << " by " << c.dx
                                             << "," << c.dy;
    }
  });
}

TEST(WindowControlsMove, ReportsTheWindowsErrorsAndDoesNotTouchProtection) {
  WindowHarness h;
  h.run([&](desktop::App&, desktop::fake::FakeWindow& window) {
    // Counted after start-up, which may have written the affinity already; the moves below must
    // add nothing to it.
    auto writes = h.affinity().writes().size();
    window.failures["outer_position"] = "no frame yet";
    EXPECT_EQ(window_controls::move_window_by(window, 1, 1).error(), "no frame yet");
    // The failure to read the position has to go first, or it would be reported before the move
    // reached set_position.
    window.failures.clear();
    window.failures["set_position"] = "move refused";
    EXPECT_EQ(window_controls::move_window_by(window, 1, 1).error(), "move refused");
    window.failures.clear();
    ASSERT_TRUE(window_controls::move_window_by(window, 0, -30));
    EXPECT_EQ(h.affinity().writes().size(), writes);
    // Through the page's call, with the arguments as the page names them.
    window.state.position = {10, 10};
    // Starting from x = 10, a dx of -30 gives -20. A command without a result answers with a null
    // value.
    EXPECT_EQ(h.host.call("move_window_by", {{"dx", -30}, {"dy", 0}}), R"({"ok":true,"value":null})");
    EXPECT_EQ(window.state.position, (desktop::Position{-20, 10}));
  });
}

// The window is asked first and the preference is stored after it agrees, so a refusal leaves the
// stored value as it was and later restores do not use a setting the window never took.
TEST(WindowControlsTaskbar, StoresThePreferenceOnlyAfterTheWindowAcceptedIt) {
  WindowHarness h;
  h.run([&](desktop::App& app, desktop::fake::FakeWindow& window) {
    window.failures["set_skip_taskbar"] = "no window manager";
    EXPECT_EQ(window_controls::set_window_skip_taskbar(app, window, true).error(),
              "no window manager");
    EXPECT_FALSE(h.privacy->preferred_skip_taskbar);
    window.failures.clear();
    // The record expected below must come from the accepted change, not from start-up or the
    // refused attempt.
    h.logs.clear();
    ASSERT_TRUE(window_controls::set_window_skip_taskbar(app, window, true));
    EXPECT_TRUE(h.privacy->preferred_skip_taskbar);
    EXPECT_TRUE(window.state.skip_taskbar);
    EXPECT_TRUE(h.logs.has(log::Level::info, "app_lib::window_privacy",
                           "diagnostics source=skip_taskbar_changed"));
  });
}

// In the tray skip_taskbar is true for two reasons, the preference and the tray itself. Switching
// the preference off writes false to the window at once, even though the window remains in the
// tray state.
TEST(WindowControlsTaskbar, TurningThePreferenceOffInTheTrayBringsTheButtonBack) {
  WindowHarness h;
  h.run([&](desktop::App& app, desktop::fake::FakeWindow& window) {
    ASSERT_TRUE(window_controls::set_window_skip_taskbar(app, window, true));
    ASSERT_TRUE(window_privacy::send_main_window_to_tray(app));
    ASSERT_TRUE(window_controls::set_window_skip_taskbar(app, window, false));
    EXPECT_FALSE(window.state.skip_taskbar);
    EXPECT_TRUE(h.privacy->hidden_in_tray);  // still in the tray
  });
}

TEST(WindowControlsOnTop, ReadsAndWritesTheWindowsFlagOnly) {
  WindowHarness h;
  h.run([&](desktop::App&, desktop::fake::FakeWindow& window) {
    // Taken as a baseline so the final comparison shows that neither setting nor reading the flag
    // reapplied the display affinity.
    auto writes = h.affinity().writes().size();
    ASSERT_TRUE(window_controls::set_window_always_on_top(window, true));
    EXPECT_EQ(window_controls::get_window_is_always_on_top(window).value(), true);
    EXPECT_EQ(h.host.call("get_window_is_always_on_top", nlohmann::json::object()),
              R"({"ok":true,"value":true})");
    // A failed read is returned as an error and not turned into false.
    window.failures["is_always_on_top"] = "gone";
    EXPECT_EQ(window_controls::get_window_is_always_on_top(window).error(), "gone");
    EXPECT_EQ(h.affinity().writes().size(), writes);
  });
}

// The fake window, with a system that drops the capture exclusion while the
// window is click-through (the mode reads 1 and cannot be set), as a test
// describes it.
class ClickThroughWindow final : public desktop::Window {
 public:
  // Both references are borrowed, so the wrapper must not outlive the fake window or the affinity;
  // the table test builds one inside the body for each row.
  ClickThroughWindow(desktop::fake::FakeWindow& inner, platform::fake::FakeDisplayAffinity& affinity)
      : w_(inner), affinity_(affinity) {}

  bool breaks_on_enable = false;   // enabling drops the mode to 1 and makes writes fail
  bool heals_on_disable = false;   // disabling makes writes work again
  bool refuses_disable = false;    // disabling fails

  // The order matters: a refused disable returns before the inner window is touched, so that
  // window stays click-through, and an error from the inner window returns before any protection
  // is broken.
  Status set_ignore_cursor_events(bool enabled) override {
    if (!enabled && refuses_disable) return fail("undo refused");
    if (auto s = w_.set_ignore_cursor_events(enabled); !s) return s;
    if (enabled && breaks_on_enable) {
      // The mode drops and later writes fail, so applying protection again cannot repair it until
      // the write failure is lifted.
      affinity_.set_affinity(w_.native_handle(), platform::WDA_MONITOR);
      affinity_.set_write_failure("SetWindowDisplayAffinity failed: access denied (5)");
    }
    // This lifts the write failure but leaves the mode at WDA_MONITOR; protection returns only
    // when the code under test applies it again.
    if (!enabled && heals_on_disable) affinity_.set_write_failure(std::nullopt);
    return ok();
  }

  // From here on the calls go to the inner window unchanged, so the tests can read results from
  // the fake's state whichever of the two objects was used.
  const std::string& label() const override { return w_.label(); }
  Result<bool> is_visible() const override { return w_.is_visible(); }
  Result<bool> is_minimized() const override { return w_.is_minimized(); }
  Result<bool> is_maximized() const override { return w_.is_maximized(); }
  Result<bool> is_focused() const override { return w_.is_focused(); }
  Result<bool> is_always_on_top() const override { return w_.is_always_on_top(); }
  Result<desktop::Position> outer_position() const override { return w_.outer_position(); }
  Result<desktop::Size> outer_size() const override { return w_.outer_size(); }
  Result<desktop::Size> inner_size() const override { return w_.inner_size(); }
  Result<double> scale_factor() const override { return w_.scale_factor(); }
  Status show() override { return w_.show(); }
  Status hide() override { return w_.hide(); }
  Status minimize() override { return w_.minimize(); }
  Status unminimize() override { return w_.unminimize(); }
  Status toggle_maximize() override { return w_.toggle_maximize(); }
  Status set_focus() override { return w_.set_focus(); }
  Status set_position(desktop::Position p) override { return w_.set_position(p); }
  Status set_always_on_top(bool e) override { return w_.set_always_on_top(e); }
  Status set_skip_taskbar(bool e) override { return w_.set_skip_taskbar(e); }
  Status start_dragging() override { return w_.start_dragging(); }
  Status set_theme(std::optional<std::string> t) override { return w_.set_theme(std::move(t)); }
  Result<bool> set_translucent(bool t) override { return w_.set_translucent(t); }
  Status request_close() override { return w_.request_close(); }
  // The handler is moved into the inner window, which is the one that receives close requests.
  void set_close_handler(std::function<desktop::CloseAction()> h) override {
    w_.set_close_handler(std::move(h));
  }
  // Sharing the inner window's handle makes affinity reads and writes through the wrapper concern
  // the same window that the test inspects.
  std::uint64_t native_handle() const override { return w_.native_handle(); }
  Status eval(const std::string& script) override { return w_.eval(script); }

 private:
  desktop::fake::FakeWindow& w_;
  platform::fake::FakeDisplayAffinity& affinity_;
};

struct ClickThroughCase {
  std::string name;
  bool wish;     // protection wanted (and in force) before the change
  bool enabled;  // the request
  // Copied to the switches of the same names on ClickThroughWindow.
  bool breaks_on_enable, heals_on_disable, refuses_disable;
  // Protection is already at WDA_MONITOR with writes failing before the request, whatever the
  // wrapper does.
  bool writes_fail_from_start;
  // Empty means the call must succeed; otherwise this is the complete error text.
  std::optional<std::string> error;
  bool click_through_after;   // the stored flag
  bool window_ignores_after;  // the window's own state
  bool wish_after;
  std::vector<std::string> sources;  // the applications that ran, in order
};

// The safeguard acts when protection is wanted, click-through is being switched on and protection
// does not hold afterwards. It then undoes click-through and applies protection a second time,
// which is why those rows expect two sources.
TEST(WindowControlsClickThrough, SafeguardTable) {
  // The text after this prefix is the outcome of the second application, not the first. In the
  // second row the first application fails, the undo lifts the write failure, the second succeeds,
  // and the message ends in "none".
  const std::string rolled_back =
      "Click-through was rolled back because content protection became ineffective: ";
  const std::vector<std::string> changed = {"click_through_changed"};
  const std::vector<std::string> both = {"click_through_changed", "click_through_rollback"};
  // The wish survives a rollback if the second application works (row two) and is dropped if it
  // fails (rows three and four). In row four the undo is refused, so the stored flag stays true to
  // match the window. In the last row protection is lost and the wish dropped, yet the request to
  // switch off still succeeds.
  const ClickThroughCase cases[] = {
      {"protected and still in force: click-through stays on", true, true, false, false, false,
       false, std::nullopt, true, true, true, changed},
      {"protection breaks: undone, re-armed, applied again with success", true, true, true, true,
       false, false, rolled_back + "none", false, false, true, both},
      {"protection breaks and stays broken", true, true, true, false, false, false,
       rolled_back + "apply_failed", false, false, false, both},
      {"the undo itself fails: the window stays click-through", true, true, true, false, true,
       false, rolled_back + "apply_failed", true, true, false, both},
      {"protection not wanted: never rolled back", false, true, true, false, false, false,
       std::nullopt, true, true, false, changed},
      {"switching click-through off: never rolled back", true, false, false, false, false, true,
       std::nullopt, false, false, false, changed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The affinity fake is shared by the whole process; a new harness resets it, so a write
    // failure armed by one row does not reach the next.
    WindowHarness h;
    h.run([&](desktop::App& app, desktop::fake::FakeWindow& fake) {
      // The code under test gets the wrapper, while the checks further down read the fake behind
      // it.
      ClickThroughWindow window(fake, h.affinity());
      window.breaks_on_enable = c.breaks_on_enable;
      window.heals_on_disable = c.heals_on_disable;
      window.refuses_disable = c.refuses_disable;
      {
        // The inner block releases the lock before the call under test, which works on the same
        // privacy state.
        std::lock_guard lock(h.privacy->lock);
        h.privacy->desired_protection = c.wish;
        // The stored flag and the window both start at the opposite of the request, so a call that
        // did nothing would be noticed in the rows that end with the requested value.
        h.privacy->click_through = !c.enabled;
      }
      fake.state.ignore_cursor = !c.enabled;
      // The actual mode is made to agree with the wish, so that a row starts with protection
      // really in force or really off.
      h.affinity().set_affinity(fake.native_handle(), c.wish ? WDA_EXCLUDEFROMCAPTURE : WDA_NONE);
      if (c.writes_fail_from_start) {
        h.affinity().set_affinity(fake.native_handle(), WDA_MONITOR);
        h.affinity().set_write_failure("SetWindowDisplayAffinity failed: access denied (5)");
      }
      // Start-up logs diagnostics of its own, which would otherwise be counted among the sources
      // collected below.
      h.logs.clear();

      auto result = window_controls::set_window_ignore_cursor_events(app, window, c.enabled);
      if (c.error) {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), *c.error);
      } else {
        // The streamed part is evaluated only when the expectation fails, so error() is not called
        // on a successful result.
        EXPECT_TRUE(result) << result.error();
      }
      EXPECT_EQ(h.privacy->click_through, c.click_through_after);
      EXPECT_EQ(fake.state.ignore_cursor, c.window_ignores_after);
      EXPECT_EQ(h.privacy->desired_protection, c.wish_after);
      std::vector<std::string> sources;
      // Each application of protection logs one diagnostics record, so reading the records in
      // order gives the number and the order of applications.
      for (const auto& r : h.logs.records()) {
        const std::string marker = "diagnostics source=";
        if (auto at = r.message.find(marker); at != std::string::npos) {
          auto rest = r.message.substr(at + marker.size());
          // Keeps the word after the marker: "diagnostics source=click_through_changed ..." gives
          // "click_through_changed". If no space follows, find() returns npos and substr() takes
          // the rest.
          sources.push_back(rest.substr(0, rest.find(' ')));
        }
      }
      EXPECT_EQ(sources, c.sources);
      // The caller's error speaks of a rollback even here, so the refused undo shows up in this
      // warning alone.
      if (c.refuses_disable) {
        EXPECT_TRUE(h.logs.has(log::Level::warn, "app_lib::window_controls",
                               "[window-privacy] failed to roll back click-through: undo refused"));
      }
    });
  }
}

// The window is asked before anything is stored or applied, so its refusal leaves both the flag
// and the affinity writes as they were.
TEST(WindowControlsClickThrough, AWindowThatRefusesStoresNothing) {
  WindowHarness h;
  h.run([&](desktop::App& app, desktop::fake::FakeWindow& window) {
    auto writes = h.affinity().writes().size();
    window.failures["set_ignore_cursor_events"] = "no input shape";
    EXPECT_EQ(window_controls::set_window_ignore_cursor_events(app, window, true).error(),
              "no input shape");
    EXPECT_FALSE(h.privacy->click_through);
    EXPECT_EQ(h.affinity().writes().size(), writes);
  });
}

TEST(WindowControlsClickThrough, OnThisSystemClickThroughIsRefusedWhileProtectionIsWanted) {
  WindowHarness h;
  // Set before run(), because start-up already decides whether protection is supported.
  h.os().set_not_windows();
  h.run([&](desktop::App& app, desktop::fake::FakeWindow& window) {
    // Start-up switched the wish off (unsupported), so click-through works...
    ASSERT_TRUE(window_controls::set_window_ignore_cursor_events(app, window, true));
    EXPECT_TRUE(window.state.ignore_cursor);
    // Switched off again so that the next request is a real change from false to true.
    ASSERT_TRUE(window_controls::set_window_ignore_cursor_events(app, window, false));
    // ...until the page asks for protection again, which cannot hold here.
    {
      std::lock_guard lock(h.privacy->lock);
      // Written directly into the state to bring back the wish without going through the page's
      // command, which would try to apply it.
      h.privacy->desired_protection = true;
    }
    auto s = window_controls::set_window_ignore_cursor_events(app, window, true);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error(),
              "Click-through was rolled back because content protection became ineffective: "
              "unsupported_windows_version");
    // The window did accept click-through for a moment; the rollback has to reset the window
    // itself, not just report the error.
    EXPECT_FALSE(window.state.ignore_cursor);
    EXPECT_TRUE(h.logs.has(log::Level::info, "app_lib::window_privacy",
                           "diagnostics source=click_through_rollback"));
  });
}

TEST(WindowControlsTray, VisibilityNeedsTheIcon) {
  WindowHarness h;
  // Leaves the application without an icon, so the first call meets a missing one.
  h.with_setup_hook = false;
  h.run([&](desktop::App& app, desktop::fake::FakeWindow&) {
    EXPECT_EQ(window_controls::set_tray_visible(app, false).error(), "Tray icon not found");
    ASSERT_TRUE(tray::create_tray(app));
    ASSERT_TRUE(window_controls::set_tray_visible(app, false));
    EXPECT_FALSE(h.backend().fake_tray().visible);
    h.backend().fake_tray().visibility_failure = "no tray host";
    EXPECT_EQ(window_controls::set_tray_visible(app, true).error(), "no tray host");
    // The armed failure would otherwise also fail the page's call that follows.
    h.backend().fake_tray().visibility_failure.reset();
    EXPECT_EQ(h.host.call("set_tray_visible", {{"visible", true}}), R"({"ok":true,"value":null})");
    // The icon was hidden above and the failed attempt did not show it, so this result comes from
    // the page's call.
    EXPECT_TRUE(h.backend().fake_tray().visible);
  });
}

struct UrlCase {
  std::string url;
  bool allowed;
};

// The scheme must be lower-case https, the host may differ in case alone, and the path must match
// exactly. A query may follow, even an empty one, but a port, user name, trailing dot, fragment or
// longer path is refused.
TEST(WindowControlsExternalUrl, AllowListTable) {
  // The check takes the host as an argument, so the table does not depend on the host configured
  // for the program.
  const std::string host = "api.brindlow.app";
  const UrlCase cases[] = {
      {"https://api.brindlow.app/auth/google/open", true},
      {"https://api.brindlow.app/auth/google/open?state=abc&redirect=x%20y", true},
      {"https://API.Brindlow.APP/auth/google/open?Mixed=Case", true},
      {"https://api.brindlow.app/auth/google/open?", true},
      {"HTTPS://api.brindlow.app/auth/google/open", false},
      {"http://api.brindlow.app/auth/google/open", false},
      {"https://api.brindlow.app:443/auth/google/open", false},
      {"https://user@api.brindlow.app/auth/google/open", false},
      {"https://api.brindlow.app./auth/google/open", false},
      {"https://evil.example/auth/google/open", false},
      {"https://api.brindlow.app.evil.example/auth/google/open", false},
      {"https://api.brindlow.app/auth/google/open#frag", false},
      {"https://api.brindlow.app/auth/google/openx", false},
      {"https://api.brindlow.app/auth/google/open/more", false},
      {"https://api.brindlow.app/auth/google", false},
      {"https://api.brindlow.app", false},
      {"https://api.brindlow.app?x=/auth/google/open", false},
      {"https:///auth/google/open", false},
      {"https://", false},
      {"", false},
      {"javascript:alert(1)", false},
      // Spaces and control characters never reach the opener.
      {"https://api.brindlow.app/auth/google/open?x=a b", false},
      {"https://api.brindlow.app/auth/google/open?x=\n--flag", false},
      {"https://api.brindlow.app/auth/google/open?x=\t", false},
      {std::string("https://api.brindlow.app/auth/google/open?x=") + '\x7f', false},
      {" https://api.brindlow.app/auth/google/open", false},
  };
  for (const auto& c : cases) {
    auto s = window_controls::check_external_url(c.url, host);
    EXPECT_EQ(s.has_value(), c.allowed) << c.url;
    // Every refused row gives the same message, so the caller does not learn which rule failed.
    if (!s) EXPECT_EQ(s.error(), window_controls::kExternalUrlRejected);
  }
}

TEST(WindowControlsExternalUrl, OpensTheUrlAsReceivedOnlyWhenAllowed) {
  WindowHarness h;
  h.run([&](desktop::App& app, desktop::fake::FakeWindow&) {
    // The host comes from the program here, since open_external_url() compares against its own
    // value and not one supplied by the test.
    const std::string host = window_controls::api_host();
    ASSERT_FALSE(host.empty());
    std::string upper = host;
    // toupper() is defined for unsigned char values and EOF, so a plain char that may be negative
    // has to be converted first.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The upper-case host is accepted by the check, and the mixed-case query shows whether the
    // text was altered on its way to the opener.
    const std::string url = "https://" + upper + "/auth/google/open?State=XyZ";
    ASSERT_TRUE(window_controls::open_external_url(app, url));
    EXPECT_EQ(h.backend().opened_urls, (std::vector<std::string>{url}));

    EXPECT_EQ(window_controls::open_external_url(app, "https://example.com/").error(),
              window_controls::kExternalUrlRejected);
    // Still the one URL from before: the refused address never reached the backend.
    EXPECT_EQ(h.backend().opened_urls.size(), 1u);

    // The same URL passes the check again, so the error that comes back is the opener's own,
    // handed on unchanged.
    h.backend().open_url_failure = "Failed to launch the default browser";
    EXPECT_EQ(window_controls::open_external_url(app, url).error(),
              "Failed to launch the default browser");
  });
}

}  // namespace
}  // namespace brindlow
