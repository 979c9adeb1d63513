// The running program's file.
#pragma once

#include <string>

namespace brindlow::desktop {

// The path of the running executable, from /proc/self/exe. Once an update has
// replaced the file, the link names the old, deleted one ("... (deleted)");
// this gives the path itself, which is the new file then. Empty when unknown.
std::string running_executable();

}  // namespace brindlow::desktop
