// A test host for the real GTK/WebKitGTK backend: it builds an App with the
// desktop Builder, make_backend(), a table of test pages and a test command
// handler, runs the event loop and runs the test's body on the main thread
// once the main window's first page has loaded. The body waits for
// conditions by iterating the loop (bounded), and can run scripts in the page.
//
// Also here: a tiny HTTP server for pages of another origin, an HTTP client
// (for WebDriver), child processes of this test binary (for restarts and exit
// codes) and X11 property readers on a connection of the test's own.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "desktop/app.h"
#include "desktop/context.h"

namespace brindlow::desktop::gtk {
class GtkWebWindow;
}

namespace brindlow::gtk_test {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// Pages served at the local origin, by path.
class TestPages final : public desktop::AssetSource {
 public:
  TestPages& add(std::string path, std::string mime_type, std::string bytes);
  TestPages& html(std::string path, std::string body) {
    return add(std::move(path), "text/html", std::move(body));
  }
  std::optional<desktop::Asset> resolve(std::string_view path) const override;

 private:
  std::map<std::string, desktop::Asset, std::less<>> files_;
};

struct HostConfig {
  std::string identifier = "com.brindlow.test";
  // Website data goes to <data_home>/<identifier>; empty: a fresh temporary
  // folder that the host removes at the end.
  std::string data_home;
  std::string content_security_policy;
  // Window "main": the program's own options unless a test changes them.
  desktop::WindowOptions window = main_window_options();
  // Commands granted besides the test commands.
  std::vector<std::string> extra_commands;

  static desktop::WindowOptions main_window_options();
};

// The test commands the handler answers. Granted to window "main" except
// "test.denied" (handled, but never granted).
//   test.echo   {…}            → the argument object
//   test.add    {a, b: int32}  → a + b; argument errors as the program words them
//   test.fail   {}             → rejects with "it failed on purpose"
//   test.count  {}             → null (counts calls)
//   test.async  {value}        → value, replied from another thread
//   test.throw  {}             → throws (a failure on the loop)
//   test.denied {}             → null (must never run)
class TestHost {
 public:
  TestHost(TestPages pages, HostConfig config = {});
  ~TestHost();
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  // Builds the application and runs it; body runs on the main thread once
  // the main window's first page has finished loading (a failed start makes
  // the test fail and skips the body). Returns the loop's exit code.
  int run(const std::function<void(TestHost&)>& body);

  desktop::App& app() { return *app_; }
  desktop::gtk::GtkWebWindow& window() { return *window_; }
  std::shared_ptr<desktop::Window> window_handle() { return window_handle_; }
  const std::string& data_home() const { return data_home_; }

  // Iterates the main loop until the condition holds or the time is up;
  // returns the condition's last value.
  bool wait_until(const std::function<bool()>& condition,
                  std::chrono::milliseconds timeout = 15s);

  // Runs the body of an async function in the main window's top frame and
  // returns its result as JSON (undefined is null). In the page's own world,
  // or in the named script world (the bridge's, to act as its script).
  Result<Json> js(const std::string& async_body, std::chrono::milliseconds timeout = 15s,
                  const char* world = nullptr);

  // Calls window.__BRINDLOW_HOST__.invoke in the page: {"ok":true,"value":…}
  // or {"ok":false,"error":…}.
  Json invoke(const std::string& command, const Json& args = Json::object());

  // How often the test handler ran a command.
  int calls(const std::string& command) const;

  // The page loads the application was told about (window label, address).
  const std::vector<std::pair<std::string, std::string>>& page_loads() const { return page_loads_; }

  // Main-frame loads that finished / failed since the start.
  int loads_finished() const { return loads_finished_; }
  int loads_failed() const { return loads_failed_; }

  // The per-start bridge key, read from the injected script (tests use it to
  // act as a page of another origin that somehow learned it).
  std::string bridge_key() const;

 private:
  bool handle(desktop::App& app, desktop::Invocation& call);
  static void on_load_changed(void* view, int event, void* self);
  static int on_load_failed(void* view, int event, const char* uri, void* error, void* self);

