/*
 * Runs a real GTK/WebKitGTK application inside a gtest process and lets test bodies drive it.
 * TestHost::run builds the application, waits in its ready event for the first page, then runs the
 * body inside that same callback, so later waiting nests iterations of the main loop through
 * pump_until. Scripts and bridge calls go out through js and come back through shared state filled
 * by a callback on that loop. Child processes re-enter this binary through an environment variable
 * that a gtest environment reads before the first test. The HTTP server works on its own thread
 * behind a mutex, and the X11 helpers share one lazily opened display connection.
 */
#include "support/timeout_scale.h"
#include "desktop_gtk_harness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
// Xlib's macros clash with our names.
#undef Status
#undef None
#undef Bool

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "common/owned.h"
#include "desktop/backend.h"
#include "desktop/bridge.h"
#include "desktop/gtk/web_window.h"

extern char** environ;

namespace brindlow::gtk_test {
namespace {

// Written by run_child and read by ChildModeEnvironment; the value is "name" or "name:argument".
constexpr const char* kChildVariable = "BRINDLOW_GTK_TEST_CHILD";

// For key "a" and command "test.add" the text starts: invalid args `a` for command `test.add`: and
// the reason follows.
std::string arg_error(const std::string& key, const std::string& command,
                      const std::string& reason) {
  return "invalid args `" + key + "` for command `" + command + "`: " + reason;
}

// ------------------------------------------------------------ child modes

std::map<std::string, ChildMain>& child_modes() {
  // A function-local static exists from its first use, so register_child_mode can be called from
  // static initialisers in other source files whatever order they run in.
  static std::map<std::string, ChildMain> modes;
  return modes;
}

// Runs the child mode named in the environment instead of the tests.
class ChildModeEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* mode = std::getenv(kChildVariable);
    // Unset and empty both mean an ordinary test run, which simply goes on to the tests.
    if (!mode || !mode[0]) return;
    std::string text = mode;
    // Only the first colon splits: "open:a:b" gives the name "open" and the argument "a:b".
    // Without a colon the argument is empty.
    std::string name = text.substr(0, text.find(':'));
    std::string argument = text.find(':') == std::string::npos ? "" : text.substr(text.find(':') + 1);
    // This stays the exit code when the mode is not registered, so a mode that wants to be told
    // apart from that case should not return 90.
    int code = 90;
    auto it = child_modes().find(name);
    if (it == child_modes().end()) {
      std::fprintf(stderr, "unknown child mode %s\n", name.c_str());
    } else {
      code = it->second(argument);
    }
    // _Exit skips the flushing of stdio buffers, and run_child sends both streams to files, where
    // they are fully or partly buffered. Without these two calls the parent could miss output.
    std::fflush(stdout);
    std::fflush(stderr);
    // Ends the process before any test runs, and without static destructors or gtest's own
    // summary, so the mode's result is the exit code.
    std::_Exit(code);
  }
};

// The initialiser runs before main, which puts the environment in place before RUN_ALL_TESTS.
// gtest takes ownership of the object, so nothing here deletes it.
[[maybe_unused]] const auto* const child_environment =
    ::testing::AddGlobalTestEnvironment(new ChildModeEnvironment);

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// ------------------------------------------------------------ X11

Display* test_display() {
  // Opened on the first call and kept for the whole process. A failed open is remembered too:
  // later calls return null again without a retry.
  static Display* dpy = XOpenDisplay(nullptr);
  return dpy;
}

// False for only_if_exists means the atom is created when the server does not know the name yet,
// so the result can be compared without a check for a missing atom.
Atom atom(const char* name) { return XInternAtom(test_display(), name, False); }

