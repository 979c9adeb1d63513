// A deterministic, scriptable desktop backend for unit tests. It records what
// the program does to windows, the tray, hot keys and the opener, lets a test
// post page messages, press hot keys and click the tray, and injects failures.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "desktop/backend.h"

namespace brindlow::desktop::fake {

class FakeMainThread final : public MainThread {
 public:
  FakeMainThread() : owner_(std::this_thread::get_id()) {}
  bool is_current() const override { return std::this_thread::get_id() == owner_; }
  void post(std::function<void()> task) override;
  // Makes the calling thread the main thread.
  void adopt_current_thread() { owner_ = std::this_thread::get_id(); }

  // Runs the queued tasks (main thread only); returns how many ran.
  std::size_t pump();
  // Runs tasks as they arrive until pred() holds or the time-out passes.
  bool pump_until(const std::function<bool()>& pred,
                  std::chrono::milliseconds timeout = std::chrono::seconds(5));

  // Waits for a task or a quit, for the fake event loop.
  std::optional<std::function<void()>> wait_task(const std::function<bool()>& stop);
  void wake();

 private:
  std::thread::id owner_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> tasks_;
};

// A recorded event delivered to a window's page.
struct DeliveredEvent {
  std::string event;
  std::string payload;  // the JSON text
};

class FakeWindow final : public Window {
 public:
  FakeWindow(const WindowOptions& options, std::string uri, PageHooks hooks);

  const std::string& label() const override { return label_; }
  Result<bool> is_visible() const override;
  Result<bool> is_minimized() const override;
  Result<bool> is_maximized() const override;
  Result<bool> is_focused() const override;
  Result<bool> is_always_on_top() const override;
  Result<Position> outer_position() const override;
  Result<Size> outer_size() const override;
  Result<Size> inner_size() const override;
  Result<double> scale_factor() const override;
  Status show() override;
  Status hide() override;
  Status minimize() override;
  Status unminimize() override;
  Status toggle_maximize() override;
  Status set_focus() override;
  Status set_position(Position position) override;
  Status set_always_on_top(bool enabled) override;
  Status set_skip_taskbar(bool enabled) override;
  Status set_ignore_cursor_events(bool enabled) override;
  Status start_dragging() override;
  Status set_theme(std::optional<std::string> theme) override;
  Result<bool> set_translucent(bool translucent) override;
  Status request_close() override;
  void set_close_handler(std::function<CloseAction()> handler) override;
  std::uint64_t native_handle() const override { return native_handle_; }
  Status eval(const std::string& script) override;

  // ---- test controls (all on the main thread)

  // The window's state as the program left it.
  struct State {
    bool visible = true;
    bool minimized = false;
    bool maximized = false;
    bool focused = true;
    bool always_on_top = false;
    bool skip_taskbar = false;
    bool ignore_cursor = false;
    bool closed = false;
    Position position{100, 100};
    Size size{1280, 900};
    std::optional<std::string> theme;
    // What the page last said of its content (set_translucent).
    bool translucent = false;
    // Whether a compositing manager runs (see set_compositing).
    bool compositing = false;
  };
  State state;
  WindowOptions options;
  std::string uri;
  PageHooks hooks;

  // Every call made on the window, by method name ("show", "set_position", ...).
  std::vector<std::string> calls;
  // Makes a method fail with this message until cleared.
  std::map<std::string, std::string> failures;
  // Scripts run in the page.
  std::vector<std::string> scripts;

  // Events delivered to the page, decoded from the evaluated scripts.
  std::vector<DeliveredEvent> events() const;

  // Posts a message from the page (as the injected script would), with the
  // page at uri (the window's own address when empty); the reply text arrives
  // through on_reply.
  void post_from_page(const std::string& text, std::function<void(std::string)> on_reply,
                      const std::string& page_uri = {});

  // The user clicks the close button; true when the window closed.
  bool user_close();

  // The window takes a new inner size from outside the program (the user,
  // the window manager); reported to the framework as a real window does,
  // once per new size.
  void resize_by_user(Size size);

  // A compositing manager starts or stops; a transparent window reports its
  // translucency to the framework as a real window does, once per change.
  void set_compositing(bool running);

  std::uint64_t native_handle_ = 0x4200001;

 private:
  Status record(const std::string& method);
  std::string label_;
  std::function<CloseAction()> close_handler_;
};

class FakeHotKeys final : public HotKeyService {
 public:
  bool is_registered(const Accelerator& accelerator) const override;
  Status register_hotkey(const Accelerator& accelerator, HotKeyHandler handler) override;
  Status unregister(const Accelerator& accelerator) override;

  // Combinations another program holds.
  std::set<std::string> held_elsewhere;
  // Simulates the user pressing or releasing a registered combination.
  bool press(const Accelerator& accelerator);
  bool release(const Accelerator& accelerator);
  std::vector<std::string> registered() const;

 private:
  std::map<std::string, std::pair<Accelerator, HotKeyHandler>> handlers_;
};

class FakeTray final : public TrayService {
 public:
  Status create(TrayOptions options) override;
  Status set_visible(bool visible) override;
  bool exists() const override { return created_; }

  std::optional<std::string> create_failure;
  std::optional<std::string> visibility_failure;
  bool visible = false;
  TrayOptions options;

  void select(const std::string& item_id);
  void click(MouseButton button, MouseButtonState state);

 private:
  bool created_ = false;
};

class FakeBackend final : public Backend {
 public:
  FakeBackend();
  ~FakeBackend() override;

  Status open() override;
  MainThread& main_thread() override { return main_; }
  Result<std::shared_ptr<Window>> create_window(const WindowOptions& options,
                                                const std::string& start_uri,
                                                PageHooks hooks) override;
  int run(std::function<void()> on_ready) override;
  void quit(int code) override;
  HotKeyService& hotkeys() override { return hotkeys_; }
  TrayService& tray() override { return tray_; }
  Status open_url(const std::string& url) override;
  void set_icons(const std::vector<std::string>& png_images) override { icons = png_images; }

  // ---- test controls
  FakeMainThread& fake_main() { return main_; }
  FakeHotKeys& fake_hotkeys() { return hotkeys_; }
  FakeTray& fake_tray() { return tray_; }
  std::shared_ptr<FakeWindow> window(const std::string& label) const;
  bool opened() const { return opened_; }
  std::optional<int> quit_code() const { return quit_code_; }
  std::vector<std::string> opened_urls;
  std::optional<std::string> open_url_failure;
  // The icon images given by set_icons.
  std::vector<std::string> icons;
  std::optional<std::string> open_failure;

  // The backend most recently made by make_backend() (for tests that go
  // through code calling make_backend themselves).
  static FakeBackend* last();
  // Runs for every fake backend made from now on (for test programs that go
  // through the real start-up routine).
  static void on_create(std::function<void(FakeBackend&)> hook);

 private:
  FakeMainThread main_;
  FakeHotKeys hotkeys_;
  FakeTray tray_;
  std::map<std::string, std::shared_ptr<FakeWindow>> windows_;
  bool opened_ = false;
  bool running_ = false;
  std::optional<int> quit_code_;
};

}  // namespace brindlow::desktop::fake
