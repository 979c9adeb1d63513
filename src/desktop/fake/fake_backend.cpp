/*
 * Stands in for a desktop in memory, so that application code can run without a display. Windows,
 * hot keys and the tray keep plain state that a test can read, and failures can be set in advance
 * to make calls return errors. User input is simulated by methods that call the stored hooks and
 * handlers directly, on the calling thread. Posted work waits in one locked queue, drained either
 * by a test through pump() or by the backend's run() until quit() sets a code.
 */
#include "desktop/fake/fake_backend.h"

#include <optional>

#include <nlohmann/json.hpp>

namespace brindlow::desktop::fake {

// ---------------------------------------------------------------- main thread

void FakeMainThread::post(std::function<void()> task) {
  {
    // The lock ends before the notification, so a woken thread does not immediately block on the
    // mutex.
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  cv_.notify_all();
}

// Tasks run outside the lock, so a task may itself call post(). What it adds runs in this same
// call and is counted: one task that posts another gives 2.
std::size_t FakeMainThread::pump() {
  std::size_t n = 0;
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      if (tasks_.empty()) return n;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
    ++n;
  }
}

// The predicate is tested after the queue is drained. While waiting, only a queued task leads to
// another test, so a change made elsewhere without posting is noticed at the deadline.
bool FakeMainThread::pump_until(const std::function<bool()>& pred,
                                std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    pump();
    if (pred()) return true;
    std::unique_lock lock(mutex_);
    if (!cv_.wait_until(lock, deadline, [this] { return !tasks_.empty(); })) {
      lock.unlock();
      // A task may have arrived just as the time ran out, so the queue is drained once more before
      // the final answer.
      pump();
      return pred();
    }
  }
}

// `stop` is evaluated with the mutex held, so it must not call post(). A queued task wins over a
// stop request; nullopt comes back only when the queue is empty.
std::optional<std::function<void()>> FakeMainThread::wait_task(const std::function<bool()>& stop) {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [&] { return !tasks_.empty() || stop(); });
  if (tasks_.empty()) return std::nullopt;
  auto task = std::move(tasks_.front());
  tasks_.pop_front();
  return task;
}

// Adds no task; it makes wait_task() evaluate its stop condition again.
void FakeMainThread::wake() { cv_.notify_all(); }

// ---------------------------------------------------------------- window

FakeWindow::FakeWindow(const WindowOptions& o, std::string u, PageHooks h)
    : options(o), uri(std::move(u)), hooks(std::move(h)), label_(o.label) {
  state.visible = o.visible;
  state.focused = o.focus;
  state.always_on_top = o.always_on_top;
  state.skip_taskbar = o.skip_taskbar;
  // The conversion drops fractions, so a width of 800.7 becomes 800.
  state.size = {static_cast<std::uint32_t>(o.width), static_cast<std::uint32_t>(o.height)};
}

// The call is logged before the failure lookup, so `calls` includes those that fail. The setters
// change `state` only when this returns ok.
Status FakeWindow::record(const std::string& method) {
  calls.push_back(method);
  auto it = failures.find(method);
  if (it != failures.end()) return fail(it->second);
  return ok();
}