// Reads a property of 32-bit items, at most 1024 of them. A missing property, another type or
// another format gives nullopt, while a property that exists with no items gives an empty vector,
// so callers check for both.
std::optional<std::vector<unsigned long>> read_property(unsigned long window, Atom property,
                                                        Atom type) {
  Display* dpy = test_display();
  if (!dpy) return std::nullopt;
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  xlib::Data<unsigned char> data;
  if (XGetWindowProperty(dpy, window, property, 0, 1024, False, type, &actual, &format, &count,
                         &after, data.out()) != Success) {
    return std::nullopt;
  }
  if (!data || actual != type || format != 32) return std::nullopt;
  // Xlib hands out format 32 data as an array of C longs, 8 bytes each on 64-bit Linux, not as
  // packed 32-bit integers. Reading it as uint32_t would yield wrong values.
  auto* items = reinterpret_cast<unsigned long*>(data.get());
  return std::vector<unsigned long>(items, items + count);
}

}  // namespace

bool register_child_mode(const std::string& name, ChildMain main) {
  // Registering a name again replaces the earlier function. The result is constant so that the
  // call can initialise a static variable.
  child_modes()[name] = std::move(main);
  return true;
}

std::vector<std::string> child_command_line() {
  // The kernel's link gives the absolute path of the running binary, whatever argv[0] or the
  // current folder is.
  std::vector<std::string> args{std::filesystem::read_symlink("/proc/self/exe").string()};
  // A filter that selects one test, so the environment (which runs the
  // child) is set up; the child ends before that test runs.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Outside a running test there is no current test to name, so the filter matches everything.
  std::string filter = info ? std::string(info->test_suite_name()) + "." + info->name() : "*";
  args.push_back("--gtest_filter=" + filter);
  return args;
}

ChildResult run_child(const std::string& mode, const std::map<std::string, std::string>& env,
                      std::chrono::milliseconds timeout) {
  ChildResult result;
  std::string dir = make_temp_dir("brindlow-child");
  std::string out_path = dir + "/out", err_path = dir + "/err";

  std::map<std::string, std::string> vars;
  // Starts from a copy of this process's environment, split at the first "=", so "A=b=c" keeps the
  // value "b=c".
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    auto eq = kv.find('=');
    if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  vars[kChildVariable] = mode;
  // Applied last, so the caller's entries win over inherited ones and over the mode variable. An
  // empty value removes the variable from the child instead of setting it to nothing.
  for (const auto& [k, v] : env) {
    if (v.empty()) {
      vars.erase(k);
    } else {
      vars[k] = v;
    }
  }
  std::vector<std::string> env_strings;
  for (const auto& [k, v] : vars) env_strings.push_back(k + "=" + v);
  // The pointers are taken only once env_strings is complete. Growing that vector moves its
  // strings, which would leave earlier pointers dangling. The same holds for args and argv below.
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::vector<std::string> args = child_command_line();
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // Output goes to files rather than pipes, so a child that writes a lot never blocks on a full
  // pipe while the parent only waits for its exit.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself. In this case exit_code keeps its default of -1,
  // the same as after a time-out, and err tells the two apart.
  if (rc != 0) {
    result.err = "posix_spawn failed";
    remove_tree(dir);
    return result;
  }
  auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  bool done = false;
  // Polls every 20 ms because waitpid has no time limit of its own. The time-out is used as given,
  // without the scale that pump_until applies.
  while (!done) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      done = true;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      // After SIGKILL this blocking wait reaps the child, so no zombie is left. done stays false,
      // which keeps exit_code at -1.
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(20ms);
  }
  // Death by a signal is reported as shells do it: SIGABRT, number 6, becomes 134.
  if (done) result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // Read after a time-out as well, so whatever the child wrote before it was killed is still
  // returned.
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  remove_tree(dir);
  return result;
}

