#include "desktop/app.h"

#include <atomic>
#include <exception>
#include <map>
#include <mutex>
#include <set>

#include "common/log.h"
#include "desktop/backend.h"
#include "desktop/bridge.h"
#include "desktop/facilities.h"

namespace brindlow::desktop {

// ---------------------------------------------------------------- Responder

struct Responder::Slot {
  Deliver deliver;
  std::atomic<bool> done{false};
  ~Slot() {
    if (!done.exchange(true) && deliver) {
      deliver(false, nlohmann::json("the command ended without a reply").dump());
    }
  }
};

Responder::Responder(Deliver deliver) : slot_(std::make_shared<Slot>()) {
  slot_->deliver = std::move(deliver);
}

void Responder::resolve(std::string json_text) const {
  if (!slot_ || slot_->done.exchange(true)) return;
  slot_->deliver(true, std::move(json_text));
}

void Responder::reject(std::string_view message) const {
  if (!slot_ || slot_->done.exchange(true)) return;
  slot_->deliver(false, nlohmann::json(std::string(message)).dump());
}

bool Responder::replied() const { return slot_ && slot_->done.load(); }

// ---------------------------------------------------------------- Facility

bool Facility::handle(App&, Invocation&) { return false; }
std::vector<std::string> Facility::page_scripts() const { return {}; }
void Facility::on_exit(App&) {}

std::optional<std::string> AssetSource::resolve_range(std::string_view path, std::uint64_t offset,
                                                      std::uint64_t length,
                                                      std::uint64_t* total_length,
                                                      std::string* mime_type) const {
  auto asset = resolve(path);
  if (!asset) return std::nullopt;
  if (total_length) *total_length = asset->bytes.size();
  if (mime_type) *mime_type = asset->mime_type;
  if (offset >= asset->bytes.size()) return std::string();
  return asset->bytes.substr(offset, length);
}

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
    std::vector<std::shared_ptr<Window>> targets;
    {
      std::lock_guard lock(windows_mutex_);
      for (auto& [label, w] : windows_) targets.push_back(w);
    }
    if (targets.empty()) return fail("no window to deliver the event to");
    std::string script = event_script(event, payload_json);
    if (main_thread().is_current()) {
      for (auto& w : targets) {
        if (auto s = w->eval(script); !s) return s;
      }
      return ok();
    }
    main_thread().post([targets = std::move(targets), script = std::move(script)] {
      for (auto& w : targets) (void)w->eval(script);
    });
    return ok();
  }

  void send_to_channel(std::string_view window_label, std::int64_t channel,
                       const std::string& message_json) override {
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
  Status open_url(const std::string& url) override { return backend_->open_url(url); }

  // ---- building and running

  Status initialize_facilities() {
    for (auto& f : facilities_) {
      if (auto s = f->initialize(*this); !s) {
        return fail("failed to initialise " + std::string(f->name()) + ": " + s.error());
      }
    }
    return ok();
  }

  Backend& backend() { return *backend_; }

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
    nlohmann::json message = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string() ||
        !message.contains("key") || !message["key"].is_string()) {
      reply(reply_error(nlohmann::json("malformed bridge message").dump()));
      return;
    }
    const std::string command = message["cmd"].get<std::string>();
    if (!keys_equal(message["key"].get_ref<const std::string&>(), key_)) {
      reply(reply_error(nlohmann::json("command " + command + " refused: unknown caller").dump()));
      return;
    }
    if (!is_local_origin(page_uri) || label != context_.capability.window ||
        !context_.capability.commands.contains(command)) {
      reply(reply_error(nlohmann::json("command " + command + " not allowed").dump()));
      return;
    }
    Invocation call;
    call.command = command;
    call.window_label = label;
    if (message.contains("args") && !message["args"].is_null()) {
      call.body = std::move(message["args"]);
    }
    MainThread* main = &main_thread();
    call.responder = Responder([main, reply = std::move(reply)](bool ok_reply, std::string json) {
      std::string text = ok_reply ? reply_ok(json) : reply_error(json);
      main->run([reply, text = std::move(text)] { reply(text); });
    });
    dispatch(call);
  }

  // Routes a checked call to the facilities, then the application's commands.
  void dispatch(Invocation& call) {
    try {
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
    std::string script = bridge_page_script(key_, platform_word());
    for (auto& f : facilities_) {
      for (auto& s : f->page_scripts()) {
        script += "\n";
        script += s;
      }
    }
    hooks.user_script = std::move(script);
    hooks.storage_name = context_.identifier;
    hooks.on_message = [this, label](std::string text, std::string uri,
                                     std::function<void(std::string)> reply) {
      handle_message(label, std::move(text), uri, std::move(reply));
    };
    hooks.allow_navigation = [](const std::string& uri) { return is_local_origin(uri); };
    hooks.on_load_started = [this, label](const std::string& uri) {
      if (page_load_) page_load_(*this, label, uri);
    };
    // "window-resized" goes to the page of the window that changed size.
    hooks.on_resized = [this, label](Size size) {
      auto window = get_window(label);
      if (!window) return;
      nlohmann::json payload{{"width", size.width}, {"height", size.height}};
      (void)window->eval(event_script("window-resized", payload.dump()));
    };
    hooks.serve = [this](const std::string& path, const std::optional<std::string>& range) {
      return serve(path, range);
    };
    return hooks;
  }

  std::optional<PageHooks::Response> serve(const std::string& path,
                                           const std::optional<std::string>& range);

  std::unique_ptr<Backend> backend_;
  Context context_;
  std::vector<std::unique_ptr<Facility>> facilities_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
  SetupHook setup_;
  CommandHandler commands_;
  PageLoadHook page_load_;
  std::string key_;
  std::mutex windows_mutex_;
  std::map<std::string, std::shared_ptr<Window>> windows_;
};

