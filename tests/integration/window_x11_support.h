// What the window, tray and hot-key tests read from the X server on a
// connection of their own: the window manager's view of a window (state,
// active window, client list), the process that owns a window, the tray icon
// embedded in the tray host, popup menus; and the input they send (xdotool,
// the window manager's close request).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/process.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#undef Status
#undef None
#undef Bool
#undef True
#undef False

#include "common/owned.h"

namespace brindlow::window_x11 {

using namespace std::chrono_literals;
using XWindow = ::Window;

inline Display* dpy() {
  static Display* display = XOpenDisplay(nullptr);
  return display;
}

inline Atom atom(const char* name) { return XInternAtom(dpy(), name, 0); }

inline XWindow root() { return DefaultRootWindow(dpy()); }

// The items of a 32-bit property (as longs, Xlib's format-32 layout).
inline std::optional<std::vector<unsigned long>> property(XWindow w, const char* name,
                                                          Atom type) {
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  xlib::Data<unsigned char> data;
  if (XGetWindowProperty(dpy(), w, atom(name), 0, 4096, 0, type, &actual, &format, &count, &after,
                         data.out()) != Success) {
    return std::nullopt;
  }
  if (!data || actual != type || format != 32) return std::nullopt;
  auto* items = reinterpret_cast<unsigned long*>(data.get());
  return std::vector<unsigned long>(items, items + count);
}

// Ends the test when a service the test needs is missing.
inline void require_desktop_session() {
  ASSERT_NE(dpy(), nullptr) << "needs an X display (run under scripts/with-test-env)";
  auto check = property(root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  ASSERT_TRUE(check && !check->empty())
      << "needs a window manager (scripts/with-test-env starts openbox)";
  std::string tray = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(dpy()));
  ASSERT_NE(XGetSelectionOwner(dpy(), atom(tray.c_str())), 0ul)
      << "needs a tray host (scripts/with-test-env starts trayer)";
}

inline std::set<std::string> net_wm_state(XWindow w) {
  std::set<std::string> out;
  if (auto items = property(w, "_NET_WM_STATE", XA_ATOM)) {
    for (unsigned long a : *items) {
      if (xlib::Data<char> name{XGetAtomName(dpy(), a)}) out.insert(name.get());
    }
  }
  return out;
}

inline bool has_state(XWindow w, const char* state) { return net_wm_state(w).contains(state); }

inline XWindow active_window() {
  auto items = property(root(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
  return items && !items->empty() ? (*items)[0] : 0;
}

inline std::optional<long> pid_of(XWindow w) {
  auto items = property(w, "_NET_WM_PID", XA_CARDINAL);
  if (!items || items->empty()) return std::nullopt;
  return static_cast<long>((*items)[0]);
}

struct Attributes {
  bool viewable = false;
  bool override_redirect = false;
  int x = 0, y = 0;  // root coordinates
  int width = 0, height = 0;
};

inline std::optional<Attributes> attributes(XWindow w) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(dpy(), w, &a)) return std::nullopt;
  Attributes out;
  out.viewable = a.map_state == IsViewable;
  out.override_redirect = a.override_redirect != 0;
  out.width = a.width;
  out.height = a.height;
  XWindow child = 0;
  XTranslateCoordinates(dpy(), w, root(), 0, 0, &out.x, &out.y, &child);
  return out;
}

inline std::vector<XWindow> children(XWindow w) {
  XWindow root_return = 0, parent = 0;
  xlib::Data<XWindow> kids;
  unsigned n = 0;
  std::vector<XWindow> list;
  if (XQueryTree(dpy(), w, &root_return, &parent, kids.out(), &n)) {
    list.assign(kids.get(), kids.get() + n);
  }
  return list;
}

inline XWindow parent_of(XWindow w) {
  XWindow root_return = 0, parent = 0;
  xlib::Data<XWindow> kids;
  unsigned n = 0;
  if (!XQueryTree(dpy(), w, &root_return, &parent, kids.out(), &n)) return 0;
  return parent;
}

// Every window of the tree with _NET_WM_PID set to pid.
inline std::vector<XWindow> windows_of(long pid) {
  std::vector<XWindow> out, stack{root()};
  while (!stack.empty()) {
    XWindow w = stack.back();
    stack.pop_back();
    if (w != root() && pid_of(w) == pid) out.push_back(w);
    for (XWindow c : children(w)) stack.push_back(c);
  }
  return out;
}

// The process's top-level window that the window manager manages (in its
// client list) and that is titled as given.
inline std::optional<XWindow> managed_window(long pid, const std::string& title) {
  auto clients = property(root(), "_NET_CLIENT_LIST", XA_WINDOW);
  if (!clients) return std::nullopt;
  for (XWindow w : *clients) {
    if (pid_of(w) != pid) continue;
    xlib::Data<char> name;
    if (XFetchName(dpy(), w, name.out()) && name && title == name.get()) return w;
  }
  return std::nullopt;
}

// The process's tray icon: its window embedded (reparented) below the tray
// host's window, once the host gave it a real size.
inline std::optional<XWindow> tray_icon(long pid) {
  for (XWindow w : windows_of(pid)) {
    XWindow parent = parent_of(w);
    if (parent == 0 || parent == root()) continue;
    auto a = attributes(w);
    if (!a || !a->viewable || a->width <= 1 || a->height <= 1) continue;
    // Not a managed top-level (the window manager's frame is also a parent).
    auto clients = property(root(), "_NET_CLIENT_LIST", XA_WINDOW);
    bool managed = false;
    if (clients) {
      for (XWindow c : *clients) managed = managed || c == w;
    }
    if (!managed) return w;
  }
  return std::nullopt;
}

// A popup menu of the process on screen.
inline std::optional<XWindow> popup_menu_of(long pid) {
  const Atom popup_menu = atom("_NET_WM_WINDOW_TYPE_POPUP_MENU");
  for (XWindow w : children(root())) {
    auto a = attributes(w);
    if (!a || !a->viewable || !a->override_redirect || a->width <= 1 || a->height <= 1) continue;
    if (pid_of(w) != pid) continue;
    auto type = property(w, "_NET_WM_WINDOW_TYPE", XA_ATOM);
    if (type && !type->empty() && (*type)[0] == popup_menu) return w;
  }
  return std::nullopt;
}

// Tries to grab the combination on the root window from this connection (in
// every lock state, as a program would) and releases it again; true when the
// X server refused (someone else holds it).
inline bool grab_fails(KeySym sym, unsigned modifiers) {
  static int error = 0;
  error = 0;
  XSync(dpy(), 0);
  XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent* e) {
    if (error == 0) error = e->error_code;
    return 0;
  });
  KeyCode code = XKeysymToKeycode(dpy(), sym);
  const unsigned locks[] = {0u, LockMask, Mod2Mask, LockMask | Mod2Mask};
  for (unsigned l : locks) XGrabKey(dpy(), code, modifiers | l, root(), 0, GrabModeAsync, GrabModeAsync);
  XSync(dpy(), 0);
  const bool refused = error == BadAccess;
  for (unsigned l : locks) XUngrabKey(dpy(), code, modifiers | l, root());
  XSync(dpy(), 0);
  XSetErrorHandler(previous);
  return refused;
}

// Asks the window manager to close the window, as its close button does.
inline void request_close(XWindow w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = atom("_NET_CLOSE_WINDOW");
  e.xclient.format = 32;
  e.xclient.data.l[0] = 0;  // CurrentTime
  e.xclient.data.l[1] = 2;  // source: a pager or other tool acting for the user
  XSendEvent(dpy(), root(), 0, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(dpy());
}

// Runs xdotool with these arguments and waits for it.
inline void xdotool(const std::vector<std::string>& args) {
  testing::Child child("/usr/bin/xdotool", args);
  auto code = child.wait(20s);
  ASSERT_TRUE(code.has_value()) << "xdotool did not finish";
  ASSERT_EQ(*code, 0) << "xdotool failed: " << child.err();
}

}  // namespace brindlow::window_x11