std::string make_temp_dir(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp replaces the X characters in place, so pattern holds the real folder name afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

void remove_tree(const std::string& path) {
  // With an error code, a folder that is missing or cannot be deleted is passed over instead of
  // throwing, which matters because ~TestHost calls this.
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

bool pump_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + brindlow::testing::scaled(timeout);
  // The iteration below blocks until some source is ready. Without this 10 ms tick an idle loop
  // would sleep past the deadline and never look at the condition again.
  glib::Source tick = glib::timeout(
      std::chrono::milliseconds(10), [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; },
      nullptr);
  // Tested before the first iteration, so a condition that already holds succeeds even with a zero
  // time-out and dispatches no events.
  bool ok = condition();
  while (!ok && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, TRUE);
    ok = condition();
  }
  return ok;
}

int free_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The address carries port 0, which asks the kernel to choose a free port; getsockname then
  // reads the choice. The socket is closed before returning so that the caller can bind the
  // number.
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  int port = ntohs(addr.sin_port);
  close(fd);
  return port;
}

// ------------------------------------------------------------ pages

TestPages& TestPages::add(std::string path, std::string mime_type, std::string bytes) {
  desktop::Asset asset;
  asset.mime_type = std::move(mime_type);
  asset.bytes = std::move(bytes);
  // Paths are matched exactly, so a page needs its leading slash, as in "/index.html". Adding the
  // same path again replaces the page.
  files_[std::move(path)] = std::move(asset);
  return *this;
}

