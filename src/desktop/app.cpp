/*
 * Assembles the desktop application and runs it. The builder collects facilities, states and
 * hooks, build() moves them into one application object and initialises the facilities, and run()
 * opens the display, creates the start windows and drives the loop. A page message is checked,
 * turned into an Invocation and offered to the facilities and then to the command handler, and its
 * reply returns through the main thread. Events go the other way, as scripts evaluated in every
 * window; those from other threads gather under a mutex until the main thread flushes them.
 */
#include "desktop/app.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <exception>
#include <map>
#include <mutex>
#include <set>

#include "common/json_text.h"
#include "common/log.h"
#include "desktop/backend.h"
#include "desktop/bridge.h"
#include "desktop/core_facility.h"
#include "desktop/openable_url.h"
#include "desktop/serving.h"

namespace brindlow::desktop {

// ---------------------------------------------------------------- Facility

bool Facility::handle(App&, Invocation&) { return false; }
std::vector<std::string> Facility::page_scripts() const { return {}; }
void Facility::on_exit(App&) {}

// ---------------------------------------------------------------- App

namespace {

const char* platform_word() {
#if defined(_WIN32)
  return "windows";
#elif defined(__APPLE__)
  return "macos";
#else
  return "linux";
#endif
}

class AppImpl final : public App {
 public:
  AppImpl(std::unique_ptr<Backend> backend, Context context,
          std::vector<std::unique_ptr<Facility>> facilities,
          std::unordered_map<std::type_index, std::shared_ptr<void>> states, SetupHook setup,
          CommandHandler commands, PageLoadHook page_load)
      : backend_(std::move(backend)),
        context_(std::move(context)),
        facilities_(std::move(facilities)),
        states_(std::move(states)),
        setup_(std::move(setup)),
        commands_(std::move(commands)),
        page_load_(std::move(page_load)),
        key_(make_bridge_key()) {}

  MainThread& main_thread() override { return backend_->main_thread(); }
  const Context& context() const override { return context_; }

  std::shared_ptr<Window> get_window(std::string_view label) override {
    std::lock_guard lock(windows_mutex_);
    auto it = windows_.find(std::string(label));
    return it == windows_.end() ? nullptr : it->second;
  }

  Status emit(std::string_view event, const std::string& payload_json) override {
    return deliver(event, payload_json, false);
  }

  Status emit_stream(std::string_view event, const std::string& payload_json) override {
    return deliver(event, payload_json, true);
  }

  void send_to_channel(std::string_view window_label, std::int64_t channel,
                       const std::string& message_json) override {
    // The label is copied because the view may be gone by the time the main thread runs this. The
    // window is looked up there, not here, so a message for an unknown label is dropped without an
    // error.
    main_thread().run([this, label = std::string(window_label), channel,
                       script = channel_script(channel, message_json)] {
      if (auto w = get_window(label)) (void)w->eval(script);
    });
  }

  void exit(int code) override {
    main_thread().run([this, code] { backend_->quit(code); });
  }

  HotKeyService& hotkeys() override { return backend_->hotkeys(); }
  TrayService& tray() override { return backend_->tray(); }
  // Every address that leaves for the system's opener passes the one check,
  // whichever command asked for it.
  Status open_url(const std::string& url) override {
    if (auto s = check_openable_url(url); !s) return fail("Not allowed to open url " + url + ": " + s.error());
    return backend_->open_url(url);
  }

  // ---- building and running

  Status initialize_facilities() {
    // Stops at the first failure, which then fails build(). No window exists yet, so a facility
    // that calls emit() here gets an error and get_window() gives null.
    for (auto& f : facilities_) {
      if (auto s = f->initialize(*this); !s) {
        return fail("failed to initialise " + std::string(f->name()) + ": " + s.error());
      }
    }
    return ok();
  }

  Backend& backend() { return *backend_; }

  // The program's icon, from the embedded assets: every size there is.
  void set_icons() {
    // Each size names one file, 16 giving /icons/brindlow-16.png. Sizes without a PNG are skipped,
    // and with none at all the backend is not called.
    static constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};
    std::vector<std::string> images;
    if (context_.assets) {
      for (int size : kIconSizes) {
        auto asset = context_.assets->resolve("/icons/brindlow-" + std::to_string(size) + ".png");
        // The single-page fall-back answers a missing file with the page.
        if (asset && asset->mime_type == "image/png") images.push_back(std::move(asset->bytes));
      }
    }
    if (!images.empty()) backend_->set_icons(images);
  }

