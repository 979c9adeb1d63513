/*
 * Lets one process per user act as the running instance and passes later starts on to it.
 * initialize takes a file lock in a private folder: the holder binds a Unix socket and runs serve
 * on a thread, while a process that finds the lock taken sends its directory and arguments there
 * and exits once one byte comes back. serve posts an accepted message to the main thread, where
 * the callback runs. release joins the thread before it closes the descriptors, and drops the lock
 * last.
 */
#include "desktop/single_instance_facility.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "common/json_text.h"
#include "common/log.h"
#include "desktop/process_facility.h"

namespace brindlow::desktop {
namespace {

using nlohmann::json;

std::string current_dir() {
  std::vector<char> buf(4096);
  while (!getcwd(buf.data(), buf.size())) {
    if (errno != ERANGE) return {};
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

// send may take only part of the data, so the loop advances until nothing is left. MSG_NOSIGNAL
// turns a closed peer into an error return instead of a SIGPIPE that would end the process.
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

bool read_all(int fd, char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::recv(fd, data, size, 0);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the peer closed early, and a negative value includes the receive time-out; either
    // way the message is incomplete.
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The kernel supplies these credentials, so they do not depend on anything the peer writes. The
// sender checks before sending, the listener before reading.
bool same_user_peer(int fd) {
  ucred cred{};
  socklen_t len = sizeof(cred);
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == geteuid();
}

void set_timeouts(int fd, int seconds) {
  timeval tv{seconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
}

constexpr std::uint32_t kMaxMessage = 1u << 20;

}  // namespace

SingleInstanceFacility::SingleInstanceFacility(Callback callback)
    : callback_(std::move(callback)) {}

SingleInstanceFacility::~SingleInstanceFacility() { release(); }

std::string SingleInstanceFacility::guard_dir(std::string_view identifier) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return std::string(runtime) + "/" + std::string(identifier) + "-si";
  return "/tmp/" + std::string(identifier) + "-si-" + std::to_string(geteuid());
}

Status SingleInstanceFacility::initialize(App& app) {
  const std::string dir = guard_dir(app.context().identifier);
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return fail("unable to create " + dir + ": " + std::strerror(errno));
  }
  struct stat st{};
  // mkdir accepts an existing folder, so its owner and mode are checked here. lstat does not
  // follow a symbolic link, which therefore fails S_ISDIR. Mode 0750 fails too, since 0750 & 077
  // is 050.
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
      (st.st_mode & 077) != 0) {
    return fail("the single-instance folder " + dir + " is not a private folder of this user");
  }
  socket_path_ = dir + "/socket";
  // The >= keeps room for the terminating NUL that the memcpy below copies along.
  if (socket_path_.size() >= sizeof(sockaddr_un{}.sun_path)) {
    return fail("the single-instance socket path is too long");
  }
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, socket_path_.c_str(), socket_path_.size() + 1);

  const std::string lock_path = dir + "/lock";
  lock_fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd_ < 0) return fail("unable to open " + lock_path + ": " + std::strerror(errno));

  // The kernel drops this lock when its holder ends, even by a crash, so a leftover lock file
  // alone does not count as a running instance.
  if (flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    // Another instance holds the guard: hand over and leave. It may still be
    // setting up its socket, so try for a few seconds.
    ::close(lock_fd_);
    lock_fd_ = -1;
    json message;
    message["cwd"] = current_dir();
    message["args"] = process_arguments();
    std::string body = json_text(message);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0) break;
      if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
        set_timeouts(fd, 5);
        bool sent = false;
        if (same_user_peer(fd)) {
          // The length goes out most significant byte first, as serve reads it back: 300 becomes
          // 0, 0, 1, 44.
          std::uint32_t n = static_cast<std::uint32_t>(body.size());
          char header[4] = {static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                            static_cast<char>(n >> 8), static_cast<char>(n)};
          char ack = 0;
          sent = write_all(fd, header, 4) && write_all(fd, body.data(), body.size()) &&
                 read_all(fd, &ack, 1);
        }
        ::close(fd);
        if (sent) {
          // _Exit runs no destructors or exit handlers and need not flush stdio buffers, hence the
          // explicit flush.
          std::fflush(nullptr);
          std::_Exit(0);
        }
        // A peer that was reached but did not acknowledge is not tried again; only failed connects
        // are repeated, 50 ms apart.
        break;
      }
      ::close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    log::warn("app_lib", "the running instance did not answer; starting as a first instance");
    return ok();
  }

  ::unlink(socket_path_.c_str());
  listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) return fail(std::string("unable to create a socket: ") + std::strerror(errno));
  // bind fails if the path exists, so a socket file left by an earlier run is unlinked first;
  // holding the lock shows that no other guard holder is using it.
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      ::listen(listen_fd_, 8) != 0) {
    return fail("unable to listen on " + socket_path_ + ": " + std::strerror(errno));
  }
  if (::pipe2(wake_fd_, O_CLOEXEC) != 0) {
    return fail(std::string("unable to create a pipe: ") + std::strerror(errno));
  }
  thread_ = std::thread([this, app = &app] { serve(app); });
  return ok();
}

void SingleInstanceFacility::serve(App* app) {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_fd_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    set_timeouts(fd, 2);
    try {
      char header[4];
      if (same_user_peer(fd) && read_all(fd, header, 4)) {
        // The cast through unsigned char matters where char is signed: byte 200 would otherwise
        // widen to 0xFFFFFFC8 and spoil the higher bits.
        std::uint32_t n = (static_cast<std::uint32_t>(static_cast<unsigned char>(header[0])) << 24) |
                          (static_cast<std::uint32_t>(static_cast<unsigned char>(header[1])) << 16) |
                          (static_cast<std::uint32_t>(static_cast<unsigned char>(header[2])) << 8) |
                          static_cast<std::uint32_t>(static_cast<unsigned char>(header[3]));
        std::string body(n <= kMaxMessage ? n : 0, '\0');
        if (n <= kMaxMessage && read_all(fd, body.data(), body.size())) {
          json message = json::parse(body, nullptr, false);
          // With exceptions off, malformed text parses to a discarded value, which is not an
          // object. operator[] adds a null for a missing key, so that fails the type tests as
          // well.
          if (message.is_object() && message["cwd"].is_string() && message["args"].is_array()) {
            std::vector<std::string> args;
            for (auto& a : message["args"]) {
              if (a.is_string()) args.push_back(a.get<std::string>());
            }
            std::string cwd = message["cwd"].get<std::string>();
            char ack = 1;
            write_all(fd, &ack, 1);
            app->main_thread().post([this, app, args = std::move(args), cwd = std::move(cwd)] {
              callback_(*app, args, cwd);
            });
          }
        }
      }
    } catch (const std::exception& e) {
      log::warn("app_lib", std::string("single-instance hand-over failed: ") + e.what());
    }
    ::close(fd);
  }
}

void SingleInstanceFacility::release() {
  std::lock_guard lock(mutex_);
  if (thread_.joinable()) {
    char b = 1;
    (void)!::write(wake_fd_[1], &b, 1);
    thread_.join();
  }
  for (int* fd : {&listen_fd_, &wake_fd_[0], &wake_fd_[1]}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  // Only a lock holder removes the socket, and it does so before unlocking; in the other order a
  // new instance could bind first and then lose its fresh socket file.
  if (lock_fd_ >= 0) {
    ::unlink(socket_path_.c_str());
    ::close(lock_fd_);  // releases the lock
    lock_fd_ = -1;
  }
}

}  // namespace brindlow::desktop