// #method turns the name into the lookup key, so an entry "is_visible" in `failures` makes that
// query fail. Queries are not added to `calls`.
#define FAKE_QUERY(type, method, expr)                 \
  Result<type> FakeWindow::method() const {            \
    auto it = failures.find(#method);                  \
    if (it != failures.end()) return fail(it->second); \
    return expr;                                       \
  }
FAKE_QUERY(bool, is_visible, state.visible)
FAKE_QUERY(bool, is_minimized, state.minimized)
FAKE_QUERY(bool, is_maximized, state.maximized)
FAKE_QUERY(bool, is_focused, state.focused)
FAKE_QUERY(bool, is_always_on_top, state.always_on_top)
FAKE_QUERY(Position, outer_position, state.position)
FAKE_QUERY(Size, outer_size, state.size)
FAKE_QUERY(Size, inner_size, state.size)
FAKE_QUERY(double, scale_factor, 1.0)
#undef FAKE_QUERY

Status FakeWindow::show() {
  auto s = record("show");
  if (s) state.visible = true;
  return s;
}
Status FakeWindow::hide() {
  auto s = record("hide");
  if (s) {
    // A hidden window gives up focus, and show() does not give it back.
    state.visible = false;
    state.focused = false;
  }
  return s;
}
Status FakeWindow::minimize() {
  auto s = record("minimize");
  if (s) {
    state.minimized = true;
    state.focused = false;
  }
  return s;
}
Status FakeWindow::unminimize() {
  auto s = record("unminimize");
  if (s) state.minimized = false;
  return s;
}
Status FakeWindow::toggle_maximize() {
  auto s = record("toggle_maximize");
  if (s) state.maximized = !state.maximized;
  return s;
}
Status FakeWindow::set_focus() {
  auto s = record("set_focus");
  if (s) state.focused = true;
  return s;
}
Status FakeWindow::set_position(Position p) {
  auto s = record("set_position");
  if (s) state.position = p;
  return s;
}
Status FakeWindow::set_always_on_top(bool enabled) {
  auto s = record("set_always_on_top");
  if (s) state.always_on_top = enabled;
  return s;
}
Status FakeWindow::set_skip_taskbar(bool enabled) {
  auto s = record("set_skip_taskbar");
  if (s) state.skip_taskbar = enabled;
  return s;
}
Status FakeWindow::set_ignore_cursor_events(bool enabled) {
  auto s = record("set_ignore_cursor_events");
  if (s) state.ignore_cursor = enabled;
  return s;
}
Status FakeWindow::start_dragging() { return record("start_dragging"); }
Status FakeWindow::set_theme(std::optional<std::string> theme) {
  auto s = record("set_theme");
  if (s) state.theme = std::move(theme);
  return s;
}
// The request is stored either way, but the result says whether it takes effect: true needs a
// window created transparent and compositing running. The return value does not depend on the
// argument.
Result<bool> FakeWindow::set_translucent(bool translucent) {
  if (auto s = record("set_translucent"); !s) return fail(s.error());
  state.translucent = translucent;
  return options.transparent && state.compositing;
}
Status FakeWindow::request_close() {
  auto s = record("request_close");
  if (!s) return s;
  // The result is ignored, so a close that the handler vetoes still returns ok; state.closed tells
  // the two apart.
  user_close();
  return ok();
}
void FakeWindow::set_close_handler(std::function<CloseAction()> handler) {
  close_handler_ = std::move(handler);
}
// Without a handler the window closes. Returns false only when the handler asks to keep it open,
// and the state is then unchanged.
bool FakeWindow::user_close() {
  if (close_handler_ && close_handler_() == CloseAction::keep_open) return false;
  state.closed = true;
  state.visible = false;
  return true;
}

void FakeWindow::resize_by_user(Size size) {
  // An unchanged size is not reported, so the hook sees real changes only.
  if (size == state.size) return;
  state.size = size;
  if (hooks.on_resized) hooks.on_resized(size);
}

void FakeWindow::set_compositing(bool running) {
  if (running == state.compositing) return;
  state.compositing = running;
  // The state changes for every window, but the hook is called only for those created transparent.
  if (options.transparent && hooks.on_translucency_changed) hooks.on_translucency_changed(running);
}

Status FakeWindow::eval(const std::string& script) {
  auto s = record("eval");
  if (s) scripts.push_back(script);
  return s;
}

std::vector<DeliveredEvent> FakeWindow::events() const {
  // A script holds one or more calls, joined by ";":
  // window.__BRINDLOW_HOST__&&window.__BRINDLOW_HOST__.__emit("name","payload")
  // where both arguments are JavaScript string literals that are also valid
  // JSON strings.
  auto read_string = [](const std::string& s, std::size_t& i) -> std::optional<std::string> {
    if (i >= s.size() || s[i] != '"') return std::nullopt;
    // The scan for the closing quote steps over two characters at a backslash, so an escaped quote
    // does not end the literal. JSON parsing then decodes the escapes, and `i` ends up just past
    // the closing quote.
    std::size_t j = i + 1;
    while (j < s.size() && s[j] != '"') j += s[j] == '\\' ? 2 : 1;
    if (j >= s.size()) return std::nullopt;
    auto parsed = nlohmann::json::parse(s.substr(i, j - i + 1), nullptr, false);
    i = j + 1;
    if (!parsed.is_string()) return std::nullopt;
    return parsed.get<std::string>();
  };
  std::vector<DeliveredEvent> out;
  constexpr std::string_view marker = ".__emit(";
  for (const auto& s : scripts) {
    for (auto at = s.find(marker); at != std::string::npos; at = s.find(marker, at + 1)) {
      std::size_t i = at + marker.size();
      auto event = read_string(s, i);
      // A marker without a readable name and a comma is skipped, and the search goes on from the
      // next character.
      if (!event || i >= s.size() || s[i] != ',') continue;
      ++i;
      auto payload = read_string(s, i);
      if (payload) out.push_back({*event, *payload});
    }
  }
  return out;
}

void FakeWindow::post_from_page(const std::string& text, std::function<void(std::string)> on_reply,
                                const std::string& page_uri) {
  // An empty page_uri means the message comes from the start page. on_message is called without a
  // check, so it must be set.
  hooks.on_message(text, page_uri.empty() ? uri : page_uri, std::move(on_reply));
}

// ---------------------------------------------------------------- hot keys

bool FakeHotKeys::is_registered(const Accelerator& a) const {
  return handlers_.contains(a.to_string());
}

Status FakeHotKeys::register_hotkey(const Accelerator& a, HotKeyHandler handler) {
  // The text form is the key, so two accelerators count as the same hot key when to_string()
  // agrees.
  std::string key = a.to_string();
  if (held_elsewhere.contains(key)) {
    return fail("the hot key " + key + " is already registered by another program");
  }
  if (handlers_.contains(key)) return fail("the hot key " + key + " is already registered");
  handlers_[key] = {a, std::move(handler)};
  return ok();
}

Status FakeHotKeys::unregister(const Accelerator& a) {
  // Removing a hot key that is not registered also succeeds.
  handlers_.erase(a.to_string());
  return ok();
}

bool FakeHotKeys::press(const Accelerator& a) {
  auto it = handlers_.find(a.to_string());
  if (it == handlers_.end()) return false;
  // Called through a copy, because the handler may unregister its own hot key, which would destroy
  // the stored function while it runs.
  auto handler = it->second.second;
  handler(a, HotKeyState::pressed);
  return true;
}

bool FakeHotKeys::release(const Accelerator& a) {
  auto it = handlers_.find(a.to_string());
  if (it == handlers_.end()) return false;
  auto handler = it->second.second;
  handler(a, HotKeyState::released);
  return true;
}

std::vector<std::string> FakeHotKeys::registered() const {
  std::vector<std::string> out;
  for (auto& [k, v] : handlers_) out.push_back(k);
  return out;
}

// ---------------------------------------------------------------- tray

Status FakeTray::create(TrayOptions o) {
  if (create_failure) return fail(*create_failure);
  options = std::move(o);
  created_ = true;
  visible = true;
  return ok();
}

Status FakeTray::set_visible(bool v) {
  if (visibility_failure) return fail(*visibility_failure);
  // A tray must have been created before it can be shown or hidden, though a preset failure is
  // reported first.
  if (!created_) return fail("tray icon not found");
  visible = v;
  return ok();
}

void FakeTray::select(const std::string& item_id) {
  if (options.on_menu) options.on_menu(item_id);
}

void FakeTray::click(MouseButton button, MouseButtonState state) {
  if (options.on_icon) options.on_icon(TrayIconEvent{button, state});
}

// ---------------------------------------------------------------- backend

namespace {
FakeBackend* g_last = nullptr;
std::function<void(FakeBackend&)>& create_hook() {
  // Built on first use, so a hook can be set during static initialisation in any order.
  static std::function<void(FakeBackend&)> hook;
  return hook;
}
}  // namespace

void FakeBackend::on_create(std::function<void(FakeBackend&)> hook) { create_hook() = std::move(hook); }

FakeBackend::FakeBackend() {
  // Set before the hook runs, so last() already gives this backend inside it.
  g_last = this;
  if (create_hook()) create_hook()(*this);
}
FakeBackend::~FakeBackend() {
  // Destroying an older backend must not clear the pointer to a newer one.
  if (g_last == this) g_last = nullptr;
}

FakeBackend* FakeBackend::last() { return g_last; }

Status FakeBackend::open() {
  if (open_failure) return fail(*open_failure);
  opened_ = true;
  // The thread that opens the backend becomes its main thread.
  main_.adopt_current_thread();
  return ok();
}

Result<std::shared_ptr<Window>> FakeBackend::create_window(const WindowOptions& options,
                                                           const std::string& start_uri,
                                                           PageHooks hooks) {
  auto w = std::make_shared<FakeWindow>(options, start_uri, std::move(hooks));
  // A second window with the same label replaces the first in this map; the old one lives on while
  // others hold it.
  windows_[options.label] = w;
  return std::shared_ptr<Window>(w);
}

int FakeBackend::run(std::function<void()> on_ready) {
  running_ = true;
  // Cleared before on_ready, so a code from an earlier run does not count but quit(3) inside
  // on_ready does: the loop is skipped and 3 is returned. Tasks still queued after a quit stay in
  // the queue.
  quit_code_.reset();
  on_ready();
  while (!quit_code_) {
    auto task = main_.wait_task([this] { return quit_code_.has_value(); });
    if (task) (*task)();
  }
  running_ = false;
  return *quit_code_;
}

void FakeBackend::quit(int code) {
  // The first code wins: quit(0) followed by quit(5) ends the run with 0.
  if (!quit_code_) quit_code_ = code;
  main_.wake();
}

Status FakeBackend::open_url(const std::string& url) {
  if (open_url_failure) return fail(*open_url_failure);
  opened_urls.push_back(url);
  return ok();
}

std::shared_ptr<FakeWindow> FakeBackend::window(const std::string& label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

}  // namespace brindlow::desktop::fake

namespace brindlow::desktop {
// Defines the factory in the outer namespace, so a program linked with this file gets the
// in-memory backend.
std::unique_ptr<Backend> make_backend() { return std::make_unique<fake::FakeBackend>(); }
}  // namespace brindlow::desktop
