// An Xvfb of a test's or benchmark's own. The server picks a free display
// number itself and writes it to a pipe once it listens (-displayfd), so
// servers started side by side never race for the same number.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

class OwnXvfb {
 public:
  explicit OwnXvfb(std::vector<std::string> options) {
    int fds[2];
    if (pipe(fds) != 0) return;
    read_fd_ = fds[0];
    std::vector<std::string> args{"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
  }
  ~OwnXvfb() {
    if (read_fd_ >= 0) close(read_fd_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  std::string name() const { return ":" + std::to_string(number_); }
  // Waits for the server's display number; false when it did not start.
  bool wait_ready(std::chrono::milliseconds timeout) {
    if (pid_ <= 0 || read_fd_ < 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string text;
    while (text.find('\n') == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{read_fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char buffer[32];
      const ssize_t n = read(read_fd_, buffer, sizeof buffer);
      if (n <= 0) return false;  // the server ended without a display
      text.append(buffer, static_cast<std::size_t>(n));
    }
    number_ = std::stoi(text);
    return true;
  }

 private:
  int number_ = -1;
  int read_fd_ = -1;
  pid_t pid_ = 0;
};
