#include "desktop/updater/updater_facility.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include <nlohmann/json.hpp>

#include "common/json_text.h"
#include "common/log.h"
#include "common/runtime.h"
#include "desktop/args.h"
#include "desktop/executable_path.h"

namespace brindlow::desktop::updater {
namespace {

using nlohmann::json;

constexpr auto kDefaultCheckTimeout = std::chrono::seconds(30);
constexpr auto kDefaultDownloadTimeout = std::chrono::minutes(10);

// `timeout` in milliseconds, when given (else `fallback`).
ArgResult<std::chrono::milliseconds> read_timeout(const Args& args,
                                                  std::chrono::milliseconds fallback) {
  auto ms = args.optional_number("timeout");
  if (!ms) return std::unexpected(ms.error());
  if (!*ms) return fallback;
  if (**ms <= 0) return args.invalid("timeout", "expected a positive number of milliseconds");
  return std::chrono::milliseconds(static_cast<std::int64_t>(**ms));
}

json channel_message(const DownloadEvent& e) {
  json m;
  switch (e.kind) {
    case DownloadEvent::Kind::started:
      m["event"] = "Started";
      m["data"]["contentLength"] = e.content_length ? json(*e.content_length) : json(nullptr);
      break;
    case DownloadEvent::Kind::progress:
      m["event"] = "Progress";
      m["data"]["chunkLength"] = e.chunk_length;
      break;
    case DownloadEvent::Kind::finished:
      m["event"] = "Finished";
      break;
  }
  return m;
}

}  // namespace

struct UpdaterFacility::Shared {
  std::optional<Updater> updater;
  std::mutex mutex;
  std::optional<Release> pending;       // the last check's update
  std::optional<StagedPackage> staged;  // downloaded, not installed yet
  Headers check_headers;                // the last check's headers, reused by the download
  std::atomic<bool> busy{false};        // one download at a time

  ~Shared() {
    if (staged) Updater::discard(*staged);
  }
};

UpdaterFacility::UpdaterFacility() : UpdaterFacility(Options{}) {}
UpdaterFacility::UpdaterFacility(Options options)
    : options_(std::move(options)), shared_(std::make_shared<Shared>()) {}
UpdaterFacility::~UpdaterFacility() = default;

Status UpdaterFacility::initialize(App& app) {
  const Context& context = app.context();
  Config config;
  config.endpoint = context.updater.endpoint;
  config.public_key = context.updater.public_key;
  config.allow_loopback_http = context.updater.allow_loopback_http;
  config.current_version = context.version;
  config.executable_path =
      options_.executable_path.empty() ? desktop::running_executable() : options_.executable_path;
  if (config.allow_loopback_http) {
    if (const char* key = std::getenv(kKeyOverrideVariable); key && *key) config.public_key = key;
  }
  shared_->updater.emplace(std::move(config));
  return ok();
}

bool UpdaterFacility::handle(App& app, Invocation& call) {
  const std::string& c = call.command;
  if (c.rfind("updater.", 0) != 0) return false;
  auto shared = shared_;
  if (!shared->updater) {
    call.responder.reject("the updater is not initialised");
    return true;
  }

  if (c == "updater.check") {
    const Args args(c, call.body);
    auto timeout_arg = read_timeout(args, kDefaultCheckTimeout);
    auto headers_arg = args.optional_string_map("headers");
    if (reject_bad_args(call.responder, timeout_arg, headers_arg)) return true;
    const auto timeout = *timeout_arg;
    const Headers headers = headers_arg->value_or(Headers{});
    runtime::spawn_blocking([shared, headers, timeout, responder = call.responder] {
      auto result = shared->updater->check(headers, timeout);
      if (!result) {
        log::warn("app_lib::updater", result.error());
        responder.reject(result.error());
        return;
      }
      std::lock_guard lock(shared->mutex);
      shared->check_headers = headers;
      if (!*result) {
        shared->pending.reset();
        responder.resolve("null");
        return;
      }
      const Release& r = **result;
      json reply;
      reply["version"] = r.version;
      reply["currentVersion"] = shared->updater->config().current_version;
      reply["date"] = r.pub_date.empty() ? json(nullptr) : json(r.pub_date);
      reply["body"] = r.notes.empty() ? json(nullptr) : json(r.notes);
      reply["rawJson"] = json::parse(r.raw_json, nullptr, false);
      shared->pending = r;
      responder.resolve(json_text(reply));
    });
    return true;
  }

  if (c == "updater.close") {
    std::lock_guard lock(shared->mutex);
    shared->pending.reset();
    if (shared->staged && !shared->busy) {
      Updater::discard(*shared->staged);
      shared->staged.reset();
    }
    call.responder.resolve("null");
    return true;
  }

  if (c == "updater.install") {
    std::optional<StagedPackage> staged;
    {
      std::lock_guard lock(shared->mutex);
      staged.swap(shared->staged);
    }
    if (!staged) {
      call.responder.reject("no downloaded update to install");
      return true;
    }
    if (auto s = shared->updater->install(*staged); !s) {
      call.responder.reject(s.error());
    } else {
      call.responder.resolve("null");
    }
    return true;
  }

  if (c != "updater.download" && c != "updater.download_and_install") return false;
  const Args args(c, call.body);
  auto channel_arg = args.i64("channel");
  auto timeout_arg = read_timeout(args, kDefaultDownloadTimeout);
  if (reject_bad_args(call.responder, channel_arg, timeout_arg)) return true;
  const std::int64_t channel = *channel_arg;
  const auto timeout = *timeout_arg;
  std::optional<Release> release;
  Headers headers;
  {
    std::lock_guard lock(shared->mutex);
    release = shared->pending;
    headers = shared->check_headers;
  }
  if (!release) {
    call.responder.reject("no update is pending; check for updates first");
    return true;
  }
  // The flag is taken here, synchronously, so a second call while one runs
  // is refused rather than starting a second download.
  if (shared->busy.exchange(true)) {
    call.responder.reject("an update is already being downloaded");
    return true;
  }
  const bool install = c == "updater.download_and_install";
  std::string label = call.window_label;
  App* app_ptr = &app;
  runtime::spawn_blocking([shared, release = *release, headers, timeout, install, label, channel,
                           app_ptr, responder = call.responder] {
    struct Release_ {
      std::atomic<bool>& flag;
      ~Release_() { flag = false; }
    } release_busy{shared->busy};
    ProgressFn progress = [app_ptr, label, channel](const DownloadEvent& e) {
      app_ptr->send_to_channel(label, channel, json_text(channel_message(e)));
    };
    auto staged = shared->updater->download(release, headers, timeout, progress);
    if (!staged) {
      log::warn("app_lib::updater", staged.error());
      responder.reject(staged.error());
      return;
    }
    if (install) {
      if (auto s = shared->updater->install(*staged); !s) {
        log::warn("app_lib::updater", s.error());
        responder.reject(s.error());
        return;
      }
      log::info("app_lib::updater", "installed version " + staged->version);
    } else {
      std::lock_guard lock(shared->mutex);
      if (shared->staged) Updater::discard(*shared->staged);
      shared->staged = std::move(*staged);
    }
    responder.resolve("null");
  });
  return true;
}

}  // namespace brindlow::desktop::updater
