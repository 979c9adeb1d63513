#include "platform/linux/screen_x11_support.h"

#include <mutex>
#include <unordered_map>

// From Xlib's extension interface (Xlibint.h, whose min/max macros clash
// with the standard library): a per-connection hook for protocol errors.
extern "C" int (*XESetError(Display* display, int extension,
                            int (*hook)(Display*, xError*, XExtCodes*, int*)))(Display*, xError*,
                                                                               XExtCodes*, int*);

namespace brindlow::platform::x11 {
namespace {

struct Registry {
  // Recursive: a connection closes with the lock held, and the hook runs
  // inside that close on the same thread.
  std::recursive_mutex mutex;
  std::unordered_map<Display*, std::optional<std::string>> errors;
};

Registry& registry() {
  static auto* r = new Registry();  // lives until the process ends
  return *r;
}

// The per-connection error hook: Xlib calls it before the process-wide
// handler, and an error it takes never reaches that handler. So the
// toolkit's handler (and anyone else's) is neither replaced nor consulted.
int record_error(Display* display, xError* error, XExtCodes*, int* result) {
  *result = 0;
  std::lock_guard lock(registry().mutex);
  auto it = registry().errors.find(display);
  if (it == registry().errors.end()) return False;
  if (!it->second) {
    char text[256] = {0};
    XGetErrorText(display, error->errorCode, text, sizeof text - 1);
    it->second = std::string(text) + " (request " + std::to_string(error->majorCode) + "." +
                 std::to_string(error->minorCode) + ")";
  }
  return True;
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
  Display* display = XOpenDisplay(name);
  if (!display) {
    const char* shown = XDisplayName(name);
    return fail(std::string("Cannot open X display \"") + (shown ? shown : "") + "\"");
  }
  if (XExtCodes* codes = XAddExtension(display)) XESetError(display, codes->extension, &record_error);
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