  TestPages pages_;
  HostConfig config_;
  std::string data_home_;
  bool own_data_home_ = false;
  desktop::App* app_ = nullptr;
  std::shared_ptr<desktop::Window> window_handle_;
  desktop::gtk::GtkWebWindow* window_ = nullptr;
  std::map<std::string, int> calls_;
  std::vector<std::pair<std::string, std::string>> page_loads_;
  int loads_finished_ = 0;
  int loads_failed_ = 0;
};

// A blocking HTTP/1.1 server on 127.0.0.1 (ephemeral port) for pages of
// another origin; answers GET with the registered files, 404 otherwise.
class TestHttpServer {
 public:
  TestHttpServer();
  ~TestHttpServer();
  // A "Location" header makes the answer a 302 redirect.
  void set(std::string path, std::string content_type, std::string body,
           std::vector<std::pair<std::string, std::string>> headers = {});
  int port() const { return port_; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  bool requested(const std::string& path) const;

 private:
  void serve();
  int fd_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  mutable std::mutex mutex_;
  struct File {
    std::string content_type;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
  };
  std::map<std::string, File> files_;
  std::vector<std::string> seen_;
  std::thread thread_;
};

struct HttpReply {
  int status = 0;
  std::string body;
};
// One request with "Connection: close"; nullopt when nothing answered.
std::optional<HttpReply> http_call(int port, const std::string& method, const std::string& path,
                                   const std::string& body = {},
                                   std::chrono::milliseconds timeout = 60s);

// This test binary started again in a child mode (see run_child_mode in the
// harness source); the child runs instead of the tests.
struct ChildResult {
  int exit_code = -1;  // -1: killed after the time-out
  std::string out;
  std::string err;
};
ChildResult run_child(const std::string& mode, const std::map<std::string, std::string>& env = {},
                      std::chrono::milliseconds timeout = 60s);

// A child mode: "name" or "name:argument" in BRINDLOW_GTK_TEST_CHILD. The
// function's result is the child's exit code. Register at static
// initialisation: `const bool registered = register_child_mode(...)`.
using ChildMain = std::function<int(const std::string& argument)>;
bool register_child_mode(const std::string& name, ChildMain main);

// The command line that starts this binary in a child mode (the mode itself
// goes in BRINDLOW_GTK_TEST_CHILD), for programs that start it (WebDriver).
std::vector<std::string> child_command_line();

// Iterates the main loop until the condition holds or the time (scaled by
// the time-out scale) is up; a tick wakes the loop now and then for
// conditions that change outside it (the X server's state, other threads).
// Waits off the main loop take brindlow::testing::wait_until.
bool pump_until(const std::function<bool()>& condition,
                std::chrono::milliseconds timeout = std::chrono::seconds(10));

// A free TCP port on 127.0.0.1.
int free_port();

// A fresh temporary folder; removed with remove_tree.
std::string make_temp_dir(const std::string& prefix);
void remove_tree(const std::string& path);

// X11 reads on a display connection of the test's own (not GDK's).
namespace x {
bool display_available();
std::uint64_t root();
// A window manager announces itself on the root window (EWMH).
bool window_manager_running();
struct Geometry {
  int x = 0, y = 0;
  unsigned width = 0, height = 0;
};
std::optional<Geometry> geometry(std::uint64_t window);  // root coordinates
// Mapped, with every ancestor mapped (map state IsViewable).
bool viewable(std::uint64_t window);
// The atom names of _NET_WM_STATE.
std::vector<std::string> net_wm_state(std::uint64_t window);
// Four 32-bit items of a CARDINAL property (_NET_FRAME_EXTENTS).
std::optional<std::vector<long>> cardinals(std::uint64_t window, const std::string& property);
// _MOTIF_WM_HINTS as five longs (flags, functions, decorations, …).
std::optional<std::vector<long>> motif_hints(std::uint64_t window);
std::string wm_name(std::uint64_t window);
// The sizes (width, height) of the images in _NET_WM_ICON, in order.
std::vector<std::pair<long, long>> icon_sizes(std::uint64_t window);
// The top-level (child of the root) under a root position, and the deepest
// window there that takes pointer input.
std::uint64_t window_at(int x, int y);
// Moves the pointer (XTest) and presses/releases button 1.
void move_pointer(int x, int y);
void button(bool press);
}  // namespace x

}  // namespace brindlow::gtk_test
