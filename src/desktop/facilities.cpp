/*
 * Carries out the page's framework commands and keeps a second copy of the program from starting
 * beside the first. Each handle() returns false for a command it does not own, and true once it
 * has resolved or rejected the call. The single-instance guard rests on a file lock: the holder
 * listens on a Unix socket from its own thread, while a later process sends its arguments and
 * folder there and exits. Restarting ties in with this, as the guard must be released before the
 * new process starts.
 */
#include "desktop/facilities.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "common/log.h"

// Handed to posix_spawn, so a restarted program keeps the current environment.
extern char** environ;

namespace brindlow::desktop {
namespace {

using nlohmann::json;

// Bytes that are not valid UTF-8 become replacement characters instead of making dump() throw.
// Arguments and folder names on Linux can hold such bytes.
std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// The string argument `key` of a framework command, or a reply of the error.
std::optional<std::string> string_arg(const Invocation& call, std::string_view key) {
  // get_if gives null when the body holds something other than JSON, so that case falls through to
  // the same rejection as a missing key.
  const json* body = std::get_if<json>(&call.body);
  if (body && body->is_object()) {
    auto it = body->find(key);
    if (it != body->end() && it->is_string()) return it->get<std::string>();
  }
  // The reply is sent here, so a caller that gets nullopt must return true without replying again.
  call.responder.reject("invalid args `" + std::string(key) + "` for command `" + call.command +
                        "`: expected a string");
  return std::nullopt;
}

// The kernel ends each argument with a zero byte: "app", 0, "--x", 0 gives two entries. An empty
// argument in the middle is kept as an empty string, so positions do not shift.
std::vector<std::string> process_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::string current;
  for (char c : all) {
    if (c == '\0') {
      args.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) args.push_back(current);
  return args;
}

// ERANGE means the buffer was too small, so it doubles from 4096 to 8192 and so on. Other errors
// give an empty string.
std::string current_dir() {
  std::vector<char> buf(4096);
  while (!getcwd(buf.data(), buf.size())) {
    if (errno != ERANGE) return {};
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

// send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer into an
// error return; otherwise SIGPIPE could end the process.
bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Succeeds only with exactly `size` bytes. A result of 0 means the peer closed early and counts as
// failure, as does a receive timeout.
bool read_all(int fd, char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::recv(fd, data, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The user id comes from the kernel's record of the connection, not from anything the peer sends.
// A failed query counts as a different user.
bool same_user_peer(int fd) {
  ucred cred{};
  socklen_t len = sizeof(cred);
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == geteuid();
}

// The limit applies to each blocking send or receive, not to a whole message, so a peer that
// trickles bytes can take longer in total.
void set_timeouts(int fd, int seconds) {
  timeval tv{seconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
}

// 1,048,576 bytes, the largest body serve() will allocate for on the strength of a received
// length.
constexpr std::uint32_t kMaxMessage = 1u << 20;

}  // namespace

// ---------------------------------------------------------------- core

bool CoreFacility::handle(App& app, Invocation& call) {
  const std::string& c = call.command;
  if (c == "app.version") {
    call.responder.resolve(dump(app.context().version));
    return true;
  }
  if (c == "app.name") {
    call.responder.resolve(dump(app.context().product_name));
    return true;
  }
  if (c == "app.identifier") {
    call.responder.resolve(dump(app.context().identifier));
    return true;
  }
  if (c.rfind("window.", 0) != 0) return false;
  auto window = app.get_window(call.window_label);
  // Shared ending for actions without a result: success replies with JSON null, failure with the
  // window's error text.
  auto done = [&](const Status& s) {
    if (s) {
      call.responder.resolve("null");
    } else {
      call.responder.reject(s.error());
    }
  };
  if (!window) {
    call.responder.reject("window not found");
    return true;
  }
  if (c == "window.minimize") {
    done(window->minimize());
  } else if (c == "window.toggle_maximize") {
    done(window->toggle_maximize());
  } else if (c == "window.close") {
    done(window->request_close());
  } else if (c == "window.start_dragging") {
    done(window->start_dragging());
  } else if (c == "window.is_maximized") {
    auto r = window->is_maximized();
    if (r) {
      call.responder.resolve(*r ? "true" : "false");
    } else {
      call.responder.reject(r.error());
    }
  } else if (c == "window.set_theme") {
    // Stays empty when "theme" is absent, null or not a string, and set_theme() then receives
    // nullopt rather than the call being rejected.
    std::optional<std::string> theme;
    const json* body = std::get_if<json>(&call.body);
    if (body && body->is_object() && body->contains("theme") && (*body)["theme"].is_string()) {
      theme = (*body)["theme"].get<std::string>();
    }
    done(window->set_theme(theme));
  } else {
    return false;
  }
  return true;
}

// The script installs nothing when the host object is absent. An element opts out with the
// attribute value "false", and a refused command is swallowed by the empty catch.
std::vector<std::string> CoreFacility::page_scripts() const {
  // Listens on the window in the bubbling phase, after the page's own
  // handlers: a press the page already handled (default prevented) is left
  // alone.
  return {R"JS((function () {
  "use strict";
  var host = window.__BRINDLOW_HOST__;
  if (!host) return;
  var attribute = "data-brindlow-drag-region";
  var armed = null;
  function marked(node) {
    return !!node && node.nodeType === 1 && node.hasAttribute(attribute) &&
      node.getAttribute(attribute) !== "false";
  }
  function call(command) {
    host.invoke(command).catch(function () {});
  }
  window.addEventListener("mousedown", function (e) {
    armed = null;
    if (e.button !== 0 || e.defaultPrevented || !marked(e.target)) return;
    e.preventDefault();
    if (e.detail === 2) {
      call("window.toggle_maximize");
      return;
    }
    armed = { x: e.screenX, y: e.screenY };
  });
  window.addEventListener("mousemove", function (e) {
    if (!armed) return;
    if (!(e.buttons & 1)) {
      armed = null;
      return;
    }
    if (e.screenX === armed.x && e.screenY === armed.y) return;
    armed = null;
    call("window.start_dragging");
  });
  window.addEventListener("mouseup", function () {
    armed = null;
  });
})();)JS"};
}

// ---------------------------------------------------------------- opener

bool OpenerFacility::allowed_url(std::string_view url) {
  for (std::string_view scheme : {"http://", "https://", "mailto:", "tel:"}) {
    if (url.size() > scheme.size() && url.substr(0, scheme.size()) == scheme) return true;
  }
  return false;
}

bool OpenerFacility::handle(App& app, Invocation& call) {
  if (call.command != "opener.open_url") return false;
  auto url = string_arg(call, "url");
  if (!url) return true;
  // Checked here as well as in the page script, since a page can invoke the command directly with
  // any string.
  if (!allowed_url(*url)) {
    call.responder.reject("Not allowed to open url " + *url);
    return true;
  }
  auto s = app.open_url(*url);
  if (s) {
    call.responder.resolve("null");
  } else {
    call.responder.reject(s.error());
  }
  return true;
}

std::vector<std::string> OpenerFacility::page_scripts() const {
  // Without interception the command itself still works; only the click handling is left out. With
  // it, a plain click on a link is left to the page: the script steps in for target "_blank", Ctrl
  // or Shift, and then only for another origin.
  if (!intercept_links_) return {};
  // Runs after the page's own handlers (bubbling, on window), so a click the
  // page cancelled is left alone.
  return {R"JS((function () {
  "use strict";
  var schemes = ["http:", "https:", "mailto:", "tel:"];
  window.addEventListener("click", function (e) {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    var node = e.target;
    if (node && node.nodeType !== 1) node = node.parentElement;
    var a = node && node.closest ? node.closest("a") : null;
    if (!a || !a.href) return;
    if (!(a.target === "_blank" || e.ctrlKey || e.shiftKey)) return;
    var url;
    try { url = new URL(a.href, window.location.href); } catch (_) { return; }
    if (url.origin === window.location.origin) return;
    if (schemes.indexOf(url.protocol) < 0) return;
    e.preventDefault();
    window.__BRINDLOW_HOST__.invoke("opener.open_url", { url: url.href }).catch(function (err) {
      console.error(err);
    });
  });
})();)JS"};
}

// ---------------------------------------------------------------- shortcuts

bool GlobalShortcutFacility::handle(App& app, Invocation& call) {
  const std::string& c = call.command;
  if (c != "global_shortcut.register" && c != "global_shortcut.unregister" &&
      c != "global_shortcut.is_registered") {
    return false;
  }
  const json* body = std::get_if<json>(&call.body);
  if (!body || !body->is_object()) {
    call.responder.reject("invalid args for command `" + c + "`: expected an object");
    return true;
  }
  // This command takes one "shortcut" string, whereas register and unregister take a "shortcuts"
  // array, so it is finished before the list is read.
  if (c == "global_shortcut.is_registered") {
    auto text = string_arg(call, "shortcut");
    if (!text) return true;
    auto accel = parse_accelerator(*text);
    if (!accel) {
      call.responder.reject(accel.error());
      return true;
    }
    call.responder.resolve(app.hotkeys().is_registered(*accel) ? "true" : "false");
    return true;
  }
  auto list = body->find("shortcuts");
  if (list == body->end() || !list->is_array()) {
    call.responder.reject("invalid args `shortcuts` for command `" + c + "`: expected a sequence");
    return true;
  }
  // The whole list is parsed before any hot key changes. One malformed entry therefore rejects the
  // call with the registrations as they were.
  std::vector<std::pair<std::string, Accelerator>> parsed;
  for (const auto& item : *list) {
    if (!item.is_string()) {
      call.responder.reject("invalid args `shortcuts` for command `" + c +
                            "`: expected a sequence of strings");
      return true;
    }
    auto accel = parse_accelerator(item.get<std::string>());
    if (!accel) {
      call.responder.reject(accel.error());
      return true;
    }
    parsed.emplace_back(item.get<std::string>(), *accel);
  }
  if (c == "global_shortcut.unregister") {
    for (auto& [text, accel] : parsed) {
      if (auto s = app.hotkeys().unregister(accel); !s) {
        call.responder.reject(s.error());
        return true;
      }
    }
    call.responder.resolve("null");
    return true;
  }
  // Read after the unregister branch, which needs no channel.
  auto channel = body->find("channel");
  if (channel == body->end() || !channel->is_number_integer()) {
    call.responder.reject("invalid args `channel` for command `" + c + "`: expected a channel");
    return true;
  }
  std::int64_t channel_id = channel->get<std::int64_t>();
  // Static, so numbering continues across calls. Registering two shortcuts first gives ids 1 and
  // 2, and the next call starts at 3.
  static std::atomic<std::int64_t> next_id{1};
  for (auto& [text, accel] : parsed) {
    std::int64_t id = next_id++;
    std::string label = call.window_label;
    App* app_ptr = &app;
    // The handler outlives this call, so it holds copies of the label and text. It holds the
    // application by pointer, which must stay valid while the hot key is registered. Press and
    // release messages carry the same id.
    auto handler = [app_ptr, label, channel_id, id, text = text](const Accelerator&,
                                                                 HotKeyState state) {
      json message;
      message["shortcut"] = text;
      message["id"] = id;
      message["state"] = state == HotKeyState::pressed ? "Pressed" : "Released";
      app_ptr->send_to_channel(label, channel_id, dump(message));
    };
    if (auto s = app.hotkeys().register_hotkey(accel, handler); !s) {
      call.responder.reject(s.error());
      return true;
    }
  }
  call.responder.resolve("null");
  return true;
}

// ---------------------------------------------------------------- updater

bool UpdaterFacility::handle(App&, Invocation& call) {
  if (call.command.rfind("updater.", 0) != 0) return false;
  call.responder.reject("`" + call.command + "` is not available yet");
  return true;
}

// ---------------------------------------------------------------- process

std::string ProcessFacility::restart(App& app) {
  // The lock must go first. If it were still held, the new process would find it taken, hand its
  // arguments to this one and exit.
  if (auto* guard = app.facility<SingleInstanceFacility>()) guard->release();
  std::vector<std::string> args = process_arguments();
  if (args.empty()) return "unable to read the program's arguments";
  std::vector<char*> argv;
  // These pointers refer into `args`, which must not change or go out of scope before the spawn.
  // The list ends with a null pointer, as exec requires.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ);
  // posix_spawn returns the error number itself, so strerror gets rc and not errno.
  if (rc != 0) return std::string("unable to restart: ") + std::strerror(rc);
  // Reached only once the new process exists, so a failed spawn leaves this one running. The empty
  // string returned next means success.
  app.exit(0);
  return {};
}

bool ProcessFacility::handle(App& app, Invocation& call) {
  if (call.command != "process.restart") return false;
  std::string error = restart(app);
  if (error.empty()) {
    call.responder.resolve("null");
  } else {
    call.responder.reject(error);
  }
  return true;
}

// ---------------------------------------------------------------- single instance

SingleInstanceFacility::SingleInstanceFacility(Callback callback)
    : callback_(std::move(callback)) {}

// The thread uses this object, and destroying a std::thread that is still joinable would terminate
// the program.
SingleInstanceFacility::~SingleInstanceFacility() { release(); }

// /tmp is shared between users, so the user id goes into the name there: identifier "demo" and
// user 1000 give "/tmp/demo-si-1000".
std::string SingleInstanceFacility::guard_dir(std::string_view identifier) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return std::string(runtime) + "/" + std::string(identifier) + "-si";
  return "/tmp/" + std::string(identifier) + "-si-" + std::to_string(geteuid());
}

// The order matters: check the folder, take the lock, and only then touch the socket file. A
// process that loses the lock either exits inside this method or returns ok without listening.
Status SingleInstanceFacility::initialize(App& app) {
  const std::string dir = guard_dir(app.context().identifier);
  // The folder stays behind between runs, so finding it already there is normal.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return fail("unable to create " + dir + ": " + std::strerror(errno));
  }
  struct stat st{};
  // lstat does not follow a symbolic link, so a link in the folder's place fails the directory
  // test. The mask 077 covers group and others: mode 0700 passes, while 0750 leaves 050 and is
  // refused.
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
      (st.st_mode & 077) != 0) {
    return fail("the single-instance folder " + dir + " is not a private folder of this user");
  }
  socket_path_ = dir + "/socket";
  // Equality is refused too, because the terminating zero copied below needs one byte of sun_path.
  if (socket_path_.size() >= sizeof(sockaddr_un{}.sun_path)) {
    return fail("the single-instance socket path is too long");
  }
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, socket_path_.c_str(), socket_path_.size() + 1);

  const std::string lock_path = dir + "/lock";
  // Close-on-exec matters for the lock: flock belongs to the open file, so a child that inherited
  // the descriptor would keep it locked after this process let go.
  lock_fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd_ < 0) return fail("unable to open " + lock_path + ": " + std::strerror(errno));

  if (flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    // Another instance holds the guard: hand over and leave. It may still be
    // setting up its socket, so try for a few seconds.
    ::close(lock_fd_);
    // With -1 here, release() leaves the socket file alone, which belongs to the instance holding
    // the lock.
    lock_fd_ = -1;
    json message;
    message["cwd"] = current_dir();
    message["args"] = process_arguments();
    std::string body = dump(message);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      // A new socket for each attempt, about every 50 ms until the five seconds are over.
      int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0) break;
      if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
        set_timeouts(fd, 5);
        bool sent = false;
        if (same_user_peer(fd)) {
          // The length goes first, high byte first: a body of 300 bytes is sent as 0, 0, 1, 44.
          // serve() reads it in the same order.
          std::uint32_t n = static_cast<std::uint32_t>(body.size());
          char header[4] = {static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                            static_cast<char>(n >> 8), static_cast<char>(n)};
          char ack = 0;
          sent = write_all(fd, header, 4) && write_all(fd, body.data(), body.size()) &&
                 read_all(fd, &ack, 1);
        }
        ::close(fd);
        // True only after the acknowledging byte arrived, so this process does not leave before
        // the other has accepted the message.
        if (sent) {
          // _Exit runs no destructors or exit handlers and does not flush stdio, so buffered
          // output is written out by hand.
          std::fflush(nullptr);
          std::_Exit(0);
        }
        // A connection that was made but not acknowledged is not retried; the loop ends and
        // startup carries on.
        break;
      }
      ::close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    log::warn("app_lib", "the running instance did not answer; starting as a first instance");
    return ok();
  }

  ::unlink(socket_path_.c_str());
  // The lock is held here, so the socket file just unlinked was a leftover. Had it remained, bind
  // would fail because the address exists.
  listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) return fail(std::string("unable to create a socket: ") + std::strerror(errno));
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      ::listen(listen_fd_, 8) != 0) {
    return fail("unable to listen on " + socket_path_ + ": " + std::strerror(errno));
  }
  // Must exist before the thread starts, since serve() polls its read end and release() writes to
  // the other.
  if (::pipe2(wake_fd_, O_CLOEXEC) != 0) {
    return fail(std::string("unable to create a pipe: ") + std::strerror(errno));
  }
  thread_ = std::thread([this, app = &app] { serve(app); });
  return ok();
}

