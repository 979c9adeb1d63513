/*
 * Answers questions about a GDK window by reading X11 properties straight from the server instead
 * of relying on GDK's cached flags. The public queries first check that the window exists and is
 * an X11 one, and otherwise give a neutral answer such as 0, false or nullopt. Property reads go
 * through read_longs, which keeps a failed read (nullopt) apart from an unset property (an empty
 * list). X errors are caught by GDK error traps, as a window can vanish between two requests.
 */
#include "desktop/gtk/x11_state.h"

// Xlib defines a macro named Status: keep it out of files that use ours.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <string>

#include "common/owned.h"

namespace brindlow::desktop::gtk::x11 {
namespace {

Atom atom(GdkDisplay* display, std::string_view name) {
  return gdk_x11_get_xatom_by_name_for_display(display, std::string(name).c_str());
}

// Reads a property of 32-bit items (atoms or window ids).
std::optional<std::vector<unsigned long>> read_longs(GdkDisplay* display, Window window,
                                                     Atom property, Atom type) {
  // The length of 1024 counts 32-bit units, so at most 1024 items are read. The error trap must
  // surround the request: without it, a BadWindow error for a destroyed window would reach GDK's
  // handler, which ends the process.
  Display* dpy = GDK_DISPLAY_XDISPLAY(display);
  Atom actual_type = None;
  int actual_format = 0;
  unsigned long count = 0, after = 0;
  xlib::Data<unsigned char> data;
  gdk_x11_display_error_trap_push(display);
  int rc = XGetWindowProperty(dpy, window, property, 0, 1024, False, type, &actual_type,
                              &actual_format, &count, &after, data.out());
  int error = gdk_x11_display_error_trap_pop(display);
  if (rc != Success || error != 0) return std::nullopt;
  std::vector<unsigned long> items;
  // An unset property comes back with type None, and one of another type with no usable data; both
  // leave the list empty, which is not a failure.
  if (data && actual_type == type && actual_format == 32) {
    // Xlib hands 32-bit items over as longs.
    auto* first = reinterpret_cast<unsigned long*>(data.get());
    items.assign(first, first + count);
  }
  return items;
}

}  // namespace

bool is_x11(GdkDisplay* display) { return display && GDK_IS_X11_DISPLAY(display); }

unsigned long xid(GdkWindow* window) {
  if (!window || !GDK_IS_X11_WINDOW(window)) return 0;
  return GDK_WINDOW_XID(window);
}

bool wm_supports(GdkWindow* window, std::string_view hint) {
  if (!window || !GDK_IS_X11_WINDOW(window)) return false;
  GdkScreen* screen = gdk_window_get_screen(window);
  return gdk_x11_screen_supports_net_wm_hint(screen,
                                             gdk_atom_intern(std::string(hint).c_str(), FALSE));
}

std::optional<std::vector<std::string_view>> net_wm_state(GdkWindow* window) {
  if (!window || !GDK_IS_X11_WINDOW(window)) return std::nullopt;
  GdkDisplay* display = gdk_window_get_display(window);
  auto items = read_longs(display, GDK_WINDOW_XID(window), atom(display, "_NET_WM_STATE"), XA_ATOM);
  if (!items) return std::nullopt;
  std::vector<std::string_view> names;
  for (unsigned long a : *items) {
    // GDK keeps the names of atoms it has seen for the display's lifetime.
    names.emplace_back(gdk_x11_get_xatom_name_for_display(display, static_cast<Atom>(a)));
  }
  return names;
}

bool managed(GdkWindow* window) {
  if (!window || !GDK_IS_X11_WINDOW(window)) return false;
  GdkDisplay* display = gdk_window_get_display(window);
  Atom wm_state = atom(display, "WM_STATE");
  // WM_STATE is both the name and the type of this property. Its first item is the state, so an
  // unset property, read as an empty list, counts as not managed.
  auto items = read_longs(display, GDK_WINDOW_XID(window), wm_state, wm_state);
  // ICCCM states: 0 withdrawn, 1 normal, 3 iconic.
  return items && !items->empty() && ((*items)[0] == 1 || (*items)[0] == 3);
}

bool has_net_wm_state(GdkWindow* window, std::string_view name) {
  auto state = net_wm_state(window);
  if (!state) return false;
  for (auto n : *state) {
    if (n == name) return true;
  }
  return false;
}

bool is_active(GdkWindow* window) {
  if (!window || !GDK_IS_X11_WINDOW(window)) return false;
  GdkDisplay* display = gdk_window_get_display(window);
  Display* dpy = GDK_DISPLAY_XDISPLAY(display);
  Window self = GDK_WINDOW_XID(window);
  if (wm_supports(window, "_NET_ACTIVE_WINDOW")) {
    // The window manager keeps this property on the root window, not on the window asked about.
    auto active = read_longs(display, DefaultRootWindow(dpy), atom(display, "_NET_ACTIVE_WINDOW"),
                             XA_WINDOW);
    return active && !active->empty() && active->front() == self;
  }
  // No window manager keeps the active window: the focus is where X has it,
  // on this window or one of its children.
  gdk_x11_display_error_trap_push(display);
  Window focus = None;
  int revert = 0;
  XGetInputFocus(dpy, &focus, &revert);
  bool inside = false;
  Window root = DefaultRootWindow(dpy);
  // Climbs from the focused window towards the root, looking for this window. None and PointerRoot
  // are special values, not windows that could be queried, and 32 levels bound the number of round
  // trips.
  for (int depth = 0; focus != None && focus != PointerRoot && focus != root && depth < 32;
       ++depth) {
    if (focus == self) {
      inside = true;
      break;
    }
    Window r = None, parent = None;
    xlib::Data<Window> children;
    unsigned int n = 0;
    if (!XQueryTree(dpy, focus, &r, &parent, children.out(), &n)) break;
    focus = parent;
  }
  // The focused window may be destroyed during the climb; the errors this raises are dropped, and
  // the answer is then false.
  gdk_x11_display_error_trap_pop_ignored(display);
  return inside;
}

unsigned int server_time(GdkWindow* window) {
  if (!window || !GDK_IS_X11_WINDOW(window)) return GDK_CURRENT_TIME;
  return gdk_x11_get_server_time(window);
}

}  // namespace brindlow::desktop::gtk::x11
