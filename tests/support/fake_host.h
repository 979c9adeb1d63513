// Runs an application on the fake desktop backend for a test: builds it from
// a test context, runs the loop on the test's thread, and lets the test body
// call commands the way the page does.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>
#include <string>

#include <nlohmann/json.hpp>

#include "desktop/app.h"
#include "desktop/fake/fake_backend.h"

namespace brindlow::testing {

// A capability that grants everything the tests call.
desktop::Context test_context(std::vector<std::string> extra_commands = {});

class FakeHost {
 public:
  // Builds with the given builder (made on the backend returned by backend()).
  FakeHost();
  desktop::fake::FakeBackend& backend() { return *backend_; }
  std::unique_ptr<desktop::fake::FakeBackend> take_backend() { return std::move(owned_); }

  // Runs the application; body runs at "ready" on the main thread, then the
  // loop ends. Returns the exit code.
  int run(desktop::Builder& builder, desktop::Context context,
          const std::function<void(desktop::App&)>& body);

  // Calls a command as the page of window "main" does and waits for the
  // reply text ({"ok":...}).
  std::string call(const std::string& command, const nlohmann::json& args,
                   const std::string& page_uri = {});
  // The parsed reply of call().
  nlohmann::json call_json(const std::string& command, const nlohmann::json& args) {
    return nlohmann::json::parse(call(command, args));
  }

  std::shared_ptr<desktop::fake::FakeWindow> main_window() { return backend_->window("main"); }
  // The bridge key injected into the main window's page.
  std::string key();

 private:
  std::unique_ptr<desktop::fake::FakeBackend> owned_;
  desktop::fake::FakeBackend* backend_;
  // Kept after the run so the test can inspect the backend and windows.
  std::unique_ptr<desktop::Application> app_;
};

}  // namespace brindlow::testing
