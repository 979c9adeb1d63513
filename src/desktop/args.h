// Reads a command's JSON arguments with the host's argument rules and error
// texts: "invalid args `key` for command `name`: reason".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "desktop/invocation.h"

namespace brindlow::desktop {

class Args {
 public:
  Args(std::string_view command, const Body& body) : command_(command), body_(body) {}

  Result<std::string> string(std::string_view key) const;
  Result<bool> boolean(std::string_view key) const;
  Result<std::int32_t> i32(std::string_view key) const;
  Result<std::uint64_t> u64(std::string_view key) const;
  Result<std::optional<std::string>> optional_string(std::string_view key) const;
  Result<std::optional<bool>> optional_boolean(std::string_view key) const;

 private:
  // The value under key; nullptr when the key is absent. Fails for a byte body.
  Result<const nlohmann::json*> find(std::string_view key) const;
  // The value under key; the missing-key error when it is absent.
  Result<const nlohmann::json*> require(std::string_view key) const;
  std::unexpected<std::string> error(std::string_view key, std::string_view reason) const;
  std::unexpected<std::string> mismatch(std::string_view key, const nlohmann::json& value,
                                        std::string_view expected) const;

  std::string_view command_;
  const Body& body_;
};

}  // namespace brindlow::desktop