namespace {

// The page policy with extra script sources (the page's inline-script hashes)
// added to script-src; a policy without script-src gets one from default-src.
std::string policy_with_script_sources(const std::string& policy,
                                       const std::vector<std::string>& sources) {
  if (sources.empty()) return policy;
  std::string extra;
  for (const auto& s : sources) extra += " " + s;
  auto directive_at = [&](std::string_view name) -> std::size_t {
    for (std::size_t at = 0; at < policy.size();) {
      while (at < policy.size() && (policy[at] == ' ' || policy[at] == ';')) ++at;
      if (policy.compare(at, name.size(), name) == 0 &&
          (at + name.size() == policy.size() || policy[at + name.size()] == ' ' ||
           policy[at + name.size()] == ';')) {
        return at;
      }
      std::size_t next = policy.find(';', at);
      if (next == std::string::npos) break;
      at = next + 1;
    }
    return std::string::npos;
  };
  auto directive_end = [&](std::size_t at) {
    std::size_t e = policy.find(';', at);
    return e == std::string::npos ? policy.size() : e;
  };
  if (std::size_t at = directive_at("script-src"); at != std::string::npos) {
    std::string out = policy;
    out.insert(directive_end(at), extra);
    return out;
  }
  std::string fallback = " 'self'";
  if (std::size_t at = directive_at("default-src"); at != std::string::npos) {
    fallback = policy.substr(at + 11, directive_end(at) - at - 11);
  }
  return policy + "; script-src" + fallback + extra;
}

struct ByteRange {
  std::uint64_t start = 0;
  std::uint64_t length = 0;  // UINT64_MAX: to the end
  bool suffix = false;       // the last `length` bytes
};

// One range of a Range header ("bytes=A-B", "bytes=A-", "bytes=-N"); nullopt
// for anything else (several ranges, other units, malformed), which is then
// answered with the whole file.
std::optional<ByteRange> parse_range(const std::string& header) {
  constexpr std::string_view unit = "bytes=";
  if (header.rfind(unit, 0) != 0) return std::nullopt;
  std::string_view spec = std::string_view(header).substr(unit.size());
  while (!spec.empty() && spec.front() == ' ') spec.remove_prefix(1);
  while (!spec.empty() && spec.back() == ' ') spec.remove_suffix(1);
  std::size_t dash = spec.find('-');
  if (dash == std::string_view::npos || spec.find(',') != std::string_view::npos) return std::nullopt;
  auto number = [](std::string_view t, std::uint64_t& out) {
    if (t.empty() || t.size() > 19) return false;
    out = 0;
    for (char c : t) {
      if (c < '0' || c > '9') return false;
      out = out * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
  };
  ByteRange r;
  std::string_view first = spec.substr(0, dash), last = spec.substr(dash + 1);
  if (first.empty()) {
    if (!number(last, r.length) || r.length == 0) return std::nullopt;
    r.suffix = true;
    return r;
  }
  if (!number(first, r.start)) return std::nullopt;
  if (last.empty()) {
    r.length = UINT64_MAX;
    return r;
  }
  std::uint64_t end = 0;
  if (!number(last, end) || end < r.start) return std::nullopt;
  r.length = end - r.start + 1;
  return r;
}

}  // namespace

std::optional<PageHooks::Response> AppImpl::serve(const std::string& path,
                                                  const std::optional<std::string>& range) {
  if (!context_.assets) return std::nullopt;
  // Media is read in ranges; the source decompresses only what a range needs
  // and may answer a long range with less (the reader then asks for the rest).
  if (std::optional<ByteRange> r = range ? parse_range(*range) : std::nullopt) {
    std::uint64_t total = 0;
    std::string mime;
    std::uint64_t start = r->start;
    std::optional<std::string> slice;
    if (r->suffix) {
      // The size is needed first; a zero-length read reports it.
      if (context_.assets->resolve_range(path, 0, 0, &total, &mime)) {
        start = r->length >= total ? 0 : total - r->length;
        slice = context_.assets->resolve_range(path, start, r->length, &total, &mime);
      }
    } else {
      slice = context_.assets->resolve_range(path, start, r->length, &total, &mime);
    }
    // Pages are always served whole, with their policy.
    if (slice && mime.rfind("text/html", 0) != 0) {
      PageHooks::Response res;
      res.mime_type = mime;
      res.headers.emplace_back("Accept-Ranges", "bytes");
      if (start >= total) {
        res.status = 416;
        res.headers.emplace_back("Content-Range", "bytes */" + std::to_string(total));
        return res;
      }
      res.status = 206;
      res.body = std::move(*slice);
      std::uint64_t last = start + res.body.size() - (res.body.empty() ? 0 : 1);
      res.headers.emplace_back("Content-Range", "bytes " + std::to_string(start) + "-" +
                                                    std::to_string(last) + "/" +
                                                    std::to_string(total));
      return res;
    }
  }
  auto asset = context_.assets->resolve(path);
  if (!asset) return std::nullopt;
  PageHooks::Response res;
  res.mime_type = asset->mime_type;
  res.body = std::move(asset->bytes);
  if (res.mime_type.rfind("text/html", 0) == 0 && !context_.content_security_policy.empty()) {
    // The policy admits the page's own inline scripts by their hashes.
    res.headers.emplace_back("Content-Security-Policy",
                             policy_with_script_sources(context_.content_security_policy,
                                                        asset->script_hashes));
  }
  res.headers.emplace_back("Accept-Ranges", "bytes");
  return res;
}

class ApplicationImpl final : public Application {
 public:
  explicit ApplicationImpl(std::unique_ptr<AppImpl> app) : app_(std::move(app)) {}

  App& handle() override { return *app_; }

  int run(std::function<void(App&, RunEvent)> on_event) override {
    if (auto s = app_->backend().open(); !s) {
      throw std::runtime_error("failed to open the display: " + s.error());
    }
    std::exception_ptr failure;
    int code = app_->backend().run([&] {
      try {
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
  std::vector<std::string> errors;
  SetupHook setup;
  CommandHandler commands;
  PageLoadHook page_load;
};

Builder::Builder(std::unique_ptr<Backend> backend) : impl_(std::make_unique<Impl>()) {
  impl_->backend = std::move(backend);
}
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
  auto app = std::make_unique<AppImpl>(std::move(impl_->backend), std::move(context),
                                       std::move(impl_->facilities), std::move(impl_->states),
                                       std::move(impl_->setup), std::move(impl_->commands),
                                       std::move(impl_->page_load));
  if (auto s = app->initialize_facilities(); !s) return fail(s.error());
  return std::unique_ptr<Application>(new ApplicationImpl(std::move(app)));
}

}  // namespace brindlow::desktop