std::optional<desktop::Asset> TestPages::resolve(std::string_view path) const {
  // The bare origin and an empty path both serve the index page, so a test that loads it must
  // register "/index.html".
  if (path == "/" || path.empty()) path = "/index.html";
  auto it = files_.find(path);
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

// ------------------------------------------------------------ host

desktop::WindowOptions HostConfig::main_window_options() {
  desktop::WindowOptions w;
  // run looks the window up by this label and grants the commands to it. A test that changes the
  // label gets no window and a failed run.
  w.label = "main";
  w.page = "index.html";
  w.title = "Brindlow Test";
  w.width = 1280;
  w.height = 900;
  w.decorations = false;
  w.transparent = true;
  w.content_protected = true;
  w.drag_drop = false;
  w.fit_to_work_area = true;
  return w;
}

TestHost::TestHost(TestPages pages, HostConfig config)
    : pages_(std::move(pages)), config_(std::move(config)) {
  if (config_.data_home.empty()) {
    data_home_ = make_temp_dir("brindlow-gtk-data");
    // Only a folder made here is deleted by the destructor. One passed in by the caller stays, so
    // its data can be used again by another host.
    own_data_home_ = true;
  } else {
    data_home_ = config_.data_home;
  }
}

TestHost::~TestHost() {
  if (own_data_home_) remove_tree(data_home_);
}

int TestHost::calls(const std::string& command) const {
  // Uses find rather than operator[], so asking about a command that never ran leaves no entry
  // behind.
  auto it = calls_.find(command);
  return it == calls_.end() ? 0 : it->second;
}

bool TestHost::handle(desktop::App&, desktop::Invocation& call) {
  const std::string& cmd = call.command;
  // False tells the caller that this handler does not know the command. Names without the "test."
  // prefix are left alone and are not counted.
  if (cmd.rfind("test.", 0) != 0) return false;
  // Counted before the arguments are looked at, so rejected and throwing calls count too.
  ++calls_[cmd];
  const Json* args = std::get_if<Json>(&call.body);
  static const Json empty = Json::object();
  // A body that is not JSON is treated as an empty object, so test.add then reports its first key
  // as missing.
  if (!args) args = &empty;
  if (cmd == "test.echo") {
    call.responder.resolve(args->dump());
  } else if (cmd == "test.add") {
    // 64 bits wide, so two valid int32 values cannot overflow it: 2147483647 + 1 gives 2147483648.
    std::int64_t sum = 0;
    // Keys are checked in this order and the first bad one ends the call, so with both missing the
    // error names "a".
    for (const char* key : {"a", "b"}) {
      if (!args->is_object() || !args->contains(key)) {
        call.responder.reject(
            arg_error(key, cmd, "command " + cmd + " missing required key " + key));
        return true;
      }
      const Json& v = (*args)[key];
      // The unsigned test is needed because a value above the int64 range wraps when read as
      // signed: 18446744073709551615 becomes -1 and would pass the first two limits.
      // Floating-point numbers such as 1.0 are rejected by type.
      if (!v.is_number_integer() || v.get<std::int64_t>() < INT32_MIN ||
          v.get<std::int64_t>() > INT32_MAX ||
          (v.is_number_unsigned() && v.get<std::uint64_t>() > INT32_MAX)) {
        call.responder.reject(arg_error(key, cmd, "invalid type: expected i32, found " + v.dump()));
        return true;
      }
      sum += v.get<std::int64_t>();
    }
    call.responder.resolve(Json(sum).dump());
  } else if (cmd == "test.fail") {
    call.responder.reject("it failed on purpose");
  } else if (cmd == "test.count" || cmd == "test.denied") {
    call.responder.resolve("null");
  } else if (cmd == "test.async") {
    Json value = args->contains("value") ? (*args)["value"] : Json();
    // The thread is detached and may outlive this call, so it holds its own copies of the
    // responder and the value and touches nothing of the host.
    std::thread([responder = call.responder, value] { responder.resolve(value.dump()); }).detach();
  } else if (cmd == "test.throw") {
    throw std::runtime_error("test.throw failed on the loop");
  } else {
    return false;
  }
  return true;
}

void TestHost::on_load_changed(void*, int event, void* self) {
  // WebKit reports FINISHED for loads that ended in an error as well, so a failed load can raise
  // both counters.
  if (event == WEBKIT_LOAD_FINISHED) ++static_cast<TestHost*>(self)->loads_finished_;
}

int TestHost::on_load_failed(void*, int, const char*, void*, void* self) {
  ++static_cast<TestHost*>(self)->loads_failed_;
  // FALSE leaves the signal unhandled, so WebKit goes on with its default error page.
  return FALSE;
}

int TestHost::run(const std::function<void(TestHost&)>& body) {
  // The XDG folders are set before the builder creates anything, since GLib and WebKit work out
  // their data and cache paths from them.
  setenv("XDG_DATA_HOME", data_home_.c_str(), 1);
  // Mesa's shader cache would follow XDG_CACHE_HOME into the temporary folder.
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
  // Placed below the data folder so that the cache is deleted along with a temporary one.
  setenv("XDG_CACHE_HOME", (data_home_ + "/cache").c_str(), 1);

  desktop::Context context;
  context.product_name = "Brindlow Test";
  context.version = "0.0.1";
  context.identifier = config_.identifier;
  context.windows.push_back(config_.window);
  context.capability.window = "main";
  context.capability.commands = {"test.echo", "test.add",  "test.fail", "test.count",
                                 "test.async", "test.throw", "app.version"};
  for (const auto& c : config_.extra_commands) context.capability.commands.insert(c);
  context.content_security_policy = config_.content_security_policy;
  // Only a pointer is handed over; pages_ belongs to the host, which therefore has to outlive the
  // application.
  context.assets = &pages_;

  desktop::Builder builder(desktop::make_backend());
  builder.commands([this](desktop::App& a, desktop::Invocation& call) { return handle(a, call); });
  builder.on_page_load([this](desktop::App&, const std::string& label, const std::string& uri) {
    page_loads_.emplace_back(label, uri);
  });
  auto application = builder.build(std::move(context));
  if (!application) {
    ADD_FAILURE() << "build failed: " << application.error();
    // Returns before app_ or window_ is set, and the body is never called.
    return -1;
  }
  app_ = &(*application)->handle();
  int code = (*application)->run([&](desktop::App& a, desktop::RunEvent event) {
    if (event != desktop::RunEvent::ready) return;
    window_handle_ = a.get_window("main");
    // A borrowed pointer: window_handle_ keeps the object alive. The cast gives null for a window
    // of any other backend, which is reported as a test failure.
    window_ = dynamic_cast<desktop::gtk::GtkWebWindow*>(window_handle_.get());
    if (!window_) {
      ADD_FAILURE() << "window main was not created by the GTK backend";
      a.exit(1);
      return;
    }
    g_signal_connect(window_->web_view(), "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(window_->web_view(), "load-failed", G_CALLBACK(on_load_failed), this);
    // Iterates the loop from within the ready callback. This is how the body can wait for events
    // although the application's own run has not returned.
    if (!wait_until([&] { return loads_finished_ > 0; }, 30s)) {
      ADD_FAILURE() << "the first page did not load";
    } else {
      body(*this);
    }
    // Reached after a failed first load too, since otherwise the loop would keep running. Failed
    // expectations in the body show up in gtest, not in this exit code.
    a.exit(0);
  });
  // The window is let go while the application object still exists. After run returns, app() and
  // window() must not be used, because both dereference null pointers.
  window_ = nullptr;
  window_handle_.reset();
  app_ = nullptr;
  return code;
}

bool TestHost::wait_until(const std::function<bool()>& condition,
                          std::chrono::milliseconds timeout) {
  return pump_until(condition, timeout);
}

Result<Json> TestHost::js(const std::string& async_body, std::chrono::milliseconds timeout,
                          const char* world) {
  struct Call {
    bool done = false;
    std::optional<std::string> json;
    std::string error;
  };
  // Shared between this function and the callback. If the wait times out, js returns while the
  // script is still pending, and the late callback then writes to this state instead of to a dead
  // stack frame.
  auto call = std::make_shared<Call>();
  // A C callback carries only a raw pointer, so a heap copy of the shared_ptr travels through it.
  // The callback's unique_ptr deletes that copy.
  auto* holder = new std::shared_ptr<Call>(call);
  webkit_web_view_call_async_javascript_function(
      window_->web_view(), async_body.c_str(), -1, nullptr, world, nullptr, nullptr,
      [](GObject* source, GAsyncResult* res, gpointer data) {
        // Takes the holder over first, so it is freed on every path below.
        std::unique_ptr<std::shared_ptr<Call>> slot(static_cast<std::shared_ptr<Call>*>(data));
        auto& c = **slot;
        glib::Error error;
        glib::Object<JSCValue> value(webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), res, error.out()));
        // No value means that the script threw or could not run; json stays empty, which the code
        // after the wait turns into a failure.
        if (!value) {
          c.error = glib::message_of(error, "script failed");
        } else if (jsc_value_is_undefined(value.get()) || jsc_value_is_null(value.get())) {
          // undefined has no JSON form, so it is folded into null here and the parse below always
          // gets text.
          c.json = "null";
        } else {
          glib::String text(jsc_value_to_json(value.get(), 0));
          c.json = text ? text.get() : "null";
        }
        c.done = true;
      },
      holder);
  if (!wait_until([&] { return call->done; }, timeout)) return fail("script timed out");
  if (!call->json) return fail(call->error);
  return Json::parse(*call->json);
}

