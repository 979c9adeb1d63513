// The process facility: restarting the program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "desktop/app.h"

namespace brindlow::desktop {

// "process.restart": releases the single-instance guard, starts the program
// again with the same arguments and exits with 0.
class ProcessFacility final : public Facility {
 public:
  std::string_view name() const override { return "process"; }
  Status initialize(App&) override { return ok(); }
  bool handle(App& app, Invocation& call) override;
  // Restarts the program; returns only on failure.
  static std::string restart(App& app);
};

// The program's own argument list, as it was started.
std::vector<std::string> process_arguments();

// Debug notation of an argument list: ["a", "b \"c\""].
std::string debug_list(const std::vector<std::string>& items);

}  // namespace brindlow::desktop
