// Process start-up: assembles the application, builds it and runs the event
// loop. Never returns: every way out ends the process with an exit code.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"
#include "desktop/app.h"

namespace brindlow::lib {

[[noreturn]] void run();

// The setup hook: tray, start-up protection, close-to-tray hook.
Status setup_app(desktop::App& app);

// Stops every capture when the main window's page starts a new load.
void on_page_load(desktop::App& app, const std::string& window, const std::string& uri);

// The single-instance callback in the first instance (main thread).
void on_second_instance(desktop::App& app, const std::vector<std::string>& args,
                        const std::string& cwd);

// The notice line the first instance prints for a second start.
std::string second_instance_notice(const std::vector<std::string>& args, const std::string& cwd);

// Assembles the builder (facilities, state, hooks) on the given backend; the
// program calls it with its linked backend, tests with the fake one.
desktop::Builder make_builder(std::unique_ptr<desktop::Backend> backend);

}  // namespace brindlow::lib