Json TestHost::invoke(const std::string& command, const Json& args) {
  // The arguments are encoded twice: dumped to JSON, then quoted as a JavaScript string that
  // JSON.parse reads in the page. Quotes inside values therefore cannot end the script's own
  // string. A rejected call is caught and returned as data, not as a script failure.
  auto r = js("const host = window.__BRINDLOW_HOST__;\n"
              "if (!host) return {ok: false, error: 'no bridge'};\n"
              "try { return {ok: true, value: await host.invoke(" +
              desktop::js_string_literal(command) + ", JSON.parse(" +
              desktop::js_string_literal(args.dump()) +
              "))}; }\n"
              "catch (e) { return {ok: false, error: e}; }");
  // Covers failures of the script itself, such as a time-out. The "script: " prefix separates them
  // from errors the command rejected with.
  if (!r) return Json{{"ok", false}, {"error", "script: " + r.error()}};
  return *r;
}

std::string TestHost::bridge_key() const {
  std::smatch m;
  // Tied to the exact wording of the injected script and to lowercase hex digits. If that
  // declaration changes, the function returns an empty string.
  static const std::regex pattern("var KEY = \"([0-9a-f]+)\"");
  const std::string& script = window_->hooks().bridge_script;
  if (std::regex_search(script, m, pattern)) return m[1];
  return {};
}

