#include "platform/linux/screen_x11_support.h"

#include <mutex>
#include <unordered_map>

// From Xlib's extension interface (Xlibint.h, whose min/max macros clash
// with the standard library): per-connection hooks for protocol errors and
// for the connection's close.
extern "C" int (*XESetError(Display* display, int extension,
                            int (*hook)(Display*, xError*, XExtCodes*, int*)))(Display*, xError*,
                                                                               XExtCodes*, int*);
extern "C" int (*XESetCloseDisplay(Display* display, int extension,
                                   int (*hook)(Display*, XExtCodes*)))(Display*, XExtCodes*);

namespace brindlow::platform::x11 {
namespace {

struct Registry {
  std::mutex mutex;
  std::unordered_map<Display*, std::optional<std::string>> errors;
};

Registry& registry() {
  static auto* r = new Registry();  // lives until the process ends
  return *r;
}

// The per-connection error hook: Xlib calls it before the process-wide
// handler, and an error it takes never reaches that handler. So the
// toolkit's handler (and anyone else's) is neither replaced nor consulted.
// A connection without an entry is closing (see forget_errors): what its
// last requests caused is no one's to read any more.
int record_error(Display* display, xError* error, XExtCodes*, int* result) {
  *result = 0;
  std::lock_guard lock(registry().mutex);
  auto it = registry().errors.find(display);
  if (it == registry().errors.end()) return True;
  if (!it->second) {
    char text[256] = {0};
    XGetErrorText(display, error->errorCode, text, sizeof text - 1);
    it->second = std::string(text) + " (request " + std::to_string(error->majorCode) + "." +
                 std::to_string(error->minorCode) + ")";
  }
  return True;
}

// The close hook: XCloseDisplay calls it after the server has answered the
// connection's requests (their errors are recorded) and before the
// connection's memory is freed, so no connection opened later at the same
// address finds this one's entry.
int forget_errors(Display* display, XExtCodes*) {
  std::lock_guard lock(registry().mutex);
  registry().errors.erase(display);
  return 0;
}

Result<xlib::Display> open(const char* name) {
  xlib::Display display(XOpenDisplay(name));
  if (!display) {
    const char* shown = XDisplayName(name);
    return fail(std::string("Cannot open X display \"") + (shown ? shown : "") + "\"");
  }
  if (XExtCodes* codes = XAddExtension(display.get())) {
    {
      std::lock_guard lock(registry().mutex);
      registry().errors[display.get()] = std::nullopt;
    }
    XESetError(display.get(), codes->extension, &record_error);
    XESetCloseDisplay(display.get(), codes->extension, &forget_errors);
  }
  return display;
}

}  // namespace

Result<xlib::Display> open_display() { return open(nullptr); }

Result<xlib::Display> open_display_named(const std::string& name) { return open(name.c_str()); }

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
