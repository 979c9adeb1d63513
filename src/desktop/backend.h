// What a window-system backend provides to the framework. The framework's own
// logic (bridge checks, dispatch, events, facilities) is shared; a backend only
// runs the loop, makes windows with web views, serves the local scheme and
// hands page messages over.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/result.h"
#include "desktop/context.h"
#include "desktop/hotkeys.h"
#include "desktop/main_thread.h"
#include "desktop/tray.h"
#include "desktop/window.h"

namespace brindlow::desktop {

// What a backend calls back into for a window's web view.
struct PageHooks {
  // A request for the local scheme: path (leading "/", query stripped), the
  // Range header if any. Returns the response; nullopt means 404.
  struct Response {
    int status = 200;
    std::string mime_type;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
  };
  std::function<std::optional<Response>(const std::string& path,
                                        const std::optional<std::string>& range)>
      serve;

  // A message posted to the "brindlow" handler (by the bridge script). page_uri is
  // the web view's current address; reply must be called exactly once, on the
  // main thread, with the reply text.
  std::function<void(std::string text, std::string page_uri,
                     std::function<void(std::string)> reply)>
      on_message;

  // Script injected at document start into the top frame of local pages only.
  std::string user_script;

  // Script injected likewise, but into the bridge's own script world
  // (kBridgeWorld), where the "brindlow" message handler is registered.
  // Page scripts and subframes cannot reach that world.
  std::string bridge_script;

  // A main-frame navigation to this URI: return false to refuse it. Asked when
  // the response arrives (only then is the main frame told from subframes).
  std::function<bool(const std::string& uri)> allow_navigation;

  // A navigation of any frame, before its request is sent (redirects too):
  // return false to refuse it there, so the request never leaves. The web
  // view does not say which frame a navigation is for, so this may refuse
  // only addresses that no frame of the page may load either.
  std::function<bool(const std::string& uri)> allow_request;

  // A new page replaces the main frame's document (the first load too). A
  // navigation that allow_navigation refuses is not reported: the page stays.
  std::function<void(const std::string& uri)> on_load_started;

  // The window's inner size changed (physical pixels), whatever changed it:
  // the program, maximising, the window manager. Main thread; reported once
  // per new size.
  std::function<void(Size inner_size)> on_resized;

  // A transparent window's translucency became available or unavailable (a
  // compositing manager started or stopped). Main thread; reported once per
  // change.
  std::function<void(bool available)> on_translucency_changed;

  // The name website data (localStorage, caches) is kept under in the user's
  // data and cache folders: the application identifier, so it survives
  // restarts. Empty: the backend's own default.
  std::string storage_name;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Opens the display and initialises the toolkit. Called after every
  // facility initialised, so a second instance never opens a display.
  virtual Status open() = 0;

  virtual MainThread& main_thread() = 0;

  // Creates a window showing start_uri. Main thread, after open().
  virtual Result<std::shared_ptr<Window>> create_window(const WindowOptions& options,
                                                        const std::string& start_uri,
                                                        PageHooks hooks) = 0;

  // Runs the loop on the calling thread; on_ready runs at its first
  // iteration. Returns the code given to quit().
  virtual int run(std::function<void()> on_ready) = 0;
  virtual void quit(int code) = 0;

  virtual HotKeyService& hotkeys() = 0;
  virtual TrayService& tray() = 0;
  virtual Status open_url(const std::string& url) = 0;

  // The program's icon in several sizes (PNG files), for every window and
  // the tray. Main thread, after open() and before the first window.
  virtual void set_icons(const std::vector<std::string>& png_images) = 0;
};

}  // namespace brindlow::desktop
