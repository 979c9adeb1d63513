#include "desktop/args.h"

namespace brindlow::desktop {
namespace {

// How a JSON value is described in a type-mismatch reason.
std::string describe(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "boolean `" + v.dump() + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + v.dump() + "`";
    case nlohmann::json::value_t::string: return "string " + v.dump();
    case nlohmann::json::value_t::array: return "a sequence";
    case nlohmann::json::value_t::object: return "a map";
    default: return "an unsupported value";
  }
}

bool is_integer(const nlohmann::json& v) { return v.is_number_integer() || v.is_number_unsigned(); }

}  // namespace

std::unexpected<std::string> Args::error(std::string_view key, std::string_view reason) const {
  return fail("invalid args `" + std::string(key) + "` for command `" + std::string(command_) +
              "`: " + std::string(reason));
}

std::unexpected<std::string> Args::mismatch(std::string_view key, const nlohmann::json& value,
                                            std::string_view expected) const {
  // An integer of the right kind but out of range is a wrong value; anything
  // else is a wrong type.
  bool numeric = expected == "i32" || expected == "u64";
  std::string kind = numeric && is_integer(value) ? "invalid value: " : "invalid type: ";
  return error(key, kind + describe(value) + ", expected " + std::string(expected));
}

Result<const nlohmann::json*> Args::find(std::string_view key) const {
  if (std::holds_alternative<ByteBody>(body_)) {
    return error(key, "command " + std::string(command_) + " expected a value for key " +
                          std::string(key) + " but the IPC call used a bytes payload");
  }
  const auto& object = std::get<nlohmann::json>(body_);
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  if (it == object.end()) return nullptr;
  return &*it;
}

Result<const nlohmann::json*> Args::require(std::string_view key) const {
  auto v = find(key);
  if (!v) return std::unexpected(v.error());
  if (!*v) {
    return error(key, "command " + std::string(command_) + " missing required key " +
                          std::string(key));
  }
  return *v;
}

Result<std::string> Args::string(std::string_view key) const {
  auto v = require(key);
  if (!v) return std::unexpected(v.error());
  if (!(*v)->is_string()) return mismatch(key, **v, "a string");
  return (*v)->get<std::string>();
}

Result<bool> Args::boolean(std::string_view key) const {
  auto v = require(key);
  if (!v) return std::unexpected(v.error());
  if (!(*v)->is_boolean()) return mismatch(key, **v, "a boolean");
  return (*v)->get<bool>();
}

Result<std::int32_t> Args::i32(std::string_view key) const {
  auto v = require(key);
  if (!v) return std::unexpected(v.error());
  const auto& j = **v;
  if (j.is_number_integer()) {
    auto n = j.get<std::int64_t>();
    if (n >= INT32_MIN && n <= INT32_MAX) return static_cast<std::int32_t>(n);
  } else if (j.is_number_unsigned()) {
    auto n = j.get<std::uint64_t>();
    if (n <= static_cast<std::uint64_t>(INT32_MAX)) return static_cast<std::int32_t>(n);
  }
  return mismatch(key, j, "i32");
}

Result<std::uint64_t> Args::u64(std::string_view key) const {
  auto v = require(key);
  if (!v) return std::unexpected(v.error());
  const auto& j = **v;
  if (j.is_number_unsigned()) return j.get<std::uint64_t>();
  if (j.is_number_integer() && j.get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(j.get<std::int64_t>());
  }
  return mismatch(key, j, "u64");
}

Result<std::optional<std::string>> Args::optional_string(std::string_view key) const {
  auto v = find(key);
  if (!v) return std::unexpected(v.error());
  if (!*v || (*v)->is_null()) return std::optional<std::string>();
  if (!(*v)->is_string()) return mismatch(key, **v, "a string");
  return std::optional<std::string>((*v)->get<std::string>());
}

Result<std::optional<bool>> Args::optional_boolean(std::string_view key) const {
  auto v = find(key);
  if (!v) return std::unexpected(v.error());
  if (!*v || (*v)->is_null()) return std::optional<bool>();
  if (!(*v)->is_boolean()) return mismatch(key, **v, "a boolean");
  return std::optional<bool>((*v)->get<bool>());
}

}  // namespace brindlow::desktop
