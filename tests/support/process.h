// Starts a child process for tests with its own environment additions, its
// output in files, and bounded waits.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brindlow::testing {

class Child {
 public:
  Child(const std::string& program, const std::vector<std::string>& args,
        const std::map<std::string, std::string>& env = {}, const std::string& cwd = {});
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The exit code, or nullopt when it did not end in time (or was signalled:
  // then 128 + signal).
  std::optional<int> wait(std::chrono::milliseconds timeout);
  void kill();
  std::string out() const;
  std::string err() const;
  int pid() const { return pid_; }

 private:
  int pid_ = -1;
  std::string dir_;
  std::optional<int> status_;
};

// Waits until pred() holds, polling; false when the time-out passed first.
bool wait_until(const std::function<bool()>& pred,
                std::chrono::milliseconds timeout = std::chrono::seconds(10));

// A fresh temporary folder (mode 0700), removed at exit of the test process.
std::string temp_dir();

}  // namespace brindlow::testing
