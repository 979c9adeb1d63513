/*
 * Runs the program's window setup inside a test, and can start the test binary again as a separate
 * process. A run bends the generated context to the test's config, then lets the page talk back
 * through commands whose values and counts land in maps on the host. The test body runs inside the
 * main loop, so its waits pump that loop for the commands to arrive. The child writes to files in
 * its own folder, which can be read while it still runs.
 */
#include "support/timeout_scale.h"
#include "manifest_probe.h"

#include <gtest/gtest.h>
#include <glib.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "asset_table.h"
#include "desktop/backend.h"
#include "desktop_gtk_harness.h"
#include "manifest.h"

extern char** environ;

namespace brindlow::manifest {
const AssetTable& probe_asset_table();
}

namespace brindlow::manifest_test {
namespace {

// Adds sources to the named directives of a policy.
std::string admit(std::string policy, const std::vector<std::string>& directives,
                  const std::vector<std::string>& sources) {
  if (sources.empty()) return policy;
  std::string extra;
  for (const auto& s : sources) extra += " " + s;
  for (const auto& d : directives) {
    std::size_t at = policy.find(d + " ");
    if (at == std::string::npos) continue;
    // The sources go in before the directive's semicolon, or at the end of the policy for the last
    // one: with source X, "frame-src 'self'; img-src *" becomes "frame-src 'self' X; img-src *". A
    // directive the policy lacks is skipped, not added.
    std::size_t end = policy.find(';', at);
    policy.insert(end == std::string::npos ? policy.size() : end, extra);
  }
  return policy;
}

// Records the page's policy violations from the document's start, for pages
// that do not report them themselves (the program's own front end).
class ViolationRecorder final : public desktop::Facility {
 public:
  std::string_view name() const override { return "test-violation-recorder"; }
  Status initialize(desktop::App&) override { return ok(); }
  // An empty array means nothing was refused, while a missing one means this script did not run.
  // Each entry starts with the directive, so tests can match by prefix.
  std::vector<std::string> page_scripts() const override {
    return {R"JS(window.__policyViolations = [];
document.addEventListener("securitypolicyviolation", function (e) {
  window.__policyViolations.push(e.violatedDirective + " " + (e.blockedURI || ""));
}, true);)JS"};
  }
};

}  // namespace

ProbeHost::ProbeHost(ProbeConfig config) : config_(std::move(config)) {}

ProbeHost::~ProbeHost() {
  // Set only when run() made the folder itself, so a data_home given by the caller outlives the
  // host.
  if (!temp_home_.empty()) gtk_test::remove_tree(temp_home_);
}

int ProbeHost::run(const std::function<void(ProbeHost&)>& body) {
  std::string home = config_.data_home;
  if (home.empty()) home = temp_home_ = gtk_test::make_temp_dir("brindlow-manifest-probe");
  // The environment is set before the context and the backend are made, so that their start
  // already sees the test's folders.
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
  g_mkdir_with_parents((home + "/cache").c_str(), 0700);

  desktop::Context context = manifest::make_context();
  if (!config_.embedded_front_end) context.assets = &manifest::probe_asset_table();
  context.capability.commands.insert("test.report");
  context.content_security_policy =
      admit(context.content_security_policy, {"frame-src", "connect-src"}, config_.extra_sources);
  policy_ = context.content_security_policy;
  for (auto& w : context.windows) {
    if (w.label != "main") continue;
    w.page = config_.page;
    if (config_.drag_drop) w.drag_drop = *config_.drag_drop;
    if (config_.always_on_top) w.always_on_top = *config_.always_on_top;
  }

  desktop::Builder builder(desktop::make_backend());
  builder.facility(std::make_unique<ViolationRecorder>());
  builder.commands([this](desktop::App&, desktop::Invocation& call) {
    ++calls_[call.command];
    const Json* args = std::get_if<Json>(&call.body);
    if (call.command == "test.report") {
      // A repeated key replaces the earlier value. A report without a key is still resolved but
      // stores nothing.
      if (args && args->contains("key")) reports_[(*args)["key"].get<std::string>()] = (*args)["value"];
      call.responder.resolve("null");
      return true;
    }
    if (call.command == "capture_region") {
      call.responder.resolve("\"captured\"");
      return true;
    }
    return false;
  });
  auto application = builder.build(std::move(context));
  if (!application) {
    ADD_FAILURE() << "build failed: " << application.error();
    return -1;
  }
  return (*application)->run([&](desktop::App& app, desktop::RunEvent event) {
    // The loop is already running here, which body needs for its waits. The exit below is also
    // reached when the window is missing, so a failed start does not hang the test.
    if (event != desktop::RunEvent::ready) return;
    window_ = app.get_window("main");
    if (!window_) {
      ADD_FAILURE() << "window main was not created";
    } else {
      body(*this);
    }
    app.exit(0);
  });
}

bool ProbeHost::wait_until(const std::function<bool()>& condition,
                           std::chrono::milliseconds timeout) {
  return gtk_test::pump_until(condition, timeout);
}

std::optional<Json> ProbeHost::report(const std::string& key, std::chrono::milliseconds timeout) {
  // The value stays in the map, so asking again for the same key returns at once with the latest
  // one.
  if (!wait_until([&] { return reports_.contains(key); }, timeout)) return std::nullopt;
  return reports_[key];
}

int ProbeHost::calls(const std::string& command) const {
  auto it = calls_.find(command);
  return it == calls_.end() ? 0 : it->second;
}

RunningChild::RunningChild(const std::string& mode, const std::map<std::string, std::string>& env) {
  dir_ = gtk_test::make_temp_dir("brindlow-manifest-child");
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    auto eq = kv.find('=');
    if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  // Later layers win: the inherited environment, then the child mode, then the caller's entries.
  // The map keeps one value for each name.
  vars["BRINDLOW_GTK_TEST_CHILD"] = mode;
  for (const auto& [k, v] : env) vars[k] = v;
  std::vector<std::string> env_strings;
  for (const auto& [k, v] : vars) env_strings.push_back(k + "=" + v);
  std::vector<char*> envp;
  // Pointers are taken only once env_strings is full, because a push_back could move the strings
  // and leave them dangling.
  for (auto& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = gtk_test::child_command_line();
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (dir_ + "/out").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (dir_ + "/err").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  // On failure pid_ stays -1, so started() is false and kill() does nothing.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
}

RunningChild::~RunningChild() {
  kill();
  gtk_test::remove_tree(dir_);
}

void RunningChild::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  // After waitpid the number may be given to another process, so it is forgotten and a second
  // kill() returns early.
  pid_ = -1;
}

namespace {
std::string read_text(const std::string& path) {
  // A file the child has not created yet reads as an empty string, so callers can poll from the
  // start.
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
}  // namespace

std::string RunningChild::out() const { return read_text(dir_ + "/out"); }
std::string RunningChild::err() const { return read_text(dir_ + "/err"); }

}  // namespace brindlow::manifest_test
