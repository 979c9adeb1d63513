// Content protection of the main window: the display affinity is set to
// WDA_EXCLUDEFROMCAPTURE when the user wants protection, read back after every
// change, and the outcome reported as a ContentProtectionStatus. Every failure
// turns into a status with desired false and a reason (and the exclusion
// removed when it was wanted), never into an error.
#include "window_privacy/window_privacy.h"

#include <cstdio>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "common/json_text.h"
#include "common/log.h"
#include "platform/display_affinity.h"

namespace brindlow::window_privacy {
namespace {

constexpr std::string_view kTarget = "app_lib::window_privacy";

using platform::WDA_EXCLUDEFROMCAPTURE;
using platform::WDA_NONE;

// Gives 17 as "0x11". The longest result, "0xffffffff", needs 11 characters with its terminator
// and fits the buffer.
std::string hex(std::uint32_t value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%#x", value);
  // "%#x" writes a bare "0" for zero; the log lines always carry the prefix.
  return value == 0 ? std::string("0x0") : std::string(buf);
}

// A failed read counts as "not excluded", so a status never claims an effect that could not be
// observed.
bool is_exclusion(const Result<std::uint32_t>& read) {
  return read.has_value() && *read == WDA_EXCLUDEFROMCAPTURE;
}

ContentProtectionStatus status(bool desired, bool effective, bool supported,
                               std::optional<std::string> reason) {
  ContentProtectionStatus s;
  s.desired = desired;
  s.effective = effective;
  s.supported = supported;
  s.reason = std::move(reason);
  return s;
}

// Copies the flag and releases the lock at once; the functions here hold the lock only around
// state fields, not across calls to the window or the application.
bool read_wish(WindowPrivacyState& state) {
  std::lock_guard lock(state.lock);
  return state.desired_protection;
}

// The limit is inclusive: kLastUnsupportedBuild itself is unsupported, and so is any system other
// than Windows, whatever its build number.
bool unsupported_system(const platform::OsVersion& v) {
  return !v.windows || v.build <= kLastUnsupportedBuild;
}

// The build check that apply and verify begin with. Returns the final status
// when the build decides the outcome: an unknown build turns protection off
// (verification_failed), a build without capture exclusion clears the
// affinity (unsupported_windows_version).
std::optional<ContentProtectionStatus> check_build(desktop::Window& window, bool wish) {
  auto version = query_windows_build();
  if (!version) {
    log::warn(kTarget, "[window-privacy] unable to determine Windows build: " + version.error());
    // With the wish on, the exclusion is removed; with it off, the affinity is only read. Both
    // report supported as true, because the build is unknown, not known to be too old.
    if (wish) return clear_content_protection(window, kReasonVerificationFailed);
    return status(false, is_exclusion(read_display_affinity(window)), true,
                  kReasonVerificationFailed);
  }
  if (unsupported_system(*version)) {
    // Runs whatever the wish is. A failed write is only logged, since the read that follows
    // decides what effective reports.
    if (auto s = write_display_affinity(window, WDA_NONE); !s) {
      log::warn(kTarget,
                "[window-privacy] failed to clear unsupported content protection mode: " + s.error());
    }
    return status(false, is_exclusion(read_display_affinity(window)), false,
                  kReasonUnsupportedWindowsVersion);
  }
  return std::nullopt;
}

// How every application and verification ends: the diagnostics line is
// logged, the stored wish takes the outcome's desired (a failure turns the
// wish off), and the status event is sent when the status changed.
ContentProtectionStatus finish(desktop::App& app, desktop::Window& window,
                               WindowPrivacyState& state, const ContentProtectionStatus& result,
                               const std::string& source) {
  log_protection_diagnostics(window, state, source);
  {
    // Done after the window work, under a fresh lock. Once a failure has stored false here, later
    // applications aim for WDA_NONE until set_protection_wanted turns the wish on again.
    std::lock_guard lock(state.lock);
    if (state.desired_protection != result.desired) state.desired_protection = result.desired;
  }
  return emit_protection_status(app, state, result, source);
}

// Two empty reasons are equal. The values are compared only once both are known to be present, so
// neither dereference hits an empty optional.
bool reasons_differ(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (a.has_value() != b.has_value()) return true;
  return a.has_value() && *a != *b;
}

}  // namespace

// The state has to be registered with the application before any function here that takes the App
// and uses it; otherwise this throws. The reference is used after the local handle is gone, so the
// application must keep the state alive.
WindowPrivacyState& privacy_state(desktop::App& app) {
  auto state = app.state<WindowPrivacyState>();
  if (!state) throw std::logic_error("WindowPrivacyState is not managed by the application");
  return *state;
}

bool protection_wanted(desktop::App& app) { return read_wish(privacy_state(app)); }

// Records the wish only; the window changes at the next apply_content_protection.
void set_protection_wanted(desktop::App& app, bool wanted) {
  WindowPrivacyState& state = privacy_state(app);
  std::lock_guard lock(state.lock);
  state.desired_protection = wanted;
}

bool click_through(desktop::App& app) {
  WindowPrivacyState& state = privacy_state(app);
  std::lock_guard lock(state.lock);
  return state.click_through;
}

// Stores the flag without touching the window, so callers set it after the window has accepted the
// change.
void set_click_through(desktop::App& app, bool enabled) {
  WindowPrivacyState& state = privacy_state(app);
  std::lock_guard lock(state.lock);
  state.click_through = enabled;
}

void set_preferred_skip_taskbar(desktop::App& app, bool enabled) {
  WindowPrivacyState& state = privacy_state(app);
  std::lock_guard lock(state.lock);
  state.preferred_skip_taskbar = enabled;
}

// The reason key is present in every payload, as null when there is none, so a reader can rely on
// all four keys.
std::string status_json(const ContentProtectionStatus& s) {
  nlohmann::ordered_json j;
  j["desired"] = s.desired;
  j["effective"] = s.effective;
  j["supported"] = s.supported;
  j["reason"] = s.reason ? nlohmann::ordered_json(*s.reason) : nlohmann::ordered_json(nullptr);
  return json_text(j);
}

Result<platform::OsVersion> query_windows_build() { return platform::os().version(); }

Result<std::uint32_t> read_display_affinity(desktop::Window& window) {
  return platform::display_affinity().read(window.native_handle());
}

Status write_display_affinity(desktop::Window& window, std::uint32_t value) {
  return platform::display_affinity().write(window.native_handle(), value);
}

// Reads the affinity back even after a failed write, so effective stays true if the exclusion is
// still in place. Since desired is false, passing this status to finish also turns the stored wish
// off.
ContentProtectionStatus clear_content_protection(desktop::Window& window,
                                                 const std::string& reason) {
  if (auto s = write_display_affinity(window, WDA_NONE); !s) {
    log::warn(kTarget, "[window-privacy] failed to clear content protection: " + s.error());
  }
  return status(false, is_exclusion(read_display_affinity(window)), true, reason);
}

ContentProtectionStatus apply_content_protection(desktop::App& app, desktop::Window& window,
                                                 const std::string& source) {
  WindowPrivacyState& state = privacy_state(app);
  // One snapshot serves the whole run, so the target and the reported status agree even if the
  // stored wish changes meanwhile.
  const bool wish = read_wish(state);
  // The lambda gathers the many early returns into one value, so that each of them still passes
  // through finish.
  auto result = [&]() -> ContentProtectionStatus {
    if (auto decided = check_build(window, wish)) return *decided;

    const std::uint32_t target = wish ? WDA_EXCLUDEFROMCAPTURE : WDA_NONE;
    // Skips the write when the value is already right. A failed read is no failure yet: it falls
    // through to the write, and the read after that decides.
    if (auto current = read_display_affinity(window); current && *current == target) {
      return status(wish, wish, true, std::nullopt);
    }

    if (auto s = write_display_affinity(window, target); !s) {
      log::warn(kTarget, "[window-privacy] content protection apply failed: " + s.error());
      if (wish) return clear_content_protection(window, kReasonApplyFailed);
      // Protection could not be switched off: desired is false while effective may still be true,
      // and the reason explains the difference.
      return status(false, is_exclusion(read_display_affinity(window)), true, kReasonApplyFailed);
    }

    // An accepted write is not taken as proof; only the value read back lets the status report
    // success.
    auto actual = read_display_affinity(window);
    if (!actual) {
      log::warn(kTarget, "[window-privacy] content protection verification failed: " + actual.error());
      if (wish) return clear_content_protection(window, kReasonVerificationFailed);
      return status(false, false, true, kReasonVerificationFailed);
    }
    // The target follows the wish, so effective equals it: with the wish on both are true, with it
    // off both are false, and neither case has a reason.
    if (*actual == target) return status(wish, wish, true, std::nullopt);
    log::warn(kTarget, "[window-privacy] content protection verification mismatch: expected=" +
                           hex(target) + " actual=" + hex(*actual));
    if (wish) return clear_content_protection(window, kReasonVerificationFailed);
    return status(false, *actual == WDA_EXCLUDEFROMCAPTURE, true, kReasonVerificationFailed);
  }();
  return finish(app, window, state, result, source);
}

// Checks the window without trying to set protection again. If the wish is on but the exclusion is
// not observed, the affinity is cleared and the wish ends up off; getting protection back takes a
// new request.
ContentProtectionStatus verify_content_protection(desktop::App& app, desktop::Window& window,
                                                  const std::string& source) {
  WindowPrivacyState& state = privacy_state(app);
  const bool wish = read_wish(state);
  auto result = [&]() -> ContentProtectionStatus {
    if (auto decided = check_build(window, wish)) return *decided;

    auto actual = read_display_affinity(window);
    if (!actual) {
      log::warn(kTarget, "[window-privacy] content protection verification failed: " + actual.error());
      if (wish) return clear_content_protection(window, kReasonVerificationFailed);
      return status(false, false, true, kReasonVerificationFailed);
    }
    if (wish) {
      // Only the exact exclusion value counts as protected; any other affinity is handled like a
      // lost one.
      if (*actual == WDA_EXCLUDEFROMCAPTURE) return status(true, true, true, std::nullopt);
      return clear_content_protection(window, kReasonVerificationFailed);
    }
    if (*actual == WDA_NONE) return status(false, false, true, std::nullopt);
    // A foreign affinity is reported and left as it is.
    return status(false, *actual == WDA_EXCLUDEFROMCAPTURE, true, kReasonVerificationFailed);
  }();
  return finish(app, window, state, result, source);
}

void log_protection_diagnostics(desktop::Window& window, WindowPrivacyState&,
                                const std::string& source) {
  auto version = query_windows_build();
  auto affinity = read_display_affinity(window);
  // "none" covers both a failed query and a system that is not Windows. The affinity is logged in
  // decimal, unlike the mismatch warning: 17 here is 0x11 there.
  std::string build = version && version->windows ? std::to_string(version->build) : "none";
  std::string observed = affinity ? std::to_string(*affinity) : "none";
  log::info(kTarget, "[window-privacy] diagnostics source=" + source + " windows_build=" + build +
                         " observed_affinity=" + observed);
}

// Compares all four fields with the last status, so repeated checks with the same outcome stay
// silent. The status itself is returned either way.
ContentProtectionStatus emit_protection_status(desktop::App& app, WindowPrivacyState& state,
                                               const ContentProtectionStatus& s,
                                               const std::string& source) {
  bool changed = false;
  {
    std::lock_guard lock(state.lock);
    const ContentProtectionStatus& last = state.last_status;
    changed = s.desired != last.desired || s.effective != last.effective ||
              s.supported != last.supported || reasons_differ(s.reason, last.reason);
    // Stored in the same locked section as the comparison, so two callers with the same new status
    // do not both announce it.
    if (changed) state.last_status = s;
  }
  if (changed) {
    auto word = [](bool b) { return std::string(b ? "true" : "false"); };
    log::info(kTarget, "[window-privacy] status changed source=" + source +
                           " desired=" + word(s.desired) + " effective=" + word(s.effective) +
                           " supported=" + word(s.supported) +
                           " reason=" + (s.reason ? *s.reason : std::string("none")));
    // Sent after the lock is released, so a listener that calls back into this module can take it.
    // A failed send is not repeated for the same status, because last_status already holds it.
    if (auto sent = app.emit(kStatusChangedEvent, status_json(s)); !sent) {
      log::warn(kTarget, "[window-privacy] failed to emit status change: " + sent.error());
    }
  }
  return s;
}

ContentProtectionStatus set_window_content_protected(desktop::App& app, desktop::Window& window,
                                                     bool enabled) {
  // Must come first, because apply_content_protection takes its target from the stored wish. The
  // returned desired can still be false after a request to enable, when the application failed.
  set_protection_wanted(app, enabled);
  return apply_content_protection(app, window, "frontend_set");
}

// More than a getter: it can clear the affinity, turn the wish off and send the status event.
ContentProtectionStatus get_window_content_protection_status(desktop::App& app,
                                                             desktop::Window& window) {
  return verify_content_protection(app, window, "frontend_get");
}

void apply_protection_at_startup(desktop::App& app) {
  // Without a main window nothing is applied. The status can be dropped because finish has already
  // logged and announced a change.
  if (auto window = app.get_window("main")) {
    (void)apply_content_protection(app, *window, "startup");
  }
}

Status send_main_window_to_tray(desktop::App& app) {
  auto window = app.get_window("main");
  if (!window) return fail("Main window not found");
  WindowPrivacyState& state = privacy_state(app);

  // The first step and the only one that needs no undoing: if the window refuses, it returns with
  // the state unchanged.
  if (auto s = window->set_skip_taskbar(true); !s) return s;
  (void)apply_content_protection(app, *window, "close_to_tray");

  // Minimised, not hidden: the window keeps existing and rendering; only its
  // taskbar button is gone.
  if (auto s = window->minimize(); !s) {
    // The undo goes back to the user's stored choice, not simply to false, so a button the user
    // had hidden stays hidden. The caller gets the error of the minimise, whatever the undo steps
    // do.
    bool preference = false;
    {
      std::lock_guard lock(state.lock);
      preference = state.preferred_skip_taskbar;
    }
    (void)window->set_skip_taskbar(preference);
    {
      std::lock_guard lock(state.lock);
      state.hidden_in_tray = false;
    }
    (void)apply_content_protection(app, *window, "close_to_tray_rollback");
    return s;
  }
  // Set only after the minimise succeeded, because restore_main_window uses this flag to decide
  // whether to touch the taskbar button.
  std::lock_guard lock(state.lock);
  state.hidden_in_tray = true;
  return ok();
}

// Reverses send_main_window_to_tray: taskbar button, then unminimise, then flag, protection and
// focus. The source text only labels the log lines.
Status restore_main_window(desktop::App& app, const std::string& source) {
  auto window = app.get_window("main");
  if (!window) return fail("Main window not found");
  WindowPrivacyState& state = privacy_state(app);

  bool in_tray = false;
  {
    std::lock_guard lock(state.lock);
    in_tray = state.hidden_in_tray;
  }
  // A window minimised in the ordinary way keeps its taskbar setting; only one sent to the tray
  // had it overridden. If putting it back fails, the reopening goes on.
  if (in_tray) {
    bool preference = false;
    {
      std::lock_guard lock(state.lock);
      preference = state.preferred_skip_taskbar;
    }
    if (auto s = window->set_skip_taskbar(preference); !s) {
      log::warn(kTarget,
                "[window-privacy] failed to restore the taskbar preference before reopening: " +
                    s.error());
    }
  }

  // A failure before the window is back leaves it in the tray.
  auto back_to_tray = [&] {
    // hidden_in_tray is still true at this point, so with the button hidden again the next attempt
    // starts from the same state.
    if (in_tray) (void)window->set_skip_taskbar(true);
  };
  auto minimized = window->is_minimized();
  if (!minimized) {
    back_to_tray();
    return fail(minimized.error());
  }
  if (*minimized) {
    if (auto s = window->unminimize(); !s) {
      back_to_tray();
      return s;
    }
  }
  {
    // Cleared only once the window is no longer minimised; the error returns above leave it set.
    std::lock_guard lock(state.lock);
    state.hidden_in_tray = false;
  }
  (void)apply_content_protection(app, *window, source);
  // A focus failure is returned although the window is already back and the flag cleared, so an
  // error from here does not mean the window is still in the tray.
  return window->set_focus();
}

}  // namespace brindlow::window_privacy