void SingleInstanceFacility::serve(App* app) {
  for (;;) {
    // Waits without a time limit; the pipe is what lets release() end the wait.
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_fd_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Tested before the socket, so a stop request wins over connections still waiting.
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Connections are served one after another on this thread, so a silent peer must not hold it
    // for long.
    set_timeouts(fd, 2);
    try {
      char header[4];
      if (same_user_peer(fd) && read_all(fd, header, 4)) {
        // char may be signed, so each byte goes through unsigned char first; otherwise 200 would
        // spread ones over the higher bits. The bytes 0, 0, 1, 44 give 256 + 44 = 300.
        std::uint32_t n = (static_cast<std::uint32_t>(static_cast<unsigned char>(header[0])) << 24) |
                          (static_cast<std::uint32_t>(static_cast<unsigned char>(header[1])) << 16) |
                          (static_cast<std::uint32_t>(static_cast<unsigned char>(header[2])) << 8) |
                          static_cast<std::uint32_t>(static_cast<unsigned char>(header[3]));
        // An oversized length allocates nothing, and the next test then drops the connection
        // without an acknowledgement.
        std::string body(n <= kMaxMessage ? n : 0, '\0');
        if (n <= kMaxMessage && read_all(fd, body.data(), body.size())) {
          // Parsing without exceptions yields a discarded value for bad text, which fails
          // is_object(). A missing key reads as null and fails its type test.
          json message = json::parse(body, nullptr, false);
          if (message.is_object() && message["cwd"].is_string() && message["args"].is_array()) {
            std::vector<std::string> args;
            for (auto& a : message["args"]) {
              if (a.is_string()) args.push_back(a.get<std::string>());
            }
            std::string cwd = message["cwd"].get<std::string>();
            char ack = 1;
            // Acknowledges receipt, not the callback's completion, so the sender can exit without
            // waiting for the main thread.
            write_all(fd, &ack, 1);
            // The callback runs as a main-thread task, with the data moved into it because these
            // locals end with this iteration.
            app->main_thread().post([this, app, args = std::move(args), cwd = std::move(cwd)] {
              callback_(*app, args, cwd);
            });
          }
        }
      }
    } catch (const std::exception& e) {
      // An exception leaving the thread function would terminate the program. Catching it here
      // also lets the close below run.
      log::warn("app_lib", std::string("single-instance hand-over failed: ") + e.what());
    }
    ::close(fd);
  }
}

