// The desktop application framework: a builder with facilities and managed
// state, the running application handle that commands and callbacks receive,
// and the event loop.
#pragma once

#include <chrono>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "common/result.h"
#include "desktop/context.h"
#include "desktop/hotkeys.h"
#include "desktop/invocation.h"
#include "desktop/main_thread.h"
#include "desktop/tray.h"
#include "desktop/window.h"

namespace brindlow::desktop {

class App;
class Backend;

// A facility of the framework (URL opener, global shortcuts, updater, process,
// single-instance guard, ...). Facilities are initialised in registration order
// when the application is built, before the display is opened.
class Facility {
 public:
  virtual ~Facility() = default;
  virtual std::string_view name() const = 0;
  virtual Status initialize(App& app) = 0;
  // Framework commands this facility answers. Returns true when it took the
  // call (it then owns the reply).
  virtual bool handle(App& app, Invocation& call);
  // Scripts injected into the top frame of every local page at document start.
  virtual std::vector<std::string> page_scripts() const;
  // Runs once on the main thread when the event loop has ended.
  virtual void on_exit(App& app);
};

// The application handle. Valid for the life of the process.
// How long stream events wait to be delivered together (see App::emit_stream).
inline constexpr std::chrono::milliseconds kStreamBatchInterval{100};

class App {
 public:
  virtual ~App() = default;

  virtual MainThread& main_thread() = 0;
  virtual const Context& context() const = 0;

  // The window with this label, or null. Main thread only.
  virtual std::shared_ptr<Window> get_window(std::string_view label) = 0;

  // Sends an event with a JSON payload to every window's page. Safe from any
  // thread: from another thread the delivery is posted to the main thread and
  // this returns at once. Fails when there is no window to deliver to, or when
  // the script could not be run (main thread only).
  virtual Status emit(std::string_view event, const std::string& payload_json) = 0;

  // As emit, for the events of a high-rate stream (audio packets, about 100
  // a second): each stays an event of its own, delivered in order with every
  // other event, but deliveries from other threads are grouped into one
  // script per window at most every kStreamBatchInterval instead of one
  // script per event (a script costs both processes far more than the call
  // it carries). An ordinary event sends what is waiting at once.
  virtual Status emit_stream(std::string_view event, const std::string& payload_json) {
    return emit(event, payload_json);
  }

  // Sends a message to a page channel (see docs/bridge.md). Any thread.
  virtual void send_to_channel(std::string_view window_label, std::int64_t channel,
                               const std::string& message_json) = 0;

  // Ends the event loop; the process exits with this code. Any thread.
  virtual void exit(int code) = 0;

  virtual HotKeyService& hotkeys() = 0;
  virtual TrayService& tray() = 0;
  // Opens a URL in the default browser.
  virtual Status open_url(const std::string& url) = 0;

  // Managed state registered on the builder, by type; null when absent.
  template <class T>
  std::shared_ptr<T> state() const {
    return std::static_pointer_cast<T>(state_by_type(std::type_index(typeid(T))));
  }

  // A registered facility by type; null when absent.
  template <class T>
  T* facility() const {
    for (Facility* f : facilities()) {
      if (auto* t = dynamic_cast<T*>(f)) return t;
    }
    return nullptr;
  }

 protected:
  virtual std::shared_ptr<void> state_by_type(std::type_index type) const = 0;
  virtual std::vector<Facility*> facilities() const = 0;
};

// Handles a call for the application's own commands. Returns false to
// decline (the framework then answers "command ... not found"); when it
// returns true it guarantees exactly one reply.
using CommandHandler = std::function<bool(App& app, Invocation& call)>;
using SetupHook = std::function<Status(App& app)>;
// Runs on the main thread whenever a window's page starts loading (the first
// load too): window label and address.
using PageLoadHook = std::function<void(App& app, const std::string& window, const std::string& uri)>;

enum class RunEvent { ready, exit_requested, exit };

class Application {
 public:
  virtual ~Application() = default;
  virtual App& handle() = 0;
  // Opens the display, runs the loop on this (the main) thread until exit,
  // and returns the exit code. on_event sees ready, exit_requested and exit.
  virtual int run(std::function<void(App&, RunEvent)> on_event = {}) = 0;
};

class Builder {
 public:
  explicit Builder(std::unique_ptr<Backend> backend);
  Builder(Builder&&) noexcept;
  Builder& operator=(Builder&&) noexcept;
  ~Builder();

  Builder& facility(std::unique_ptr<Facility> facility);

  // Registers managed state; a second registration of the same type makes
  // build() fail.
  template <class T>
  Builder& manage(std::shared_ptr<T> value) {
    return manage_erased(std::type_index(typeid(T)), typeid(T).name(), std::move(value));
  }

  Builder& setup(SetupHook hook);
  Builder& commands(CommandHandler handler);
  Builder& on_page_load(PageLoadHook hook);

  // Initialises the facilities in registration order. A facility may end the
  // process during its initialisation (the single-instance guard does).
  Result<std::unique_ptr<Application>> build(Context context);

 private:
  Builder& manage_erased(std::type_index type, const char* name, std::shared_ptr<void> value);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The backend the program was linked with (GTK on Linux, fake in unit tests).
std::unique_ptr<Backend> make_backend();

}  // namespace brindlow::desktop
