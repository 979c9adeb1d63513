#include "platform/linux/screen_x11_support.h"

#include <mutex>
#include <unordered_map>

namespace brindlow::platform::x11 {
namespace {

using Handler = int (*)(Display*, XErrorEvent*);

struct Registry {
  std::mutex mutex;
  std::unordered_map<Display*, std::optional<std::string>> errors;
  Handler previous = nullptr;
};

Registry& registry() {
  static auto* r = new Registry();  // lives until the process ends
  return *r;
}

int record_error(Display* display, XErrorEvent* event) {
  Registry& r = registry();
  Handler previous = nullptr;
  {
    std::lock_guard lock(r.mutex);
    auto it = r.errors.find(display);
    if (it != r.errors.end()) {
      if (!it->second) {
        char text[256] = {0};
        XGetErrorText(display, event->error_code, text, sizeof text - 1);
        it->second = std::string(text) + " (request " + std::to_string(event->request_code) +
                     "." + std::to_string(event->minor_code) + ")";
      }
      return 0;
    }
    previous = r.previous;
  }
  // Not one of ours: the toolkit's (or Xlib's default) handler decides.
  return previous ? previous(display, event) : 0;
}

void install_handler_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    Handler previous = XSetErrorHandler(&record_error);
    std::lock_guard lock(registry().mutex);
    registry().previous = previous;
  });
}

}  // namespace

void DisplayCloser::operator()(Display* display) const {
  if (!display) return;
  // Errors of requests still queued are reported to us first; after that the
  // address may be reused by another connection, so it leaves the registry
  // before the connection closes.
  XSync(display, False);
  {
    std::lock_guard lock(registry().mutex);
    registry().errors.erase(display);
  }
  XCloseDisplay(display);
}

Result<DisplayPtr> open_display() {
  install_handler_once();
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    const char* name = XDisplayName(nullptr);
    return fail(std::string("Cannot open X display \"") + (name ? name : "") + "\"");
  }
  {
    std::lock_guard lock(registry().mutex);
    registry().errors[display] = std::nullopt;
  }
  return DisplayPtr(display);
}

std::optional<std::string> sync_and_take_error(Display* display) {
  XSync(display, False);
  std::lock_guard lock(registry().mutex);
  auto it = registry().errors.find(display);
  if (it == registry().errors.end()) return std::nullopt;
  std::optional<std::string> error = std::move(it->second);
  it->second.reset();
  return error;
}

}  // namespace brindlow::platform::x11