  Status create_start_windows() {
    for (const auto& options : context_.windows) {
      if (!options.create_at_start) continue;
      auto window = create_window(options);
      if (!window) return fail(window.error());
    }
    return ok();
  }

  Result<std::shared_ptr<Window>> create_window(const WindowOptions& options) {
    std::string start_uri = std::string(kLocalOrigin) + "/" + options.page;
    // Created without holding windows_mutex_, which the size and translucency hooks take through
    // get_window(). If one of them runs before the window is stored below, it finds nothing under
    // the label and returns.
    auto window = backend_->create_window(options, start_uri, page_hooks(options.label));
    if (!window) return window;
    std::lock_guard lock(windows_mutex_);
    windows_[options.label] = *window;
    return window;
  }

  Status run_setup() { return setup_ ? setup_(*this) : ok(); }

  void run_exit_hooks() {
    for (auto& f : facilities_) f->on_exit(*this);
  }

  // Handles one message from a page of the given window.
  void handle_message(const std::string& label, std::string text, const std::string& page_uri,
                      std::function<void(std::string)> reply) {
    auto checked = check_call(text, label, page_uri, key_, context_.capability);
    if (!checked) {
      reply(reply_error(json_text(nlohmann::json(refusal_text(checked.error())))));
      return;
    }
    Invocation call;
    call.command = std::move(checked->command);
    call.window_label = label;
    if (!checked->args.is_null()) call.body = std::move(checked->args);
    MainThread* main = &main_thread();
    // A command may answer later and from another thread, so the reply is sent through the main
    // thread. The responder holds the MainThread pointer and the reply callback by value, and so
    // can outlive this function.
    call.responder = Responder([main, reply = std::move(reply)](bool ok_reply, std::string json) {
      std::string text = ok_reply ? reply_ok(json) : reply_error(json);
      main->run([reply, text = std::move(text)] { reply(text); });
    });
    dispatch(call);
  }

  // Routes a checked call to the facilities, then the application's commands.
  void dispatch(Invocation& call) {
    try {
      // Order decides who answers: the core facility is first, then the others as registered, and
      // the first to return true ends the search. The application's handler sees only what they
      // all declined.
      for (auto& f : facilities_) {
        if (f->handle(*this, call)) return;
      }
      if (commands_ && commands_(*this, call)) return;
      call.responder.reject("command " + call.command + " not found");
    } catch (...) {
      // A throwing synchronous body ends the process like any failure on the
      // loop; answer the page first so nothing waits.
      call.responder.reject("command " + call.command + " failed");
      throw;
    }
  }

  const std::string& bridge_key() const { return key_; }

 protected:
  // App::state<T>() casts the result back to T without a check. That holds because manage<T>()
  // files the value under typeid(T), so key and stored type agree.
  std::shared_ptr<void> state_by_type(std::type_index type) const override {
    auto it = states_.find(type);
    return it == states_.end() ? nullptr : it->second;
  }
  std::vector<Facility*> facilities() const override {
    std::vector<Facility*> out;
    for (auto& f : facilities_) out.push_back(f.get());
    return out;
  }

 private:
  PageHooks page_hooks(const std::string& label) {
    PageHooks hooks;
    // One script carries the bridge and then each facility's scripts in registration order. The
    // newline keeps a trailing line comment in one from swallowing the next.
    std::string script = bridge_page_script(platform_word());
    for (auto& f : facilities_) {
      for (auto& s : f->page_scripts()) {
        script += "\n";
        script += s;
      }
    }
    hooks.user_script = std::move(script);
    // The key is put into this script and left out of user_script; handle_message() checks
    // incoming calls against the same key.
    hooks.bridge_script = bridge_world_script(key_);
    hooks.storage_name = context_.identifier;
    hooks.on_message = [this, label](std::string text, std::string uri,
                                     std::function<void(std::string)> reply) {
      handle_message(label, std::move(text), uri, std::move(reply));
    };
    hooks.allow_navigation = [](const std::string& uri) { return is_local_origin(uri); };
    // Web addresses the page policy keeps out of every frame cannot be a
    // frame's either, so their navigations end before any request is sent.
    hooks.allow_request = [frames = FrameSources::of_policy(context_.content_security_policy)](
                              const std::string& uri) {
      // Only http and https addresses are held against the policy's frame sources; a data:
      // address, for example, makes web false and passes here.
      bool web = uri.starts_with("http://") || uri.starts_with("https://");
      return !web || frames.admits(uri);
    };
    hooks.on_load_started = [this, label](const std::string& uri) {
      if (page_load_) page_load_(*this, label, uri);
    };
    // "window-resized" goes to the page of the window that changed size.
    hooks.on_resized = [this, label](Size size) {
      auto window = get_window(label);
      if (!window) return;
      nlohmann::json payload{{"width", size.width}, {"height", size.height}};
      (void)window->eval(event_script("window-resized", json_text(payload)));
    };
    // "window-translucency-changed" likewise, to the page of that window.
    hooks.on_translucency_changed = [this, label](bool available) {
      auto window = get_window(label);
      if (!window) return;
      nlohmann::json payload{{"supported", available}};
      (void)window->eval(event_script("window-translucency-changed", json_text(payload)));
    };
    hooks.serve = [this](const std::string& path, const std::optional<std::string>& range) {
      return serve(path, range);
    };
    return hooks;
  }

