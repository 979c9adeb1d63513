// Content protection against the fake OS and display affinity: the outcome
// table, an invariant sweep over every combination of situation, the event
// rule, and the tray and restore routines that re-apply protection.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "window_harness.h"

namespace brindlow::window_privacy {
// Readable failure messages.
void PrintTo(const ContentProtectionStatus& s, std::ostream* os) { *os << status_json(s); }
}  // namespace brindlow::window_privacy

namespace brindlow {
namespace {

using platform::WDA_EXCLUDEFROMCAPTURE;
using platform::WDA_MONITOR;
using platform::WDA_NONE;
using testing::WindowHarness;
using window_privacy::ContentProtectionStatus;
using Writes = std::vector<std::uint32_t>;

// Log target passed to the h.logs.has checks below, so an expected line is looked up by target as
// well as by level and text.
constexpr const char* kTarget = "app_lib::window_privacy";

// Builds an expected status by position: desired, effective, supported, reason. The first three
// are plain bools, so a reordering of the struct's fields would still compile and quietly change
// what the expectations mean. Without a reason the optional stays empty, which the JSON shows as
// null.
ContentProtectionStatus st(bool desired, bool effective, bool supported,
                           std::optional<std::string> reason = std::nullopt) {
  return {desired, effective, supported, std::move(reason)};
}

// Default for Situation::last_sent. No outcome equals it, so a case that gives no last_sent of its
// own expects an event.
const ContentProtectionStatus kInitial{};  // what the state starts with

// Statuses are compared as JSON text. It is the same text the event carries, which lets run_case
// hold the event's payload against the returned status directly.
std::string show(const ContentProtectionStatus& s) {
  return window_privacy::status_json(s);
}

// The apply routine receives the wish as an argument. The verify routine has no such parameter and
// depends on the wish stored in the shared state.
enum class Routine { apply, verify };

// The defaults describe a healthy case: a supported build, protection wanted, nothing set on the
// window yet and no failing call. A table row names just what differs. Designated initialisers
// must follow declaration order, so moving a field here can break the rows in table().
struct Situation {
  std::optional<std::uint32_t> build = 19045;  // nullopt: not Windows
  bool version_fails = false;
  bool wish = true;
  std::uint32_t initial = WDA_NONE;
  bool reads_fail = false;
  bool writes_fail = false;
  // Every successful write leaves this value instead of the one written.
  std::optional<std::uint32_t> lands_as;
  // Status the state remembers from the previous send. When the routine ends with an equal status,
  // reason included, no event goes out.
  ContentProtectionStatus last_sent = kInitial;
};

// What one run left behind. The status is the routine's own answer, while writes and
// affinity_after come from the fake, so a test can hold the answer against what really happened to
// the window.
struct Outcome {
  ContentProtectionStatus status;
  bool event_sent = false;
  Writes writes;
  bool wish_after = false;
  std::uint32_t affinity_after = 0;
};

// Puts the fake system, the window and the state into the situation, runs
// the routine through its command body and reports what happened.
Outcome run_case(WindowHarness& h, desktop::App& app, desktop::fake::FakeWindow& window,
                 Routine routine, const Situation& s) {
  auto& os = h.os();
  auto& affinity = h.affinity();
  // The table and the sweep run many cases against one app and one window. Without these resets, a
  // failure, a landing value or the recorded writes of one case would leak into the next.
  os.reset();
  affinity.reset();
  // A failing version query takes precedence over the build number. Cases with version_fails leave
  // build at its default of 19045, and that number must not reach the fake.
  if (s.version_fails) {
    os.set_failure("RtlGetVersion failed with NTSTATUS 0xc0000001");
  } else if (s.build) {
    os.set_windows_build(*s.build);
  } else {
    os.set_not_windows();
  }
  const std::uint64_t handle = window.native_handle();
  // Seeding the mode this way does not count as a write: rows that start at 0x11 and expect no
  // call still see an empty list.
  affinity.set_affinity(handle, s.initial);
  if (s.reads_fail) affinity.set_read_failure("GetWindowDisplayAffinity failed: access denied (5)");
  if (s.writes_fail) affinity.set_write_failure("SetWindowDisplayAffinity failed: access denied (5)");
  if (s.lands_as) {
    // The landing is set for each of the three modes, so a clear is affected as well. With
    // lands_as = 1 and the wish on, the routine writes 0x11 and then 0, yet the window ends at 1.
    for (std::uint32_t v : {WDA_NONE, WDA_MONITOR, WDA_EXCLUDEFROMCAPTURE}) {
      affinity.set_landing(v, *s.lands_as);
    }
  }
  {
    // Both fields are seeded under the state's lock, and the inner scope gives it back before the
    // routine starts. The stored wish is what verify goes by, and last_status decides whether the
    // result counts as a change.
    std::lock_guard lock(h.privacy->lock);
    h.privacy->last_status = s.last_sent;
    h.privacy->desired_protection = s.wish;
  }
  window.scripts.clear();
  // Counted after the scripts are cleared and just before the routine runs, so the difference
  // afterwards belongs to this run alone.
  const auto events_before = h.status_events().size();

  Outcome out;
  out.status = routine == Routine::apply
                   ? window_privacy::set_window_content_protected(app, window, s.wish)
                   : window_privacy::get_window_content_protection_status(app, window);
  const auto events = h.status_events();
  out.event_sent = events.size() > events_before;
  if (out.event_sent) {
    // A change must produce exactly one event, and its payload must be the status the caller got
    // back. Two events, or an event with an interim status, fail here.
    EXPECT_EQ(events.size(), events_before + 1);
    EXPECT_EQ(events.back(), show(out.status));
  }
  for (const auto& w : affinity.writes()) {
    // A write to another window's handle is an error, so the values alone are kept. Their order
    // matters: {0x11, 0} means the exclusion was tried first and the mode cleared afterwards.
    // Writes that failed are in the list too.
    EXPECT_EQ(w.window, handle);
    out.writes.push_back(w.value);
  }
  {
    std::lock_guard lock(h.privacy->lock);
    // The routine may have changed the stored wish. After a failed apply with the wish on, for
    // example, it is off, so a later re-application does not try to protect again.
    out.wish_after = h.privacy->desired_protection;
  }
  out.affinity_after = affinity.affinity(handle);
  return out;
}

// Rows fill this by position. Status, event, writes, stored wish and final mode are checked
// separately, because a routine can return the right status and still leave a wrong mode or wish
// behind.
struct TableCase {
  std::string name;
  Routine routine;
  Situation situation;
  ContentProtectionStatus status;
  bool event_sent;
  Writes writes;
  bool wish_after;
  std::uint32_t affinity_after;
  std::string warning;  // a warning that must be logged, if any
};

// One row per situation worth naming. To read one: a failing set with the wish off starts at 0x11,
// tries to write 0 and fails, so 0x11 stays. The read-back then gives effective = true, with
// apply_failed as the reason. On an unsupported system the clear is written even when the mode is
// already 0, whereas a supported one skips a write that would change nothing.
std::vector<TableCase> table() {
  const auto A = Routine::apply;
  const auto V = Routine::verify;
  // The reason tells where it went wrong. verification_failed covers an unreadable mode, a mode
  // other than the wished one and an unknown build; apply_failed is a refused write; the last one
  // stands for builds up to 19040 and for systems other than Windows.
  const std::string vf = window_privacy::kReasonVerificationFailed;
  const std::string af = window_privacy::kReasonApplyFailed;
  const std::string uv = window_privacy::kReasonUnsupportedWindowsVersion;
  std::vector<TableCase> t = {
      {"wish on sets the exclusion and checks it", A, {.wish = true},
       st(true, true, true), true, {0x11}, true, 0x11, ""},
      {"wish on with the exclusion in place sets nothing", A,
       {.wish = true, .initial = 0x11}, st(true, true, true), true, {}, true, 0x11, ""},
      {"wish off on an unprotected window makes no call to set it", A, {.wish = false},
       st(false, false, true), true, {}, false, 0, ""},
      {"wish off removes the exclusion", A, {.wish = false, .initial = 0x11},
       st(false, false, true), true, {0}, false, 0, ""},
      {"wish off replaces a foreign monitor-only mode", A, {.wish = false, .initial = 1},
       st(false, false, true), true, {0}, false, 0, ""},
      {"build 19041 is the first supported one", A, {.build = 19041, .wish = true},
       st(true, true, true), true, {0x11}, true, 0x11, ""},
      {"build 19040 clears the mode and switches the wish off", A,
       {.build = 19040, .wish = true, .initial = 1}, st(false, false, false, uv), true, {0}, false,
       0, ""},
      {"a system that is not Windows is unsupported", A, {.build = std::nullopt, .wish = true},
       st(false, false, false, uv), true, {0}, false, 0, ""},
      {"unsupported build with a failing clear", A,
       {.build = 19040, .wish = true, .writes_fail = true}, st(false, false, false, uv), true, {0},
       false, 0, "failed to clear unsupported content protection mode: SetWindowDisplayAffinity"},
      {"unknown build with the wish on clears the exclusion", A,
       {.version_fails = true, .wish = true, .initial = 0x11}, st(false, false, true, vf), true,
       {0}, false, 0, "unable to determine Windows build: RtlGetVersion failed with NTSTATUS"},
      {"unknown build with the wish off only reads", A,
       {.version_fails = true, .wish = false, .initial = 0x11}, st(false, true, true, vf), true,
       {}, false, 0x11, "unable to determine Windows build"},
      {"a failing set with the wish on clears and reports apply_failed", A,
       {.wish = true, .writes_fail = true}, st(false, false, true, af), true, {0x11, 0}, false, 0,
       "content protection apply failed: SetWindowDisplayAffinity failed"},
      {"a failing set with the wish off keeps what it finds", A,
       {.wish = false, .initial = 0x11, .writes_fail = true}, st(false, true, true, af), true,
       {0}, false, 0x11, "content protection apply failed"},
      {"a set that lands as 1 with the wish on clears and fails verification", A,
       {.wish = true, .lands_as = 1}, st(false, false, true, vf), true, {0x11, 0}, false, 1,
       "content protection verification mismatch: expected=0x11 actual=0x1"},
      {"a clear that lands as 1 fails verification", A,
       {.wish = false, .initial = 0x11, .lands_as = 1}, st(false, false, true, vf), true, {0},
       false, 1, "verification mismatch: expected=0x0 actual=0x1"},
      {"a read-back that fails with the wish on clears", A, {.wish = true, .reads_fail = true},
       st(false, false, true, vf), true, {0x11, 0}, false, 0,
       "content protection verification failed: GetWindowDisplayAffinity failed"},
      {"a read-back that fails with the wish off", A,
       {.wish = false, .initial = 0x11, .reads_fail = true}, st(false, false, true, vf), true, {0},
       false, 0, "content protection verification failed"},
      {"the same good status again sends no event", A,
       {.wish = true, .initial = 0x11, .last_sent = st(true, true, true)}, st(true, true, true),
       false, {}, true, 0x11, ""},
      {"the same failure again sends no event", A,
       {.wish = true, .writes_fail = true, .last_sent = st(false, false, true, af)},
       st(false, false, true, af), false, {0x11, 0}, false, 0, ""},
      {"another reason is a change", A,
       {.wish = true, .lands_as = 1, .last_sent = st(false, false, true, af)},
       st(false, false, true, vf), true, {0x11, 0}, false, 1, ""},
      {"a reason appearing is a change", A,
       {.wish = false, .initial = 0x11, .writes_fail = true, .last_sent = st(false, true, true)},
       st(false, true, true, af), true, {0}, false, 0x11, ""},

      {"verify: wish on and in force", V, {.wish = true, .initial = 0x11}, st(true, true, true),
       true, {}, true, 0x11, ""},
      {"verify: wish on but not in force clears", V, {.wish = true, .initial = 0},
       st(false, false, true, vf), true, {0}, false, 0, ""},
      {"verify: wish on and a foreign 1 clears", V, {.wish = true, .initial = 1},
       st(false, false, true, vf), true, {0}, false, 0, ""},
      {"verify: wish off and none", V, {.wish = false}, st(false, false, true), true, {}, false, 0,
       ""},
      {"verify: wish off and a foreign 1 is left alone", V, {.wish = false, .initial = 1},
       st(false, false, true, vf), true, {}, false, 1, ""},
      {"verify: wish off and the exclusion is reported effective", V,
       {.wish = false, .initial = 0x11}, st(false, true, true, vf), true, {}, false, 0x11, ""},
      {"verify: a failing read with the wish on clears", V, {.wish = true, .reads_fail = true},
       st(false, false, true, vf), true, {0}, false, 0,
       "content protection verification failed: GetWindowDisplayAffinity failed"},
      {"verify: a failing read with the wish off", V, {.wish = false, .reads_fail = true},
       st(false, false, true, vf), true, {}, false, 0, ""},
      {"verify: unsupported build", V, {.build = 19040, .wish = true, .initial = 0x11},
       st(false, false, false, uv), true, {0}, false, 0, ""},
  };
  return t;
}

// Runs the rows one after another in a single app. A row does not depend on its neighbours, since
// run_case sets up the fakes and the state anew.
TEST(WindowPrivacyTable, OutcomeEventWritesAndWish) {
  WindowHarness h;
  h.with_setup_hook = false;
  h.run([&](desktop::App& app, desktop::fake::FakeWindow& window) {
    for (const auto& c : table()) {
      SCOPED_TRACE(c.name);
      // Cleared per row, or a warning or diagnostics line from an earlier row could satisfy the
      // checks below.
      h.logs.clear();
      Outcome out = run_case(h, app, window, c.routine, c.situation);
      EXPECT_EQ(show(out.status), show(c.status));
      EXPECT_EQ(out.event_sent, c.event_sent);
      EXPECT_EQ(out.writes, c.writes);
      EXPECT_EQ(out.wish_after, c.wish_after);
      EXPECT_EQ(out.affinity_after, c.affinity_after);
      // The text is matched as a part of the logged line, so rows may quote just a piece of it. An
      // empty warning means that nothing is checked, not that the log must be free of warnings:
      // the row that repeats a failed write leaves it empty.
      if (!c.warning.empty()) EXPECT_TRUE(h.logs.has(log::Level::warn, kTarget, c.warning));
      // Every application ends with one diagnostics line naming its source.
      const char* source = c.routine == Routine::apply ? "frontend_set" : "frontend_get";
      // The expected text stops after the source. The values that follow it, such as windows_build
      // and observed_affinity, differ from row to row and are left open.
      EXPECT_TRUE(h.logs.has(log::Level::info, kTarget,
                             std::string("[window-privacy] diagnostics source=") + source));
    }
  });
}

// Checks rules that must hold whatever the situation, where the table above checks exact results.
// A new branch in the routines that breaks one of them shows up here even if no row covers it.
TEST(WindowPrivacySweep, InvariantsHoldInEveryCombination) {
  WindowHarness h;
  h.with_setup_hook = false;
  struct Build {
    std::optional<std::uint32_t> number;
    bool fails;
  };
  // 19040 and 19041 sit on either side of the support limit. The last entry makes the version
  // query fail, so its number is ignored; an unknown build still counts as supported.
  const Build builds[] = {{19040, false}, {19041, false}, {22631, false}, {std::nullopt, false},
                          {19045, true}};
  // One choice per run, so a refused write and a redirected one are not combined. The landing
  // choices redirect clears too: with lands_as_exclusion, even writing WDA_NONE leaves 0x11 on the
  // window.
  enum class WriteResult { ok, fails, lands_as_monitor, lands_as_exclusion };
  int combinations = 0;
  h.run([&](desktop::App& app, desktop::fake::FakeWindow& window) {
    for (Routine routine : {Routine::apply, Routine::verify}) {
      for (const Build& build : builds) {
        for (bool wish : {false, true}) {
          for (std::uint32_t initial : {WDA_NONE, WDA_MONITOR, WDA_EXCLUDEFROMCAPTURE}) {
            for (WriteResult write : {WriteResult::ok, WriteResult::fails,
                                      WriteResult::lands_as_monitor,
                                      WriteResult::lands_as_exclusion}) {
              for (bool reads_fail : {false, true}) {
                // A fresh Situation per combination keeps lands_as empty unless this run sets it;
                // a reused one would carry the value over from the previous write result.
                Situation s;
                s.build = build.number;
                s.version_fails = build.fails;
                s.wish = wish;
                s.initial = initial;
                s.writes_fail = write == WriteResult::fails;
                if (write == WriteResult::lands_as_monitor) s.lands_as = WDA_MONITOR;
                if (write == WriteResult::lands_as_exclusion) s.lands_as = WDA_EXCLUDEFROMCAPTURE;
                s.reads_fail = reads_fail;
                ++combinations;
                // In a failure message the write result appears as its index: 0 is ok, 1 fails, 2
                // lands as monitor and 3 lands as exclusion.
                SCOPED_TRACE(::testing::Message()
                             << (routine == Routine::apply ? "apply" : "verify") << " build="
                             << (build.fails ? "error"
                                             : build.number ? std::to_string(*build.number)
                                                            : "not-windows")
                             << " wish=" << wish << " initial=" << initial
                             << " write=" << static_cast<int>(write) << " reads_fail=" << reads_fail);
                Outcome out = run_case(h, app, window, routine, s);
                const auto& r = out.status;

                // desired implies effective, and a good outcome follows the wish.
                if (r.desired) EXPECT_TRUE(r.effective);
                // A reason and desired = true exclude each other, because a failure switches the
                // wish off.
                if (r.desired) EXPECT_FALSE(r.reason.has_value());
                if (!r.reason) EXPECT_EQ(r.desired, wish);
                // supported is false exactly for old builds and other systems.
                const bool old_or_other =
                    !build.fails && (!build.number || *build.number <= 19040);
                EXPECT_EQ(r.supported, !old_or_other);
                // The reason is optional, and an empty one compares unequal to the text, so this
                // also covers good outcomes on supported systems.
                EXPECT_EQ(r.reason == window_privacy::kReasonUnsupportedWindowsVersion,
                          old_or_other);
                // A failure while protection is wanted always writes WDA_NONE, last.
                if (wish && r.reason) {
                  // Must be an ASSERT, since back() on an empty vector is undefined. It returns
                  // from the lambda and so ends the sweep at the first such failure.
                  ASSERT_FALSE(out.writes.empty());
                  EXPECT_EQ(out.writes.back(), WDA_NONE);
                }
                // The exclusion is written only when wanted on a supported system,
                // and verification never writes it.
                for (std::uint32_t v : out.writes) {
                  if (v == WDA_EXCLUDEFROMCAPTURE) {
                    EXPECT_EQ(routine, Routine::apply);
                    EXPECT_TRUE(wish);
                    EXPECT_TRUE(r.supported);
                  }
                }
                // effective reports what the window really has, when it can be read.
                if (!reads_fail) {
                  // The status has to reflect the mode after the last write. Take verify with the
                  // wish on, an initial 0 and writes that land as 0x11: the clear itself leaves
                  // the exclusion in place, so effective must be true although desired is false.
                  EXPECT_EQ(r.effective, out.affinity_after == WDA_EXCLUDEFROMCAPTURE);
                } else {
                  // An unreadable mode is reported as not effective, even if the window does have
                  // the exclusion.
                  EXPECT_FALSE(r.effective);
                }
                // The wish follows the outcome.
                EXPECT_EQ(out.wish_after, r.desired);
                // The event goes out exactly when the status differs from the last one
                // (the state's initial last status is never an outcome).
                EXPECT_TRUE(out.event_sent);
                // Failures are remembered like good outcomes, which is what later keeps a repeated
                // failure from sending a second event.
                EXPECT_EQ(h.privacy->last_status, r);
              }
            }
          }
        }
      }
    }
  });
  // Guards against a sweep that passes because it ran nothing: 2 routines, 5 builds, 2 wishes, 3
  // initial modes, 4 write results and 2 read results make 480.
  EXPECT_EQ(combinations, 2 * 5 * 2 * 3 * 4 * 2);
}

TEST(WindowPrivacyEvents, RepeatsAreSentOnceAndChangesEachTime) {
  WindowHarness h;
  // With the hook, startup would already have applied protection and sent its own event, and the
  // counts below would be off.
  h.with_setup_hook = false;
  h.run([&](desktop::App& app, desktop::fake::FakeWindow& window) {
    auto& affinity = h.affinity();
    // Twice on in a row: both good, one event, one write.
    EXPECT_EQ(window_privacy::set_window_content_protected(app, window, true), st(true, true, true));
    // The mode is already 0x11, so there is nothing to write, and the status equals the remembered
    // one, so there is nothing to send.
    EXPECT_EQ(window_privacy::set_window_content_protected(app, window, true), st(true, true, true));
    EXPECT_EQ(h.status_events().size(), 1u);
    EXPECT_EQ(affinity.writes().size(), 1u);
    // Compared as exact text, so the order of the keys and the explicit null are part of what the
    // page can rely on.
    EXPECT_EQ(h.status_events()[0],
              R"({"desired":true,"effective":true,"supported":true,"reason":null})");

    // The same failure twice: one event; then a different failure: another.
    affinity.set_affinity(window.native_handle(), WDA_NONE);
    // The failure is seen only because the mode was put back to WDA_NONE first. With 0x11 still in
    // place the routine would skip the write and report success.
    affinity.set_write_failure("SetWindowDisplayAffinity failed: denied (5)");
    window_privacy::set_window_content_protected(app, window, true);
    window_privacy::set_window_content_protected(app, window, true);
    EXPECT_EQ(h.status_events().size(), 2u);
    affinity.set_write_failure(std::nullopt);
    // Redirects the exclusion alone, so the clear that follows still works. The three flags equal
    // those of the previous failure; the reason going from apply_failed to verification_failed is
    // what makes the third event.
    affinity.set_landing(WDA_EXCLUDEFROMCAPTURE, WDA_MONITOR);
    auto s = window_privacy::set_window_content_protected(app, window, true);
    EXPECT_EQ(s, st(false, false, true, window_privacy::kReasonVerificationFailed));
    EXPECT_EQ(h.status_events().size(), 3u);
    EXPECT_EQ(h.status_events()[2],
              R"({"desired":false,"effective":false,"supported":true,"reason":"verification_failed"})");
    EXPECT_TRUE(h.logs.has(log::Level::info, kTarget,
                           "[window-privacy] status changed source=frontend_set desired=false "
                           "effective=false supported=true reason=verification_failed"));
  });
}

TEST(WindowPrivacyEvents, AFailedSendIsOnlyLogged) {
  WindowHarness h;
  h.with_setup_hook = false;
  h.run([&](desktop::App& app, desktop::fake::FakeWindow& window) {
    // Events reach the page through the window's eval call, so making it fail breaks the sending
    // and leaves the protection calls untouched.
    window.failures["eval"] = "the page is gone";
    auto s = window_privacy::set_window_content_protected(app, window, true);
    EXPECT_EQ(s, st(true, true, true));
    EXPECT_TRUE(h.logs.has(log::Level::warn, kTarget,
                           "[window-privacy] failed to emit status change: the page is gone"));
    // The status still counts as sent: the same outcome again is no change.
    window.failures.erase("eval");
    window_privacy::set_window_content_protected(app, window, true);
    EXPECT_TRUE(h.status_events().empty());
  });
}

TEST(WindowPrivacyStartup, SetupAppliesProtectionWithTheStartupTag) {
  WindowHarness h;
  h.run([&](desktop::App&, desktop::fake::FakeWindow& window) {
    EXPECT_EQ(h.affinity().affinity(window.native_handle()), WDA_EXCLUDEFROMCAPTURE);
    ASSERT_EQ(h.status_events().size(), 1u);
    EXPECT_EQ(h.status_events()[0],
              R"({"desired":true,"effective":true,"supported":true,"reason":null})");
    // The diagnostics line prints the mode in decimal, so 17 is 0x11; the mismatch warnings print
    // it in hex.
    EXPECT_TRUE(h.logs.has(log::Level::info, kTarget, "diagnostics source=startup windows_build=19045 "
                                                      "observed_affinity=17"));
    // The tray exists before protection is applied, and the close hook after it.
    EXPECT_TRUE(h.backend().fake_tray().exists());
  });
}

TEST(WindowPrivacyStartup, OnThisSystemProtectionIsReportedUnsupported) {
  WindowHarness h;
  // Set before run, so that the setup hook already meets a system that is not Windows.
  h.os().set_not_windows("Linux 6.1.0");
  h.run([&](desktop::App& app, desktop::fake::FakeWindow& window) {
    auto s = window_privacy::set_window_content_protected(app, window, true);
    EXPECT_EQ(s, st(false, false, false, window_privacy::kReasonUnsupportedWindowsVersion));
    EXPECT_TRUE(h.logs.has(log::Level::info, kTarget, "windows_build=none observed_affinity=0"));
    // The recorded writes may include clears from startup and from the call above, so the check is
    // on the values and not on their number.
    for (const auto& w : h.affinity().writes()) EXPECT_NE(w.value, WDA_EXCLUDEFROMCAPTURE);
  });
}

TEST(WindowPrivacyStartup, NoMainWindowMeansNothingToDo) {
  WindowHarness h;
  h.with_setup_hook = false;
  auto context = testing::test_context();
  // The routines look for the main window by its label, so a window under another label is as good
  // as none. Startup then leaves quietly without a write, while the tray routines return an error
  // to their caller.
  context.windows[0].label = "other";
  h.run(
      [&](desktop::App& app, desktop::fake::FakeWindow&) {
        window_privacy::apply_protection_at_startup(app);
        EXPECT_TRUE(h.affinity().writes().empty());
        EXPECT_EQ(window_privacy::send_main_window_to_tray(app).error(), "Main window not found");
        EXPECT_EQ(window_privacy::restore_main_window(app, "tray_menu").error(),
                  "Main window not found");
      },
      context);
}

TEST(WindowPrivacyAffinity, AWindowWithoutHandleFails) {
  WindowHarness h;
  h.with_setup_hook = false;
  h.run([&](desktop::App& app, desktop::fake::FakeWindow& window) {
    // A zero handle stands for a window without a native counterpart. Reading gives the shared
    // error text, and applying reports apply_failed, not verification_failed, because the write is
    // the step that fails first.
    window.native_handle_ = 0;
    EXPECT_EQ(window_privacy::read_display_affinity(window).error(),
              platform::kNoNativeWindowHandle);
    auto s = window_privacy::set_window_content_protected(app, window, true);
    EXPECT_EQ(s, st(false, false, true, window_privacy::kReasonApplyFailed));
  });
}

// ---- the tray routines

TEST(WindowPrivacyTray, SendMinimisesWithoutTaskbarButtonAndReapplies) {
  WindowHarness h;
  h.with_setup_hook = false;
  h.run([&](desktop::App& app, desktop::fake::FakeWindow& window) {
    ASSERT_TRUE(window_privacy::send_main_window_to_tray(app));
    // The order is part of the check. The eval is the status event from re-applying protection, so
    // protection is in place before the window is minimised.
    EXPECT_EQ(window.calls, (std::vector<std::string>{"set_skip_taskbar", "eval", "minimize"}));
    EXPECT_TRUE(window.state.skip_taskbar);
    EXPECT_TRUE(window.state.minimized);
    EXPECT_TRUE(window.state.visible);  // minimised, not hidden
    EXPECT_TRUE(hidden_in_tray(h));
    EXPECT_TRUE(h.logs.has(log::Level::info, kTarget, "diagnostics source=close_to_tray"));
  });
}

// The taskbar change comes first and its error ends the routine. Nothing has to be undone, because
// neither the protection nor the tray flag has been touched yet.
TEST(WindowPrivacyTray, SendWithFailingTaskbarChangeDoesNothingElse) {
  WindowHarness h;
  h.with_setup_hook = false;
  h.run([&](desktop::App& app, desktop::fake::FakeWindow& window) {
    window.failures["set_skip_taskbar"] = "no window manager";
    EXPECT_EQ(window_privacy::send_main_window_to_tray(app).error(), "no window manager");
    EXPECT_EQ(window.calls, (std::vector<std::string>{"set_skip_taskbar"}));
    EXPECT_TRUE(h.affinity().writes().empty());
    EXPECT_FALSE(hidden_in_tray(h));
  });
}

TEST(WindowPrivacyTray, SendWhoseMinimiseFailsRollsBackToThePreference) {
  for (bool preference : {false, true}) {
    SCOPED_TRACE(preference);
    WindowHarness h;
    h.with_setup_hook = false;
    h.privacy->preferred_skip_taskbar = preference;
    h.run([&](desktop::App& app, desktop::fake::FakeWindow& window) {
      window.failures["minimize"] = "cannot iconify";
      EXPECT_EQ(window_privacy::send_main_window_to_tray(app).error(), "cannot iconify");
      // The second set_skip_taskbar is the rollback, and it goes to the stored preference instead
      // of a fixed value. Protection is re-applied once more, as the log line shows, but the
      // status is unchanged and so there is no second eval.
      EXPECT_EQ(window.calls, (std::vector<std::string>{"set_skip_taskbar", "eval", "minimize",
                                                        "set_skip_taskbar"}));
      EXPECT_EQ(window.state.skip_taskbar, preference);
      EXPECT_FALSE(hidden_in_tray(h));
      EXPECT_TRUE(h.logs.has(log::Level::info, kTarget, "diagnostics source=close_to_tray_rollback"));
    });
  }
}

TEST(WindowPrivacyTray, RestoreBringsTheTaskbarButtonBackPerPreference) {
  for (bool preference : {false, true}) {
    SCOPED_TRACE(preference);
    WindowHarness h;
    h.with_setup_hook = false;
    h.privacy->preferred_skip_taskbar = preference;
    h.run([&](desktop::App& app, desktop::fake::FakeWindow& window) {
      ASSERT_TRUE(window_privacy::send_main_window_to_tray(app));
      // Drops the calls made while sending, so the list below holds those of the restore alone.
      window.calls.clear();
      ASSERT_TRUE(window_privacy::restore_main_window(app, "tray_menu"));
      // No eval appears here: protection is re-applied, but with the same status as during the
      // send. The source in the diagnostics line is the text passed by the caller.
      EXPECT_EQ(window.calls,
                (std::vector<std::string>{"set_skip_taskbar", "unminimize", "set_focus"}));
      EXPECT_EQ(window.state.skip_taskbar, preference);
      EXPECT_FALSE(window.state.minimized);
      EXPECT_TRUE(window.state.focused);
      EXPECT_FALSE(hidden_in_tray(h));
      EXPECT_TRUE(h.logs.has(log::Level::info, kTarget, "diagnostics source=tray_menu"));
    });
  }
}

TEST(WindowPrivacyTray, RestoreOfAWindowNeverSentToTheTrayLeavesTheTaskbarAlone) {
  WindowHarness h;
  h.with_setup_hook = false;
  h.run([&](desktop::App& app, desktop::fake::FakeWindow& window) {
    window.state.focused = false;
    ASSERT_TRUE(window_privacy::restore_main_window(app, "single_instance"));
    // No set_skip_taskbar, because the window is not marked as hidden in the tray, and no
    // unminimize, because it is not minimised.
    EXPECT_EQ(window.calls, (std::vector<std::string>{"eval", "set_focus"}));  // eval: the event
    EXPECT_TRUE(window.state.focused);
    // A hidden window stays hidden: restoring never shows it.
    window.state.visible = false;
    ASSERT_TRUE(window_privacy::restore_main_window(app, "single_instance"));
    EXPECT_FALSE(window.state.visible);
  });
}

TEST(WindowPrivacyTray, RestoreFailuresKeepTheWindowInTheTray) {
  struct Case {
    const char* failing;
    std::vector<std::string> calls;
  };
  // Both rows end with a second set_skip_taskbar. The first call applied the preference, and the
  // second takes the button away again, so a window still in the tray does not keep one. A failing
  // is_minimized leaves no entry of its own in the calls.
  const Case cases[] = {
      {"is_minimized", {"set_skip_taskbar", "set_skip_taskbar"}},
      {"unminimize", {"set_skip_taskbar", "unminimize", "set_skip_taskbar"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing);
    WindowHarness h;
    h.with_setup_hook = false;
    h.run([&](desktop::App& app, desktop::fake::FakeWindow& window) {
      ASSERT_TRUE(window_privacy::send_main_window_to_tray(app));
      window.calls.clear();
      window.failures[c.failing] = "X error";
      EXPECT_EQ(window_privacy::restore_main_window(app, "tray_click").error(), "X error");
      EXPECT_EQ(window.calls, c.calls);
      EXPECT_TRUE(window.state.skip_taskbar);
      EXPECT_TRUE(hidden_in_tray(h));
    });
  }
}

// Focus is the last step. By the time it fails the window is back and the tray flag cleared, so
// the error is passed on without a rollback, unlike the failures above.
TEST(WindowPrivacyTray, RestoreReportsAFailedFocusAfterComingBack) {
  WindowHarness h;
  h.with_setup_hook = false;
  h.run([&](desktop::App& app, desktop::fake::FakeWindow& window) {
    ASSERT_TRUE(window_privacy::send_main_window_to_tray(app));
    window.failures["set_focus"] = "focus refused";
    EXPECT_EQ(window_privacy::restore_main_window(app, "tray_click").error(), "focus refused");
    EXPECT_FALSE(hidden_in_tray(h));
    EXPECT_FALSE(window.state.minimized);
  });
}

TEST(WindowPrivacyTray, ATaskbarPreferenceFailureOnRestoreIsOnlyLogged) {
  WindowHarness h;
  h.with_setup_hook = false;
  h.run([&](desktop::App& app, desktop::fake::FakeWindow& window) {
    ASSERT_TRUE(window_privacy::send_main_window_to_tray(app));
    // Set after the send, which would have stopped on this same error. On restore it yields a
    // warning, so that a taskbar problem cannot keep the window out of reach.
    window.failures["set_skip_taskbar"] = "wm gone";
    ASSERT_TRUE(window_privacy::restore_main_window(app, "tray_click"));
    EXPECT_TRUE(h.logs.has(log::Level::warn, kTarget,
                           "[window-privacy] failed to restore the taskbar preference before "
                           "reopening: wm gone"));
    EXPECT_FALSE(window.state.minimized);
  });
}

TEST(WindowPrivacyTray, AFailedVerificationLeavesLaterRestoresUnprotected) {
  WindowHarness h;
  h.with_setup_hook = false;
  h.run([&](desktop::App& app, desktop::fake::FakeWindow& window) {
    // The exclusion lands as 1, which fails verification and switches the stored wish off. Sending
    // and restoring then re-apply a wish that is off, and the mode stays at WDA_NONE although the
    // landing has been repaired in between.
    h.affinity().set_landing(WDA_EXCLUDEFROMCAPTURE, WDA_MONITOR);
    EXPECT_EQ(window_privacy::set_window_content_protected(app, window, true),
              st(false, false, true, window_privacy::kReasonVerificationFailed));
    h.affinity().set_landing(WDA_EXCLUDEFROMCAPTURE, std::nullopt);
    ASSERT_TRUE(window_privacy::send_main_window_to_tray(app));
    ASSERT_TRUE(window_privacy::restore_main_window(app, "tray_menu"));
    EXPECT_EQ(h.affinity().affinity(window.native_handle()), WDA_NONE);
    // Only the page's wish arms it again.
    EXPECT_EQ(window_privacy::set_window_content_protected(app, window, true), st(true, true, true));
  });
}

// ---- through the page's commands

TEST(WindowPrivacyCommands, ThePageSeesTheStatusObject) {
  WindowHarness h;
  h.run([&](desktop::App&, desktop::fake::FakeWindow&) {
    // Starts from the protection that the setup hook applied, so switching it off is a real
    // change. The status query below relies on this call: with the wish off and the mode cleared,
    // verification has no reason to report.
    EXPECT_EQ(h.host.call("set_window_content_protected", {{"enabled", false}}),
              R"({"ok":true,"value":{"desired":false,"effective":false,"supported":true,"reason":null}})");
    EXPECT_EQ(h.host.call("get_window_content_protection_status", nlohmann::json::object()),
              R"({"ok":true,"value":{"desired":false,"effective":false,"supported":true,"reason":null}})");
  });
}

}  // namespace
}  // namespace brindlow
