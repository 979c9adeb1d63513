// The command dispatcher and the table of the application's 30 commands.
#pragma once

#include <string_view>
#include <vector>

#include "desktop/app.h"

namespace brindlow::lib {

enum class Runs { main_thread, runtime, blocking_pool };

struct CommandInfo {
  std::string_view name;
  Runs runs;
};

// The table, in the order the page documentation lists it.
const std::vector<CommandInfo>& command_table();

// Handles a call for one of the application's commands: reads its arguments,
// runs it (on this thread, which is the main thread, or as a task on the
// runtime) and replies exactly once. Declines (returns false, no reply) a name
// outside the table.
bool dispatch_command(desktop::App& app, desktop::Invocation& call);

}  // namespace brindlow::lib