// ------------------------------------------------------------ HTTP server

TestHttpServer::TestHttpServer() {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick, so servers in parallel test runs do not collide. The chosen port
  // is read back below.
  if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd_, 16) != 0) {
    throw std::runtime_error("test HTTP server: cannot listen");
  }
  socklen_t len = sizeof addr;
  getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // The pipe lets the destructor wake the serving thread out of its endless poll. Close-on-exec
  // keeps these descriptors out of the processes that run_child starts.
  if (pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // Started last, because serve uses the listening socket and the pipe at once.
  thread_ = std::thread([this] { serve(); });
}

TestHttpServer::~TestHttpServer() {
  // One byte wakes serve, then the join waits for it to leave. The descriptors are closed only
  // afterwards, as the thread may still be using them. A request in progress is finished first.
  char b = 0;
  (void)!write(wake_[1], &b, 1);
  thread_.join();
  close(fd_);
  close(wake_[0]);
  close(wake_[1]);
}

void TestHttpServer::set(std::string path, std::string content_type, std::string body,
                         std::vector<std::pair<std::string, std::string>> headers) {
  std::lock_guard lock(mutex_);
  // May be called while the server runs; the mutex guards files_ and seen_ against the serving
  // thread. A later call for the same path replaces the file.
  files_[std::move(path)] = {std::move(content_type), std::move(body), std::move(headers)};
}

bool TestHttpServer::requested(const std::string& path) const {
  // Matches paths without their query, and includes requests that were answered with 404.
  std::lock_guard lock(mutex_);
  for (const auto& p : seen_) {
    if (p == path) return true;
  }
  return false;
}

void TestHttpServer::serve() {
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    // Checked before accepting, so shutting down wins over connections still waiting.
    if (fds[1].revents) return;
    int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) continue;
    std::string request;
    char buf[4096];
    // The head may arrive in pieces, so reading goes on to the blank line, up to about 64 KiB. A
    // client silent for five seconds ends the reading, and whatever has arrived is still answered.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
      pollfd p{c, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) break;
      ssize_t n = read(c, buf, sizeof buf);
      if (n <= 0) break;
      request.append(buf, static_cast<std::size_t>(n));
    }
    std::string path;
    {
      std::istringstream line(request.substr(0, request.find("\r\n")));
      std::string method;
      // "GET /a.html?x=1 HTTP/1.1" leaves the path "/a.html". The method is read only to step over
      // it, so every method gets the same answer.
      line >> method >> path;
      path = path.substr(0, path.find('?'));
    }
    std::string status = "404 Not Found", type = "text/plain", body = "not found", extra;
    {
      // Held just while the request is recorded and the file copied. Sending happens without the
      // lock, so a slow client does not hold up set or requested.
      std::lock_guard lock(mutex_);
      seen_.push_back(path);
      auto it = files_.find(path);
      if (it != files_.end()) {
        status = "200 OK";
        type = it->second.content_type;
        body = it->second.body;
        for (const auto& [name, value] : it->second.headers) {
          extra += name + ": " + value + "\r\n";
          if (name == "Location") status = "302 Found";
        }
      }
    }
    std::string response = "HTTP/1.1 " + status + "\r\nContent-Type: " + type +
                           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra +
                           "Cache-Control: no-store\r\nConnection: close\r\n\r\n" + body;
    const char* p = response.data();
    std::size_t left = response.size();
    while (left > 0) {
      // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed
      // connection into an error return instead of a SIGPIPE that would end the test process.
      ssize_t n = send(c, p, left, MSG_NOSIGNAL);
      if (n <= 0) break;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    close(c);
  }
}

