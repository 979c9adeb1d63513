#include "lib/run.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>

#include "common/log.h"
#include "desktop/backend.h"
#include "desktop/facilities.h"
#include "desktop/updater/updater_facility.h"
#include "lib/commands.h"
#include "manifest.h"
#include "screenshot/screenshot.h"
#include "system_audio/system_audio.h"
#include "tray/tray.h"
#include "window_privacy/window_privacy.h"
#include "window_shortcut/window_shortcut.h"

namespace brindlow::lib {
namespace {

// Ends the process the way an unhandled failure does: the message on
// standard error and exit code 101.
[[noreturn]] void panic(const std::string& message) {
  std::fflush(stdout);
  std::cerr << message << std::endl;
  std::_Exit(101);
}

[[noreturn]] void exit_process(int code) {
  std::fflush(nullptr);
  // Capture threads and other workers are not stopped first; _Exit keeps
  // them from racing static destructors.
  std::_Exit(code);
}

constexpr std::size_t kContextStack = 8 * 1024 * 1024;

// Builds the generated context on a thread with an 8 MiB stack while the
// calling thread waits.
desktop::Context make_context_on_large_stack() {
  struct Job {
    std::optional<desktop::Context> context;
    bool panicked = false;
  } job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread;
  int rc = pthread_create(
      &thread, &attr,
      [](void* p) -> void* {
        auto* j = static_cast<Job*>(p);
        try {
          j->context = manifest::make_context();
        } catch (...) {
          j->panicked = true;
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) panic("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  if (job.panicked || !job.context) {
    std::fflush(stdout);
    std::cerr << "the generated application context panicked during creation" << std::endl;
    std::_Exit(101);
  }
  return std::move(*job.context);
}

}  // namespace

std::string second_instance_notice(const std::vector<std::string>& args, const std::string& cwd) {
  return "其他实例已启动，参数: " + desktop::debug_list(args) + ", 工作目录: " + cwd;
}

void on_second_instance(desktop::App& app, const std::vector<std::string>& args,
                        const std::string& cwd) {
  std::cout << second_instance_notice(args, cwd) << std::endl;
  if (auto s = window_privacy::restore_main_window(app, "single_instance"); !s) {
    log::warn("app_lib", "Failed to restore main window from second instance: " + s.error());
  }
}

void on_page_load(desktop::App&, const std::string& window, const std::string&) {
  if (window != "main") return;
  // No capture outlives the page that asked for it: a reload or a navigation
  // of the main page stops the periodic screenshots, triple-click monitoring
  // and both audio sources.
  screenshot::stop_all_for_page_reload();
  for (const char* source : {"system", "microphone"}) {
    (void)system_audio::stop_audio_capture(source, std::nullopt);
  }
}

Status setup_app(desktop::App& app) {
  if (auto s = tray::create_tray(app); !s) return s;
  window_privacy::apply_protection_at_startup(app);
  if (auto s = tray::install_close_to_tray_hook(app); !s) return s;
  return ok();
}

desktop::Builder make_builder(std::unique_ptr<desktop::Backend> backend) {
  desktop::Builder builder(std::move(backend));
  builder.facility(std::make_unique<desktop::OpenerFacility>(/*intercept_links=*/true))
      .facility(std::make_unique<desktop::GlobalShortcutFacility>())
      .facility(std::make_unique<desktop::updater::UpdaterFacility>())
      .facility(std::make_unique<desktop::ProcessFacility>())
      .manage(std::make_shared<window_privacy::WindowPrivacyState>())
      .manage(std::make_shared<window_shortcut::WindowShortcutState>())
      .facility(std::make_unique<desktop::SingleInstanceFacility>(
          [](desktop::App& app, std::vector<std::string> args, std::string cwd) {
            on_second_instance(app, args, cwd);
          }))
      .setup(setup_app)
      .commands(dispatch_command)
      .on_page_load(on_page_load);
  return builder;
}

void run() {
  try {
    desktop::Builder builder = make_builder(desktop::make_backend());
    desktop::Context context = make_context_on_large_stack();
    auto application = builder.build(std::move(context));
    if (!application) panic("error while running application: " + application.error());
    int code = (*application)->run();
    exit_process(code);
  } catch (const std::exception& e) {
    panic(e.what());
  } catch (...) {
    panic("the application ended with an unknown failure");
  }
}

}  // namespace brindlow::lib
