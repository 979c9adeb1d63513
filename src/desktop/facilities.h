// The framework's facilities: the core commands (application and window),
// the URL opener, global shortcuts, the updater, the process facility and the
// single-instance guard.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "desktop/app.h"

namespace brindlow::desktop {

// "app.*" and "window.*": identity and the calling window's own actions. The
// builder adds it before every registered facility.
//
// It also gives pages drag regions: a press of the primary button on an
// element that itself carries kDragRegionAttribute (not on its children)
// moves the window once the pointer moves with the button held
// ("window.start_dragging"), and a double press toggles maximising
// ("window.toggle_maximize"). The move starts at the first movement rather
// than at the press because the window manager takes the pointer for a move:
// a plain click or double click then still reaches the page. The window
// commands must be granted for this to work.
class CoreFacility final : public Facility {
 public:
  static constexpr std::string_view kDragRegionAttribute = "data-brindlow-drag-region";

  std::string_view name() const override { return "core"; }
  Status initialize(App&) override { return ok(); }
  bool handle(App& app, Invocation& call) override;
  std::vector<std::string> page_scripts() const override;
};

// "opener.open_url", and optionally a page script that opens outside links
// (target "_blank", or clicked with Ctrl or Shift) in the default browser.
class OpenerFacility final : public Facility {
 public:
  explicit OpenerFacility(bool intercept_links) : intercept_links_(intercept_links) {}
  std::string_view name() const override { return "opener"; }
  Status initialize(App&) override { return ok(); }
  bool handle(App& app, Invocation& call) override;
  std::vector<std::string> page_scripts() const override;

  // True for the schemes the opener may open: http, https, mailto, tel.
  static bool allowed_url(std::string_view url);

 private:
  bool intercept_links_;
};

// "global_shortcut.register/unregister/is_registered" over the hot-key
// service; pressed and released events go to the page's channel.
class GlobalShortcutFacility final : public Facility {
 public:
  std::string_view name() const override { return "global-shortcut"; }
  Status initialize(App&) override { return ok(); }
  bool handle(App& app, Invocation& call) override;
};

// "updater.*": checking, downloading and installing signed packages.
class UpdaterFacility final : public Facility {
 public:
  explicit UpdaterFacility(UpdaterSettings settings = {}) : settings_(std::move(settings)) {}
  std::string_view name() const override { return "updater"; }
  Status initialize(App&) override { return ok(); }
  bool handle(App& app, Invocation& call) override;

 private:
  UpdaterSettings settings_;
};

class SingleInstanceFacility;

// "process.restart": releases the single-instance guard, starts the program
// again with the same arguments and exits with 0.
class ProcessFacility final : public Facility {
 public:
  std::string_view name() const override { return "process"; }
  Status initialize(App&) override { return ok(); }
  bool handle(App& app, Invocation& call) override;
  // Restarts the program; returns only on failure.
  static std::string restart(App& app);
};

// One instance per user. The first instance listens on a Unix socket in a
// private folder (mode 0700) of $XDG_RUNTIME_DIR; a later start sends it its
// working directory and arguments as one length-prefixed JSON message and
// exits with 0 before any display is opened. Only a peer of the same user is
// accepted, and the message is framed, so any argument text arrives unchanged.
class SingleInstanceFacility final : public Facility {
 public:
  using Callback = std::function<void(App& app, std::vector<std::string> args, std::string cwd)>;

  explicit SingleInstanceFacility(Callback callback);
  ~SingleInstanceFacility() override;

  std::string_view name() const override { return "single-instance"; }
  // The check: becomes the first instance, or hands over and ends the process.
  Status initialize(App& app) override;
  void on_exit(App& app) override { release(); }

  // Stops listening and frees the guard (before a restart, at exit).
  void release();

  // The folder the guard uses for an application identifier.
  static std::string guard_dir(std::string_view identifier);

 private:
  void serve(App* app);

  Callback callback_;
  std::mutex mutex_;
  int listen_fd_ = -1;
  int lock_fd_ = -1;
  int wake_fd_[2] = {-1, -1};
  std::string socket_path_;
  std::thread thread_;
};

// Debug notation of an argument list: ["a", "b \"c\""].
std::string debug_list(const std::vector<std::string>& items);

}  // namespace brindlow::desktop