std::optional<HttpReply> http_call(int port, const std::string& method, const std::string& path,
                                   const std::string& body, std::chrono::milliseconds timeout) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return std::nullopt;
  }
  std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                        std::to_string(port) +
                        "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
    close(fd);
    return std::nullopt;
  }
  std::string response;
  char buf[8192];
  // One deadline for the whole response, not a fresh one for each read. Connecting and sending are
  // not covered by it.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    response.append(buf, static_cast<std::size_t>(n));
    // Stop at the end of a body of known length (some servers keep the
    // connection open).
    auto head_end = response.find("\r\n\r\n");
    if (head_end != std::string::npos) {
      std::smatch m;
      std::string head = response.substr(0, head_end);
      static const std::regex length("[Cc]ontent-[Ll]ength: *([0-9]+)");
      // Complete once the head, the 4-byte blank line and the body are in: with head_end 60 and a
      // length of 20 that is 84 bytes. Without a length, reading goes on until the server closes
      // or time runs out.
      if (std::regex_search(head, m, length) &&
          response.size() >= head_end + 4 + std::stoul(m[1])) {
        break;
      }
    }
  }
  close(fd);
  auto head_end = response.find("\r\n\r\n");
  // Without a complete head there is no reply. A body cut short by the deadline is still returned
  // as far as it came.
  if (response.rfind("HTTP/", 0) != 0 || head_end == std::string::npos) return std::nullopt;
  HttpReply reply;
  // In "HTTP/1.1 200 OK" the first space is at index 8, so the three characters from index 9 are
  // "200".
  reply.status = std::stoi(response.substr(response.find(' ') + 1, 3));
  reply.body = response.substr(head_end + 4);
  return reply;
}

// ------------------------------------------------------------ X11 reads

