// Result values used across the host: failures carry the message the page sees.
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace brindlow {

template <class T>
using Result = std::expected<T, std::string>;

using Status = std::expected<void, std::string>;

inline std::unexpected<std::string> fail(std::string message) {
  return std::unexpected<std::string>(std::move(message));
}

inline Status ok() { return {}; }

}  // namespace brindlow
