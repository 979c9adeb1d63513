// A host for the manifest's integration tests: the program's generated
// context (page policy, capability, window options) on the real GTK/WebKitGTK
// backend, serving the probe pages of tests/fixtures/manifest_probe from a
// table packed by the asset packer, so pages are served the way the program
// serves its front end (script hashes, content types). Probe pages report
// through the test command "test.report"; "capture_region" is answered by a
// stand-in that counts calls.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/app.h"

namespace brindlow::manifest_test {

using Json = nlohmann::json;
using namespace std::chrono_literals;

struct ProbeConfig {
  // The start page with its query ("page.html?probe=frame&src=...").
  std::string page = "index.html";
  // Origins admitted besides the program's policy (frame-src and connect-src).
  std::vector<std::string> extra_sources;
  // Overrides the manifest's file drag-and-drop and always-on-top settings.
  std::optional<bool> drag_drop;
  std::optional<bool> always_on_top;
  // Website data folder base (XDG_DATA_HOME); empty: a fresh temporary one.
  std::string data_home;
  // Serve the program's own embedded front end instead of the probe pages.
  bool embedded_front_end = false;
};

class ProbeHost {
 public:
  explicit ProbeHost(ProbeConfig config);
  ~ProbeHost();

  // Builds and runs the application; body runs on the main thread once the
  // loop started. Returns the loop's exit code (or -1 when the build failed).
  int run(const std::function<void(ProbeHost&)>& body);

  // Iterates the main loop until the condition holds or the time is up.
  bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 20s);
  // The value a page reported under the key (waits for it).
  std::optional<Json> report(const std::string& key, std::chrono::milliseconds timeout = 20s);
  int calls(const std::string& command) const;
  // The policy served with the probe pages (before their script hashes).
  const std::string& policy() const { return policy_; }
  std::shared_ptr<desktop::Window> window() const { return window_; }

 private:
  ProbeConfig config_;
  std::string policy_;
  std::string temp_home_;
  std::map<std::string, Json> reports_;
  std::map<std::string, int> calls_;
  std::shared_ptr<desktop::Window> window_;
};

// This test binary started again in a child mode of the GTK test harness,
// running beside the test (the harness's run_child waits for the end).
class RunningChild {
 public:
  RunningChild(const std::string& mode, const std::map<std::string, std::string>& env = {});
  ~RunningChild();
  RunningChild(const RunningChild&) = delete;
  RunningChild& operator=(const RunningChild&) = delete;
  bool started() const { return pid_ > 0; }
  std::string out() const;
  std::string err() const;
  void kill();

 private:
  int pid_ = -1;
  std::string dir_;
};

}  // namespace brindlow::manifest_test
