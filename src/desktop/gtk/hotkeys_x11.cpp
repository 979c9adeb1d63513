// System-wide hot keys on X11: every combination is grabbed on the root
// window with XGrabKey, once for each state of the lock modifiers (none, Caps
// Lock, Num Lock, both), so it fires whatever those locks are. The service
// keeps a display connection of its own, opened at the first registration
// (after the toolkit opened the display), and reads its events on the main
// loop, so handlers run on the main thread. Detectable auto-repeat is on: a
// held key gives repeated presses and one release. A release is matched by
// its key code alone, because the modifiers may be let go first.
//
// A combination that another program holds makes the grab fail with
// BadAccess; the grab is checked with an error handler and XSync and then
// refused. The page's global shortcuts and the main-window hot key share this
// service, so is_registered sees the registrations of both.
#include <gdk/gdk.h>
#include <glib-unix.h>
#include <glib.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desktop/gtk/guard.h"
#include "desktop/gtk/services.h"

// Xlib defines Status, Bool, True, False and None as macros.
#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef Status

#include "common/owned.h"

namespace brindlow::desktop::gtk {
namespace {

// ---- key names to X key symbols

std::optional<KeySym> keysym_for(const std::string& code) {
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
    return XK_a + (code[3] - 'A');
  }
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') {
    return XK_0 + (code[5] - '0');
  }
  if (code.size() == 7 && code.starts_with("Numpad") && code[6] >= '0' && code[6] <= '9') {
    return XK_KP_0 + (code[6] - '0');
  }
  if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F') {
    int n = 0;
    for (std::size_t i = 1; i < code.size(); ++i) {
      if (code[i] < '0' || code[i] > '9') return std::nullopt;
      n = n * 10 + (code[i] - '0');
    }
    if (n >= 1 && n <= 24) return XK_F1 + (n - 1);
    return std::nullopt;
  }
  static const std::map<std::string, KeySym> named = {
      {"ArrowUp", XK_Up},
      {"ArrowDown", XK_Down},
      {"ArrowLeft", XK_Left},
      {"ArrowRight", XK_Right},
      {"Space", XK_space},
      {"Enter", XK_Return},
      {"Escape", XK_Escape},
      {"Tab", XK_Tab},
      {"Backspace", XK_BackSpace},
      {"Delete", XK_Delete},
      {"Insert", XK_Insert},
      {"Home", XK_Home},
      {"End", XK_End},
      {"PageUp", XK_Page_Up},
      {"PageDown", XK_Page_Down},
      {"CapsLock", XK_Caps_Lock},
      {"NumLock", XK_Num_Lock},
      {"ScrollLock", XK_Scroll_Lock},
      {"PrintScreen", XK_Print},
      {"Pause", XK_Pause},
      {"ContextMenu", XK_Menu},
      {"Minus", XK_minus},
      {"Equal", XK_equal},
      {"BracketLeft", XK_bracketleft},
      {"BracketRight", XK_bracketright},
      {"Backslash", XK_backslash},
      {"Semicolon", XK_semicolon},
      {"Quote", XK_apostrophe},
      {"Comma", XK_comma},
      {"Period", XK_period},
      {"Slash", XK_slash},
      {"Backquote", XK_grave},
      {"NumpadAdd", XK_KP_Add},
      {"NumpadSubtract", XK_KP_Subtract},
      {"NumpadMultiply", XK_KP_Multiply},
      {"NumpadDivide", XK_KP_Divide},
      {"NumpadDecimal", XK_KP_Decimal},
      {"NumpadEnter", XK_KP_Enter},
      {"NumpadEqual", XK_KP_Equal},
      {"AudioVolumeUp", XF86XK_AudioRaiseVolume},
      {"AudioVolumeDown", XF86XK_AudioLowerVolume},
      {"AudioVolumeMute", XF86XK_AudioMute},
      {"MediaPlayPause", XF86XK_AudioPlay},
      {"MediaStop", XF86XK_AudioStop},
      {"MediaTrackNext", XF86XK_AudioNext},
      {"MediaTrackPrevious", XF86XK_AudioPrev},
  };
  auto it = named.find(code);
  if (it == named.end()) return std::nullopt;
  return it->second;
}

constexpr unsigned kModifierMask = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

