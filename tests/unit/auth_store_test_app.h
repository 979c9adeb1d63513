// A desktop::App for the token-store tests: it carries the application's real
// context (from the manifest) and nothing else; the token store only reads
// the application identifier from it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "desktop/app.h"
#include "manifest.h"

namespace brindlow::auth_store_test {

// Hands out the context it was built with and answers nearly every other request with a refusal or
// an empty result, so a test can pass a desktop::App along without a window, a tray or an event
// loop. The main thread, hot key and tray services are members returned by reference, so a caller
// may use them only while the app lives.
class ContextOnlyApp final : public desktop::App {
 public:
  explicit ContextOnlyApp(desktop::Context context = manifest::make_context())
      : context_(std::move(context)) {}

  desktop::MainThread& main_thread() override { return main_; }
  const desktop::Context& context() const override { return context_; }
  std::shared_ptr<desktop::Window> get_window(std::string_view) override { return nullptr; }
  Status emit(std::string_view, const std::string&) override { return fail("no windows"); }
  void send_to_channel(std::string_view, std::int64_t, const std::string&) override {}
  void exit(int) override {}
  desktop::HotKeyService& hotkeys() override { return hotkeys_; }
  desktop::TrayService& tray() override { return tray_; }
  Status open_url(const std::string&) override { return fail("no opener"); }

 protected:
  std::shared_ptr<void> state_by_type(std::type_index) const override { return nullptr; }
  std::vector<desktop::Facility*> facilities() const override { return {}; }

 private:
  class Main final : public desktop::MainThread {
   public:
    bool is_current() const override { return std::this_thread::get_id() == owner_; }
    // A posted closure is dropped without being run, so a test must not wait for its effect.
    void post(std::function<void()>) override {}

   private:
    // Taken during construction: the thread that builds the app counts as its main thread from
    // then on.
    std::thread::id owner_ = std::this_thread::get_id();
  };
  class HotKeys final : public desktop::HotKeyService {
   public:
    bool is_registered(const desktop::Accelerator&) const override { return false; }
    Status register_hotkey(const desktop::Accelerator&, desktop::HotKeyHandler) override {
      return fail("no hot keys");
    }
    // Succeeds although registering fails: with nothing registered there is nothing to undo.
    Status unregister(const desktop::Accelerator&) override { return ok(); }
  };
  class Tray final : public desktop::TrayService {
   public:
    Status create(desktop::TrayOptions) override { return fail("no tray"); }
    Status set_visible(bool) override { return fail("no tray"); }
    bool exists() const override { return false; }
  };

  desktop::Context context_;
  Main main_;
  HotKeys hotkeys_;
  Tray tray_;
};

}  // namespace brindlow::auth_store_test