  std::optional<PageHooks::Response> serve(const std::string& path,
                                           const std::optional<std::string>& range) {
    if (!context_.assets) return std::nullopt;
    return serve_asset(*context_.assets, context_.content_security_policy, path, range);
  }

  std::unique_ptr<Backend> backend_;
  Context context_;
  std::vector<std::unique_ptr<Facility>> facilities_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
  SetupHook setup_;
  CommandHandler commands_;
  PageLoadHook page_load_;
  // Made once in the constructor and shared by every window, so a call's window is told by the
  // label its hook captured, not by the key.
  std::string key_;
  // Returns a copy so that callers evaluate scripts without holding windows_mutex_; an eval that
  // led back to get_window() would otherwise lock the same non-recursive mutex twice.
  std::vector<std::shared_ptr<Window>> window_list() {
    std::lock_guard lock(windows_mutex_);
    std::vector<std::shared_ptr<Window>> out;
    for (auto& [label, w] : windows_) out.push_back(w);
    return out;
  }

  // Events from other threads wait here, as one script, for the main thread:
  // stream events up to kStreamBatchInterval after the last delivery, any
  // other event not at all (it takes the waiting ones with it, in order).
  Status deliver(std::string_view event, const std::string& payload_json, bool stream) {
    {
      std::lock_guard lock(windows_mutex_);
      if (windows_.empty()) return fail("no window to deliver the event to");
    }
    std::string script = event_script(event, payload_json);
    if (main_thread().is_current()) {
      // Events already waiting go first, so this one cannot overtake them.
      flush_events();
      for (auto& w : window_list()) {
        if (auto s = w->eval(script); !s) return s;
      }
      return ok();
    }
    std::optional<std::chrono::milliseconds> wait;
    {
      std::lock_guard lock(events_.mutex);
      if (!events_.script.empty()) events_.script += ';';
      events_.script += script;
      const auto since = std::chrono::steady_clock::now() - events_.last_flush;
      // A worked case: stream event A arrives 30 ms after the last flush, so scheduled is set and
      // a flush is posted for 70 ms later. Stream event B finds scheduled set and only joins the
      // script. An ordinary event C sets urgent and posts a flush with no delay, which runs A;B;C
      // and clears both flags. The flush posted for A may then find nothing and return.
      if (!stream && !events_.urgent) {
        events_.urgent = true;
        wait = std::chrono::milliseconds(0);
      } else if (stream && !events_.scheduled) {
        events_.scheduled = true;
        wait = since >= kStreamBatchInterval
                   ? std::chrono::milliseconds(0)
                   : std::chrono::ceil<std::chrono::milliseconds>(kStreamBatchInterval - since);
      }
    }
    if (wait) main_thread().post_after(*wait, [this] { flush_events(); });
    return ok();
  }

  // Main thread: runs the waiting events' script in every window.
  void flush_events() {
    std::string script;
    {
      // The script is taken and the flags cleared in one locked step, so an event added afterwards
      // finds both flags down and posts its own flush. The evaluation below runs unlocked, so
      // other threads can go on queueing.
      std::lock_guard lock(events_.mutex);
      script.swap(events_.script);
      events_.scheduled = false;
      events_.urgent = false;
      // Stamped even when nothing was waiting, so an emit on the main thread also restarts the
      // interval for the next stream event.
      events_.last_flush = std::chrono::steady_clock::now();
    }
    if (script.empty()) return;
    for (auto& w : window_list()) (void)w->eval(script);
  }

