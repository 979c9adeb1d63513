// Reads a command's JSON arguments with the host's argument rules and error
// texts: "invalid args `key` for command `name`: reason". Every command, the
// application's and the framework's, reads its arguments through this.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/invocation.h"

namespace brindlow::desktop {

// Why an argument could not be read.
enum class ArgErrorKind {
  missing,        // a required key is absent (or the body is not an object)
  bytes_payload,  // the call sent raw bytes where keys were expected
  wrong_type,     // the value has another JSON type
  out_of_range,   // an integer of the right kind outside the type's range
  invalid_value,  // the right type, but a value the command does not take
};

struct ArgError {
  ArgErrorKind kind;
  std::string message;  // the text the page receives
};

template <class T>
using ArgResult = std::expected<T, ArgError>;

class Args {
 public:
  Args(std::string_view command, const Body& body) : command_(command), body_(body) {}

  ArgResult<std::string> string(std::string_view key) const;
  ArgResult<bool> boolean(std::string_view key) const;
  ArgResult<std::int32_t> i32(std::string_view key) const;
  ArgResult<std::int64_t> i64(std::string_view key) const;
  ArgResult<std::uint64_t> u64(std::string_view key) const;
  ArgResult<std::vector<std::string>> strings(std::string_view key) const;
  // Absent and null both read as nullopt.
  ArgResult<std::optional<std::string>> optional_string(std::string_view key) const;
  ArgResult<std::optional<bool>> optional_boolean(std::string_view key) const;
  ArgResult<std::optional<double>> optional_number(std::string_view key) const;
  // An object whose values are all strings.
  ArgResult<std::optional<std::map<std::string, std::string>>> optional_string_map(
      std::string_view key) const;

  // The error of a value the command does not take, in the readers' form.
  std::unexpected<ArgError> invalid(std::string_view key, std::string_view reason) const;

 private:
  enum class Expected { string, boolean, i32, i64, u64, strings, number, string_map };

  // The value under key; nullptr when the key is absent. Fails for a byte body.
  ArgResult<const nlohmann::json*> find(std::string_view key) const;
  // The value under key; the missing-key error when it is absent.
  ArgResult<const nlohmann::json*> require(std::string_view key) const;
  std::unexpected<ArgError> error(ArgErrorKind kind, std::string_view key,
                                  std::string_view reason) const;
  std::unexpected<ArgError> mismatch(std::string_view key, const nlohmann::json& value,
                                     Expected expected) const;

  std::string_view command_;
  const Body& body_;
};

// Rejects the call with the first failed read, in the order given; true when
// one failed. Reads are plain lookups, so reading every argument before the
// check reports the same error as stopping at the first.
template <class... Reads>
bool reject_bad_args(const Responder& responder, const Reads&... reads) {
  const ArgError* first = nullptr;
  ((first = first ? first : (reads ? nullptr : &reads.error())), ...);
  if (first) responder.reject(first->message);
  return first != nullptr;
}

}  // namespace brindlow::desktop