namespace x {

bool display_available() { return test_display() != nullptr; }

// Needs an open display, so check display_available first; the macro reads through the pointer.
std::uint64_t root() { return DefaultRootWindow(test_display()); }

bool window_manager_running() {
  Display* dpy = test_display();
  if (!dpy) return false;
  auto check = read_property(DefaultRootWindow(dpy), atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW);
  if (!check || check->empty()) return false;
  auto self = read_property(check->front(), atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW);
  // The window named by the root's property must name itself in the same property; only that
  // agreement counts as a running window manager.
  return self && !self->empty() && self->front() == check->front();
}

std::optional<Geometry> geometry(std::uint64_t window) {
  Display* dpy = test_display();
  if (!dpy) return std::nullopt;
  XWindowAttributes attrs{};
  if (!XGetWindowAttributes(dpy, window, &attrs)) return std::nullopt;
  int rx = 0, ry = 0;
  ::Window child = 0;
  // The attributes give a position relative to the parent, which is often the window manager's
  // frame. Translating the window's own (0, 0) to the root gives the screen position whatever the
  // nesting.
  XTranslateCoordinates(dpy, window, DefaultRootWindow(dpy), 0, 0, &rx, &ry, &child);
  return Geometry{rx, ry, static_cast<unsigned>(attrs.width), static_cast<unsigned>(attrs.height)};
}

bool viewable(std::uint64_t window) {
  XWindowAttributes attrs{};
  return XGetWindowAttributes(test_display(), window, &attrs) && attrs.map_state == IsViewable;
}

std::vector<std::string> net_wm_state(std::uint64_t window) {
  std::vector<std::string> out;
  // A window without the property gives an empty list, the same as one with no states set.
  auto items = read_property(window, atom("_NET_WM_STATE"), XA_ATOM);
  if (!items) return out;
  for (unsigned long a : *items) {
    if (xlib::Data<char> name{XGetAtomName(test_display(), a)}) out.emplace_back(name.get());
  }
  return out;
}

std::optional<std::vector<long>> cardinals(std::uint64_t window, const std::string& property) {
  auto items = read_property(window, atom(property.c_str()), XA_CARDINAL);
  if (!items) return std::nullopt;
  return std::vector<long>(items->begin(), items->end());
}

std::optional<std::vector<long>> motif_hints(std::uint64_t window) {
  Atom hints = atom("_MOTIF_WM_HINTS");
  // This property uses its own name as its type, so the same atom is passed twice.
  auto items = read_property(window, hints, hints);
  if (!items) return std::nullopt;
  return std::vector<long>(items->begin(), items->end());
}

std::string wm_name(std::uint64_t window) {
  Display* dpy = test_display();
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  xlib::Data<unsigned char> data;
  std::string name;
  if (XGetWindowProperty(dpy, window, atom("_NET_WM_NAME"), 0, 1024, False, atom("UTF8_STRING"),
                         &actual, &format, &count, &after, data.out()) == Success &&
      data) {
    // The text has 8-bit items, so count is in bytes. The limit of 1024 in the request is in
    // 4-byte units, allowing 4096 bytes.
    name.assign(reinterpret_cast<char*>(data.get()), count);
  }
  return name;
}

std::vector<std::pair<long, long>> icon_sizes(std::uint64_t window) {
  Display* dpy = test_display();
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  xlib::Data<unsigned char> data;
  std::vector<std::pair<long, long>> sizes;
  // Long enough for every image of a full icon list (256 × 256 included).
  if (XGetWindowProperty(dpy, window, atom("_NET_WM_ICON"), 0, 1L << 20, False, XA_CARDINAL,
                         &actual, &format, &count, &after, data.out()) == Success &&
      data && format == 32) {
    auto* items = reinterpret_cast<unsigned long*>(data.get());
    // Each image is a width, a height and then width × height pixels, one item each. A 16 × 16
    // image at 0 puts the next one at 258, and a 32 × 32 image there ends at 1284.
    for (unsigned long at = 0; at + 2 <= count;) {
      const long width = static_cast<long>(items[at]), height = static_cast<long>(items[at + 1]);
      if (width <= 0 || height <= 0) break;
      sizes.emplace_back(width, height);
      at += 2 + static_cast<unsigned long>(width * height);
    }
  }
  return sizes;
}

std::uint64_t window_at(int px, int py) {
  Display* dpy = test_display();
  ::Window current = DefaultRootWindow(dpy);
  int x = px, y = py;
  // Walks down one level of the window tree per turn until no child lies under the point, for at
  // most 16 levels.
  for (int depth = 0; depth < 16; ++depth) {
    ::Window child = 0;
    int cx = 0, cy = 0;
    // Translating from a window to itself leaves the coordinates unchanged; the call is made for
    // its last result, the child that contains the point.
    if (!XTranslateCoordinates(dpy, current, current, x, y, &cx, &cy, &child) || child == 0) break;
    int nx = 0, ny = 0;
    ::Window ignored = 0;
    // Moves the point into the child's coordinates for the next turn: for a borderless child at
    // (100, 50), the point (130, 70) becomes (30, 20).
    XTranslateCoordinates(dpy, current, child, x, y, &nx, &ny, &ignored);
    current = child;
    x = nx;
    y = ny;
  }
  return current;
}

void move_pointer(int px, int py) {
  // Screen -1 means the screen the pointer is on, and the final 0 asks for no delay.
  XTestFakeMotionEvent(test_display(), -1, px, py, 0);
  // Xlib buffers requests and nothing here waits for a reply, so without the flush the event could
  // stay in this process. The effect arrives later, so tests should wait for it.
  XFlush(test_display());
}

void button(bool press) {
  // A press holds the button down until a second call with false releases it, so a click takes
  // both calls.
  XTestFakeButtonEvent(test_display(), 1, press ? True : False, 0);
  XFlush(test_display());
}

}  // namespace x

}  // namespace brindlow::gtk_test