  // Shared by the threads that emit and the main thread that flushes; the other fields are read
  // and written only under the mutex. It is not held together with windows_mutex_.
  struct PendingEvents {
    std::mutex mutex;
    std::string script;
    bool scheduled = false;  // a delayed delivery is on its way
    bool urgent = false;     // an immediate delivery is on its way
    std::chrono::steady_clock::time_point last_flush{};
  };
  PendingEvents events_;
  std::mutex windows_mutex_;
  std::map<std::string, std::shared_ptr<Window>> windows_;
};

class ApplicationImpl final : public Application {
 public:
  explicit ApplicationImpl(std::unique_ptr<AppImpl> app) : app_(std::move(app)) {}

  App& handle() override { return *app_; }

  int run(std::function<void(App&, RunEvent)> on_event) override {
    if (auto s = app_->backend().open(); !s) {
      throw std::runtime_error("failed to open the display: " + s.error());
    }
    // Start-up runs inside the backend's loop. An exception is kept here while the loop is told to
    // quit, and is rethrown only after the backend's run() has returned, so it does not unwind
    // through the backend.
    std::exception_ptr failure;
    int code = app_->backend().run([&] {
      try {
        // The start windows exist before the ready event and the setup hook, so both can find them
        // by label and emit to them.
        app_->set_icons();
        if (auto s = app_->create_start_windows(); !s) {
          throw std::runtime_error(s.error());
        }
        if (on_event) on_event(*app_, RunEvent::ready);
        if (auto s = app_->run_setup(); !s) {
          throw std::runtime_error("Failed to setup app: error encountered during setup hook: " +
                                   s.error());
        }
      } catch (...) {
        failure = std::current_exception();
        app_->backend().quit(101);
      }
    });
    // A failed start leaves here, so the exit event and the facilities' on_exit hooks are skipped.
    if (failure) std::rethrow_exception(failure);
    if (on_event) on_event(*app_, RunEvent::exit);
    app_->run_exit_hooks();
    return code;
  }

 private:
  std::unique_ptr<AppImpl> app_;
};

}  // namespace

// ---------------------------------------------------------------- Builder

struct Builder::Impl {
  std::unique_ptr<Backend> backend;
  std::vector<std::unique_ptr<Facility>> facilities;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states;
  // Problems found while chaining, kept because the builder methods return the builder and cannot
  // report them; build() fails with the first.
  std::vector<std::string> errors;
  SetupHook setup;
  CommandHandler commands;
  PageLoadHook page_load;
};

Builder::Builder(std::unique_ptr<Backend> backend) : impl_(std::make_unique<Impl>()) {
  impl_->backend = std::move(backend);
}
// Defaulted here, where Impl is complete, because destroying the unique_ptr needs the full type.
Builder::Builder(Builder&&) noexcept = default;
Builder& Builder::operator=(Builder&&) noexcept = default;
Builder::~Builder() = default;

Builder& Builder::facility(std::unique_ptr<Facility> facility) {
  impl_->facilities.push_back(std::move(facility));
  return *this;
}

Builder& Builder::manage_erased(std::type_index type, const char* name,
                                std::shared_ptr<void> value) {
  if (!impl_->states.emplace(type, std::move(value)).second) {
    impl_->errors.push_back(std::string("state for type '") + name + "' is already being managed");
  }
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  impl_->setup = std::move(hook);
  return *this;
}

Builder& Builder::commands(CommandHandler handler) {
  impl_->commands = std::move(handler);
  return *this;
}

Builder& Builder::on_page_load(PageLoadHook hook) {
  impl_->page_load = std::move(hook);
  return *this;
}

Result<std::unique_ptr<Application>> Builder::build(Context context) {
  if (!impl_->errors.empty()) return fail(impl_->errors.front());
  if (!impl_->backend) return fail("no backend");
  // The framework's own core facility comes before the registered ones.
  impl_->facilities.insert(impl_->facilities.begin(), std::make_unique<CoreFacility>());
  // The parts are moved out of the builder, so it can build only once: a further call finds a null
  // backend and returns "no backend".
  auto app = std::make_unique<AppImpl>(std::move(impl_->backend), std::move(context),
                                       std::move(impl_->facilities), std::move(impl_->states),
                                       std::move(impl_->setup), std::move(impl_->commands),
                                       std::move(impl_->page_load));
  if (auto s = app->initialize_facilities(); !s) return fail(s.error());
  return std::unique_ptr<Application>(new ApplicationImpl(std::move(app)));
}

}  // namespace brindlow::desktop
