// A tiny logging facade. Records carry a target (the module path, for example
// "app_lib::window_privacy") and a level. The product installs no sink, so
// records are discarded; tests install one to capture them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace brindlow::log {

enum class Level { error, warn, info };

struct Record {
  Level level;
  std::string target;
  std::string message;
};

using Sink = std::function<void(const Record&)>;

// Replaces the sink (an empty function discards every record). Thread-safe.
void set_sink(Sink sink);

void write(Level level, std::string_view target, std::string message);

inline void error(std::string_view target, std::string message) {
  write(Level::error, target, std::move(message));
}
inline void warn(std::string_view target, std::string message) {
  write(Level::warn, target, std::move(message));
}
inline void info(std::string_view target, std::string message) {
  write(Level::info, target, std::move(message));
}

}  // namespace brindlow::log
