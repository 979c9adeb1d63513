// The single-instance guard: one running program per user; a later start
// hands its arguments to the running one.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "desktop/app.h"

namespace brindlow::desktop {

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
  void on_exit(App&) override { release(); }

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

}  // namespace brindlow::desktop
