// The GTK 3 + WebKitGTK 4.1 backend of the desktop layer (X11).
//
// One WebKitWebContext serves every window: website data persists under
// $XDG_DATA_HOME/<storage name> (and caches under $XDG_CACHE_HOME), and the
// local scheme "brindlow" is registered on it as secure and CORS-enabled and
// answered from the requesting window's PageHooks::serve.
//
// WebDriver: a process started by WebKitWebDriver (which sets
// WEBKIT_INSPECTOR_SERVER) with BRINDLOW_AUTOMATION=1 in its environment
// allows automation on the context and hands the driver the main window's
// view. Either variable alone leaves automation off, so a developer's remote
// inspector never turns it on by accident.
#pragma once

#include <webkit2/webkit2.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/owned.h"
#include "desktop/backend.h"
#include "desktop/gtk/main_thread_gtk.h"

namespace brindlow::desktop::gtk {

class GtkWebWindow;

class GtkBackend final : public Backend {
 public:
  GtkBackend();
  ~GtkBackend() override;
  GtkBackend(const GtkBackend&) = delete;
  GtkBackend& operator=(const GtkBackend&) = delete;

  Status open() override;
  MainThread& main_thread() override { return main_; }
  Result<std::shared_ptr<Window>> create_window(const WindowOptions& options,
                                                const std::string& start_uri,
                                                PageHooks hooks) override;
  int run(std::function<void()> on_ready) override;
  void quit(int code) override;
  HotKeyService& hotkeys() override { return *hotkeys_; }
  TrayService& tray() override { return *tray_; }
  Status open_url(const std::string& url) override;
  void set_icons(const std::vector<std::string>& png_images) override;

  // The web context (null before the first window).
  WebKitWebContext* web_context() const { return context_.get(); }
  // Where website data and caches are kept (empty before the first window).
  const std::string& data_directory() const { return data_dir_; }
  const std::string& cache_directory() const { return cache_dir_; }
  bool automation() const { return automation_; }

  // True when the environment asks for WebDriver automation (see above).
  static bool automation_requested();

 private:
  Status ensure_context(const std::string& storage_name);
  static int on_ready(void* self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer self);
  static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer self);

  GtkMainThread main_;
  std::unique_ptr<HotKeyService> hotkeys_;
  std::unique_ptr<TrayService> tray_;
  bool opened_ = false;

  glib::Object<WebKitWebContext> context_;
  std::string data_dir_;
  std::string cache_dir_;
  bool automation_ = false;
  std::weak_ptr<GtkWebWindow> automation_window_;

  glib::MainLoop loop_;
  glib::Source ready_source_;
  std::function<void()> ready_;
  std::atomic<int> exit_code_{0};
  std::atomic<bool> quit_requested_{false};
};

}  // namespace brindlow::desktop::gtk
