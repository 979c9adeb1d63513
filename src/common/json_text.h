// Compact JSON text for replies, events and messages. A string that is not
// valid UTF-8 (a device name, a file name from the system) must not make the
// reply fail, so invalid bytes are replaced with U+FFFD.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace brindlow {

inline std::string json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

inline std::string json_text(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace brindlow
