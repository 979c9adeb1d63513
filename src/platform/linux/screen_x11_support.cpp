#include "platform/linux/screen_x11_support.h"

#include <mutex>
#include <unordered_map>

namespace brindlow::platform::x11 {
namespace {

using Handler = int (*)(Display*, XErrorEvent*);

struct Registry {
  // Recursive: a connection closes with the lock held, and the handler runs
  // inside that close on the same thread.
  std::recursive_mutex mutex;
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

// (Re)installs the recording handler in front of whatever handler is there.
// Other code in the process may install a handler of its own for a while and
// put back the one it found; asserting ours at every new connection keeps
// the connections opened from then on covered.
void install_handler() {
  Handler previous = XSetErrorHandler(&record_error);
  if (previous == &record_error) return;
  std::lock_guard lock(registry().mutex);
  registry().previous = previous;
}

}  // namespace

void DisplayCloser::operator()(Display* display) const {
  if (!display) return;
  // Errors of the requests still queued are recorded while it closes, and
  // no other connection can be opened at the same address before its entry
  // is gone.
  std::lock_guard lock(registry().mutex);
  XCloseDisplay(display);
  registry().errors.erase(display);
}

namespace {

Result<DisplayPtr> open(const char* name) {
  install_handler();
  Display* display = XOpenDisplay(name);
  if (!display) {
    const char* shown = XDisplayName(name);
    return fail(std::string("Cannot open X display \"") + (shown ? shown : "") + "\"");
  }
  {
    std::lock_guard lock(registry().mutex);
    registry().errors[display] = std::nullopt;
  }
  return DisplayPtr(display);
}

}  // namespace

Result<DisplayPtr> open_display() { return open(nullptr); }

Result<DisplayPtr> open_display_named(const std::string& name) { return open(name.c_str()); }

std::optional<std::string> sync_and_take_error(Display* display) {
  XSync(display, False);
  return take_error(display);
}

std::optional<std::string> take_error(Display* display) {
  std::lock_guard lock(registry().mutex);
  auto it = registry().errors.find(display);
  if (it == registry().errors.end()) return std::nullopt;
  std::optional<std::string> error = std::move(it->second);
  it->second.reset();
  return error;
}

}  // namespace brindlow::platform::x11
