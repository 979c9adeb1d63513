// The window operations behind the page's global shortcuts and window
// settings. The flags the privacy module keeps are recorded (through its
// functions) only after the window accepted the change.
#include "window_controls/window_controls.h"

#include <algorithm>
#include <limits>

#include "common/log.h"
#include "desktop/openable_url.h"
#include "window_privacy/window_privacy.h"

#ifndef BRINDLOW_API_BASE_URL
#define BRINDLOW_API_BASE_URL "http://127.0.0.1:8002"
#endif

namespace brindlow::window_controls {
namespace {

constexpr std::string_view kTarget = "app_lib::window_controls";
constexpr std::string_view kHttps = "https://";
constexpr std::string_view kSignInPath = "/auth/google/open";

// Changes A to Z only, independent of the locale; every other byte, including those of UTF-8
// sequences, passes through unchanged.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

// Two 32-bit values cannot overflow a 64-bit sum, so the clamp sees the true result: 2147483640 +
// 100 gives 2147483740 and is cut to 2147483647. The final cast then loses nothing.
std::int32_t saturating_add(std::int32_t a, std::int32_t b) {
  std::int64_t sum = static_cast<std::int64_t>(a) + static_cast<std::int64_t>(b);
  sum = std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(sum);
}

// Moves relative to the position just read, so without a readable position nothing is moved.
// Saturation keeps a huge offset from wrapping round to the opposite side.
Status move_window_by(desktop::Window& window, std::int32_t dx, std::int32_t dy) {
  auto position = window.outer_position();
  if (!position) return fail(position.error());
  desktop::Position target{saturating_add(position->x, dx), saturating_add(position->y, dy)};
  return window.set_position(target);
}

// A refusal by the window returns before the preference is stored. That preference is what
// restore_main_window later puts back when the window leaves the tray. The outcome of reapplying
// protection does not affect the returned Status.
Status set_window_skip_taskbar(desktop::App& app, desktop::Window& window, bool enabled) {
  if (auto s = window.set_skip_taskbar(enabled); !s) return s;
  window_privacy::set_preferred_skip_taskbar(app, enabled);
  (void)window_privacy::apply_content_protection(app, window, "skip_taskbar_changed");
  return ok();
}

Status set_window_always_on_top(desktop::Window& window, bool enabled) {
  return window.set_always_on_top(enabled);
}

Result<bool> get_window_is_always_on_top(desktop::Window& window) {
  return window.is_always_on_top();
}

Status set_window_ignore_cursor_events(desktop::App& app, desktop::Window& window, bool enabled) {
  // Both values must be read before anything changes: set_click_through overwrites the first, and
  // a failed apply_content_protection switches the stored wish off.
  const bool previous = window_privacy::click_through(app);
  const bool wish_before = window_privacy::protection_wanted(app);

  if (auto s = window.set_ignore_cursor_events(enabled); !s) return s;
  window_privacy::set_click_through(app, enabled);
  auto status = window_privacy::apply_content_protection(app, window, "click_through_changed");
  const bool fully_good =
      status.desired && status.effective && status.supported && !status.reason.has_value();
  // The protection outcome matters only when click-through is being turned on for a window that
  // was to be protected; otherwise the accepted change stands.
  if (!enabled || !wish_before || fully_good) return ok();

  // Click-through would leave a window the user wants protected capturable:
  // undo it, re-arm the wish and apply it again.
  if (auto s = window.set_ignore_cursor_events(previous); s) {
    // Recorded only if the window took the old value back; otherwise the stored flag keeps
    // matching what the window still does.
    window_privacy::set_click_through(app, previous);
  } else {
    log::warn(kTarget, "[window-privacy] failed to roll back click-through: " + s.error());
  }
  // The failed application stored the wish as false; without this the second one would aim for
  // WDA_NONE.
  window_privacy::set_protection_wanted(app, true);
  auto second = window_privacy::apply_content_protection(app, window, "click_through_rollback");
  // The call fails even when the second application succeeds; the message then ends in "none".
  return fail("Click-through was rolled back because content protection became ineffective: " +
              (second.reason ? *second.reason : std::string("none")));
}

Status set_tray_visible(desktop::App& app, bool visible) {
  if (!app.tray().exists()) return fail("Tray icon not found");
  return app.tray().set_visible(visible);
}

std::string api_host() {
  std::string_view base = BRINDLOW_API_BASE_URL;
  if (auto scheme = base.find("://"); scheme != std::string_view::npos) {
    base.remove_prefix(scheme + 3);
  }
  base = base.substr(0, base.find_first_of("/?#"));
  return ascii_lower(base);
}

Status check_external_url(std::string_view url, std::string_view allowed_host) {
  auto reject = [] { return fail(kExternalUrlRejected); };
  if (!desktop::check_openable_url(url)) return reject();
  if (!url.starts_with(kHttps)) return reject();
  std::string_view rest = url.substr(kHttps.size());
  std::size_t host_end = rest.find_first_of("/?#");
  // The host is all text up to the first "/", "?" or "#", so a port or a "user@" part belongs to
  // it and has to match too: "host:443" is rejected when "host" is allowed.
  std::string_view host = rest.substr(0, host_end);
  if (host.empty() || allowed_host.empty()) return reject();
  if (ascii_lower(host) != ascii_lower(allowed_host)) return reject();
  std::string_view tail = host_end == std::string_view::npos ? std::string_view{} : rest.substr(host_end);
  if (tail == kSignInPath) return ok();
  // The character after the path must be "?": "/auth/google/open?x=1" passes, while
  // "/auth/google/opener" and "/auth/google/open/" do not. The size test comes first so that the
  // index stays inside the text.
  if (tail.starts_with(kSignInPath) && tail.size() > kSignInPath.size() &&
      tail[kSignInPath.size()] == '?') {
    return ok();
  }
  return reject();
}

Status open_external_url(desktop::App& app, const std::string& url) {
  if (auto s = check_external_url(url, api_host()); !s) return s;
  // The opener receives the address as one argument, exactly as given.
  return app.open_url(url);
}

}  // namespace brindlow::window_controls