unsigned x_modifiers(std::uint32_t modifiers) {
  unsigned out = 0;
  if (modifiers & modifier::shift) out |= ShiftMask;
  if (modifiers & modifier::control) out |= ControlMask;
  if (modifiers & modifier::alt) out |= Mod1Mask;
  if (modifiers & modifier::super) out |= Mod4Mask;
  return out;
}

// ---- BadAccess detection: a process-wide error handler, installed only
// around our own grabs. Errors of other connections (the toolkit's) go on to
// the handler that was installed before.

std::mutex g_trap_mutex;
Display* g_trap_display = nullptr;
int g_trap_error = 0;
XErrorHandler g_previous_handler = nullptr;

int trap_errors(Display* display, XErrorEvent* event) {
  if (display == g_trap_display) {
    if (g_trap_error == 0) g_trap_error = event->error_code;
    return 0;
  }
  return g_previous_handler ? g_previous_handler(display, event) : 0;
}

// Runs the requests and returns the first X error they caused (0 for none).
template <class F>
int with_error_trap(Display* display, F&& requests) {
  std::lock_guard lock(g_trap_mutex);
  g_trap_display = display;
  g_trap_error = 0;
  g_previous_handler = XSetErrorHandler(trap_errors);
  requests();
  XSync(display, False);
  XSetErrorHandler(g_previous_handler);
  int error = g_trap_error;
  g_trap_display = nullptr;
  g_previous_handler = nullptr;
  return error;
}

class X11HotKeys final : public HotKeyService {
 public:
  X11HotKeys() = default;
  X11HotKeys(const X11HotKeys&) = delete;
  X11HotKeys& operator=(const X11HotKeys&) = delete;

  ~X11HotKeys() override {
    // The event sources go (with the members) before the connection closes.
    if (display_) {
      for (auto& [name, entry] : entries_) ungrab(entry);
      XSync(display_.get(), False);
    }
  }

  bool is_registered(const Accelerator& accelerator) const override {
    std::lock_guard lock(mutex_);
    return entries_.contains(accelerator.to_string());
  }

  brindlow::Status register_hotkey(const Accelerator& accelerator, HotKeyHandler handler) override {
    const std::string name = accelerator.to_string();
    std::lock_guard lock(mutex_);
    if (entries_.contains(name)) return fail("the hot key " + name + " is already registered");
    if (auto s = ensure_open(); !s) return s;
    auto sym = keysym_for(accelerator.key);
    if (!sym) return fail("the key " + accelerator.key + " has no X11 key symbol");
    KeyCode code = XKeysymToKeycode(display_.get(), *sym);
    if (code == 0) return fail("the key " + accelerator.key + " is not on this keyboard");

    Entry entry{accelerator, std::move(handler), code, x_modifiers(accelerator.modifiers), false};
    int error = with_error_trap(display_.get(), [&] {
      for (unsigned locks : lock_combinations()) {
        XGrabKey(display_.get(), code, entry.modifiers | locks, root_, False, GrabModeAsync,
                 GrabModeAsync);
      }
    });
    schedule_drain();
    if (error != 0) {
      // Some of the four grabs may have succeeded: release what is ours.
      with_error_trap(display_.get(), [&] { ungrab(entry); });
      if (error == BadAccess) {
        return fail("the hot key " + name + " is already registered by another program");
      }
      char text[128] = {};
      XGetErrorText(display_.get(), error, text, sizeof text - 1);
      return fail("the hot key " + name + " could not be registered: " + text);
    }
    entries_.emplace(name, std::move(entry));
    return ok();
  }

  brindlow::Status unregister(const Accelerator& accelerator) override {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(accelerator.to_string());
    if (it == entries_.end()) return ok();
    if (display_) {
      with_error_trap(display_.get(), [&] { ungrab(it->second); });
      schedule_drain();
    }
    entries_.erase(it);
    return ok();
  }

 private:
  struct Entry {
    Accelerator accelerator;
    HotKeyHandler handler;
    KeyCode code;
    unsigned modifiers;
    bool down;  // a press was reported and its release not yet
  };

  std::vector<unsigned> lock_combinations() const {
    return {0u, static_cast<unsigned>(LockMask), num_lock_, LockMask | num_lock_};
  }