void SingleInstanceFacility::release() {
  // Can run more than once, for example from restart() and then the destructor; later calls find
  // no thread and no open descriptors. serve() does not take this mutex, so joining under it
  // cannot deadlock.
  std::lock_guard lock(mutex_);
  if (thread_.joinable()) {
    char b = 1;
    (void)!::write(wake_fd_[1], &b, 1);
    // The join comes before the descriptors are closed, because the thread is still polling them
    // until it returns.
    thread_.join();
  }
  for (int* fd : {&listen_fd_, &wake_fd_[0], &wake_fd_[1]}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  // The socket file is removed while the lock is still held. In the reverse order, a new instance
  // could lock and bind in between, and its fresh socket would be deleted.
  if (lock_fd_ >= 0) {
    ::unlink(socket_path_.c_str());
    ::close(lock_fd_);  // releases the lock
    lock_fd_ = -1;
  }
}

// Formats the items as a quoted, bracketed list: the items a and b"c give ["a", "b\"c"], and an
// empty vector gives [].
std::string debug_list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += '"';
    for (unsigned char c : items[i]) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < 0x20 || c == 0x7f) {
            char buf[12];
            std::snprintf(buf, sizeof buf, "\\u{%x}", c);
            out += buf;
          } else {
            out.push_back(static_cast<char>(c));
          }
      }
    }
    out += '"';
  }
  out += "]";
  return out;
}

}  // namespace brindlow::desktop
