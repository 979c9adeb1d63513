// A top-level window of the program with its web view. All methods must be
// called on the main thread (use App::main_thread().run from elsewhere).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/result.h"

namespace brindlow::desktop {

// Physical pixels, desktop coordinates.
struct Position {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const Position&) const = default;
};

struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const Size&) const = default;
};

enum class CloseAction { close, keep_open };

class Window {
 public:
  virtual ~Window() = default;

  virtual const std::string& label() const = 0;

  virtual Result<bool> is_visible() const = 0;
  virtual Result<bool> is_minimized() const = 0;
  virtual Result<bool> is_maximized() const = 0;
  virtual Result<bool> is_focused() const = 0;
  virtual Result<bool> is_always_on_top() const = 0;
  virtual Result<Position> outer_position() const = 0;
  virtual Result<Size> outer_size() const = 0;
  virtual Result<Size> inner_size() const = 0;
  virtual Result<double> scale_factor() const = 0;

  virtual Status show() = 0;
  virtual Status hide() = 0;
  virtual Status minimize() = 0;
  virtual Status unminimize() = 0;
  virtual Status toggle_maximize() = 0;
  virtual Status set_focus() = 0;
  virtual Status set_position(Position position) = 0;
  virtual Status set_always_on_top(bool enabled) = 0;
  virtual Status set_skip_taskbar(bool enabled) = 0;
  virtual Status set_ignore_cursor_events(bool enabled) = 0;
  virtual Status start_dragging() = 0;
  // "light", "dark" or nullopt for the system's choice.
  virtual Status set_theme(std::optional<std::string> theme) = 0;

  // Whether what lies behind the window shows through the page's
  // transparent parts: a transparent window under a running compositing
  // manager. `translucent` tells whether the page draws translucent content
  // now, so the backend renders it in a way that keeps it translucent.
  virtual Result<bool> set_translucent(bool translucent) = 0;

  // Asks the window to close as the user's close button does: the close
  // handler may refuse.
  virtual Status request_close() = 0;

  // Called on the main thread for every close request; keep_open refuses it.
  // Without a handler the window closes.
  virtual void set_close_handler(std::function<CloseAction()> handler) = 0;

  // The window system's handle (an X11 window id on Linux; 0 when none), for
  // the platform layer's per-window services.
  virtual std::uint64_t native_handle() const = 0;

  // Runs a script in the top frame of the window's web view.
  virtual Status eval(const std::string& script) = 0;
};

}  // namespace brindlow::desktop