  void ungrab(const Entry& entry) {
    for (unsigned locks : lock_combinations()) {
      XUngrabKey(display_.get(), entry.code, entry.modifiers | locks, root_);
    }
  }

  // Opens the service's own connection to the display the toolkit uses.
  brindlow::Status ensure_open() {
    if (display_) return ok();
    const char* name = nullptr;
    if (GdkDisplay* gdk = gdk_display_get_default()) name = gdk_display_get_name(gdk);
    xlib::Display display(XOpenDisplay(name));
    if (!display) {
      return fail(std::string("cannot open the X display") + (name ? std::string(" ") + name : ""));
    }
    int xkb_event = 0, xkb_error = 0, major = XkbMajorVersion, minor = XkbMinorVersion, opcode = 0;
    if (XkbQueryExtension(display.get(), &opcode, &xkb_event, &xkb_error, &major, &minor)) {
      int supported = False;
      XkbSetDetectableAutoRepeat(display.get(), True, &supported);
    }
    root_ = DefaultRootWindow(display.get());
    num_lock_ = find_num_lock(display.get());
    watch_ =
        glib::fd_watch(ConnectionNumber(display.get()), G_IO_IN, &X11HotKeys::on_readable, this);
    display_ = std::move(display);
    return ok();
  }

  static unsigned find_num_lock(Display* display) {
    unsigned mask = 0;
    KeyCode num_lock = XKeysymToKeycode(display, XK_Num_Lock);
    if (xlib::ModifierKeymap map{XGetModifierMapping(display)}) {
      for (int m = 0; m < 8 && num_lock != 0; ++m) {
        for (int k = 0; k < map->max_keypermod; ++k) {
          if (map->modifiermap[m * map->max_keypermod + k] == num_lock) mask = 1u << m;
        }
      }
    }
    return mask ? mask : static_cast<unsigned>(Mod2Mask);
  }

  // Events already read into Xlib's queue do not make the socket readable:
  // drain them from an idle callback after every request that waited for a reply.
  void schedule_drain() {
    if (idle_) return;
    idle_ = glib::idle(
        [](gpointer self) -> gboolean {
          auto* hotkeys = static_cast<X11HotKeys*>(self);
          {
            std::lock_guard lock(hotkeys->mutex_);
            hotkeys->idle_.reset();
          }
          guarded([&] { hotkeys->dispatch(); });
          return G_SOURCE_REMOVE;
        },
        this);
  }

  static gboolean on_readable(gint, GIOCondition, gpointer self) {
    guarded([&] { static_cast<X11HotKeys*>(self)->dispatch(); });
    return G_SOURCE_CONTINUE;
  }

  // Reads every pending event and runs the matching handlers, outside the lock
  // (a handler may register or unregister hot keys).
  void dispatch() {
    std::vector<std::pair<HotKeyHandler, std::pair<Accelerator, HotKeyState>>> calls;
    {
      std::lock_guard lock(mutex_);
      if (!display_) return;
      while (XPending(display_.get()) > 0) {
        XEvent event;
        XNextEvent(display_.get(), &event);
        if (event.type == KeyPress) {
          const unsigned mods = event.xkey.state & kModifierMask;
          for (auto& [name, entry] : entries_) {
            if (entry.code == event.xkey.keycode && entry.modifiers == mods) {
              entry.down = true;
              calls.push_back({entry.handler, {entry.accelerator, HotKeyState::pressed}});
            }
          }
        } else if (event.type == KeyRelease) {
          for (auto& [name, entry] : entries_) {
            if (entry.code == event.xkey.keycode && entry.down) {
              entry.down = false;
              calls.push_back({entry.handler, {entry.accelerator, HotKeyState::released}});
            }
          }
        }
      }
    }
    for (auto& [handler, args] : calls) {
      if (handler) handler(args.first, args.second);
    }
  }

  mutable std::mutex mutex_;
  std::map<std::string, Entry> entries_;
  xlib::Display display_;
  ::Window root_ = 0;
  unsigned num_lock_ = Mod2Mask;
  glib::Source watch_;
  glib::Source idle_;
};

}  // namespace

std::unique_ptr<HotKeyService> make_x11_hotkeys() { return std::make_unique<X11HotKeys>(); }

}  // namespace brindlow::desktop::gtk
