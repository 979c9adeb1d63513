// The error of a command whose module is not built yet.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace brindlow {

inline std::unexpected<std::string> not_available(std::string_view command) {
  return fail("`" + std::string(command) + "` is not available yet");
}

}  // namespace brindlow
