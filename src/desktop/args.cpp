/*
 * Reads typed arguments out of the body of a page's call and words the error when one does not
 * fit. The getters for mandatory values go through require(), the optional ones straight through
 * find(), and both hand back a pointer to the JSON value, which the getter then checks and copies
 * out. Failures end in error(), which puts the key and the command's name in front of the reason.
 * Nothing is converted between JSON types, so the string "5" is not accepted as a number.
 */
#include "desktop/args.h"

namespace brindlow::desktop {
namespace {

// How a JSON value is described in a type-mismatch reason.
std::string describe(const nlohmann::json& v) {
  // Scalars are shown with their value, so 1.5 gives "floating point `1.5`" and a string keeps its
  // JSON quotes. Arrays and objects are only named, which keeps a large argument out of the
  // message.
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

std::unexpected<ArgError> Args::error(ArgErrorKind kind, std::string_view key,
                                      std::string_view reason) const {
  return std::unexpected(ArgError{kind, "invalid args `" + std::string(key) + "` for command `" +
                                            std::string(command_) + "`: " + std::string(reason)});
}

std::unexpected<ArgError> Args::mismatch(std::string_view key, const nlohmann::json& value,
                                         Expected expected) const {
  const char* name = "";
  bool numeric = false;
  // Only the three integer kinds set numeric. Expected::number does not need it, because
  // optional_number() takes every JSON number and has no range to miss.
  switch (expected) {
    case Expected::string: name = "a string"; break;
    case Expected::boolean: name = "a boolean"; break;
    case Expected::i32: name = "i32"; numeric = true; break;
    case Expected::i64: name = "i64"; numeric = true; break;
    case Expected::u64: name = "u64"; numeric = true; break;
    case Expected::strings: name = "a sequence of strings"; break;
    case Expected::number: name = "a number"; break;
    case Expected::string_map: name = "a map of strings"; break;
  }
  // An integer of the right kind but out of range is a wrong value; anything
  // else is a wrong type.
  if (numeric && is_integer(value)) {
    return error(ArgErrorKind::out_of_range, key,
                 "invalid value: " + describe(value) + ", expected " + name);
  }
  return error(ArgErrorKind::wrong_type, key,
               "invalid type: " + describe(value) + ", expected " + name);
}

std::unexpected<ArgError> Args::invalid(std::string_view key, std::string_view reason) const {
  return error(ArgErrorKind::invalid_value, key, reason);
}

// Has three outcomes: an error when the body is bytes, a null pointer when the key is absent, and
// otherwise a pointer into the body, which is valid only as long as the body is. The value it
// points to may itself be JSON null.
ArgResult<const nlohmann::json*> Args::find(std::string_view key) const {
  if (std::holds_alternative<ByteBody>(body_)) {
    return error(ArgErrorKind::bytes_payload, key,
                 "command " + std::string(command_) + " expected a value for key " +
                     std::string(key) + " but the IPC call used a bytes payload");
  }
  const auto& object = std::get<nlohmann::json>(body_);
  // A body that is not an object, such as null or an array, has no keys, so each key counts as
  // absent.
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  if (it == object.end()) return nullptr;
  return &*it;
}

ArgResult<const nlohmann::json*> Args::require(std::string_view key) const {
  auto v = find(key);
  if (!v) return std::unexpected(v.error());
  // Only an absent key is missing. A key holding JSON null is passed on, and the getter then
  // reports "invalid type: null".
  if (!*v) {
    return error(ArgErrorKind::missing, key,
                 "command " + std::string(command_) + " missing required key " + std::string(key));
  }
  return *v;
}

ArgResult<std::string> Args::string(std::string_view key) const {
  auto v = require(key);
  if (!v) return std::unexpected(v.error());
  if (!(*v)->is_string()) return mismatch(key, **v, Expected::string);
  return (*v)->get<std::string>();
}

ArgResult<bool> Args::boolean(std::string_view key) const {
  auto v = require(key);
  if (!v) return std::unexpected(v.error());
  if (!(*v)->is_boolean()) return mismatch(key, **v, Expected::boolean);
  return (*v)->get<bool>();
}

ArgResult<std::int32_t> Args::i32(std::string_view key) const {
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
  return mismatch(key, j, Expected::i32);
}

ArgResult<std::int64_t> Args::i64(std::string_view key) const {
  auto v = require(key);
  if (!v) return std::unexpected(v.error());
  const auto& j = **v;
  // nlohmann reads every non-negative integer as unsigned.
  if (j.is_number_unsigned()) {
    auto n = j.get<std::uint64_t>();
    // 9223372036854775807 still fits; one more falls through to mismatch() and is reported as out
    // of range.
    if (n <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(n);
  } else if (j.is_number_integer()) {
    return j.get<std::int64_t>();
  }
  return mismatch(key, j, Expected::i64);
}

ArgResult<std::uint64_t> Args::u64(std::string_view key) const {
  auto v = require(key);
  if (!v) return std::unexpected(v.error());
  const auto& j = **v;
  if (j.is_number_unsigned()) return j.get<std::uint64_t>();
  // A non-negative value can still be stored as signed when the JSON was built from a signed C++
  // integer rather than parsed.
  if (j.is_number_integer() && j.get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(j.get<std::int64_t>());
  }
  return mismatch(key, j, Expected::u64);
}

ArgResult<std::vector<std::string>> Args::strings(std::string_view key) const {
  auto v = require(key);
  if (!v) return std::unexpected(v.error());
  const auto& j = **v;
  if (!j.is_array()) return mismatch(key, j, Expected::strings);
  std::vector<std::string> out;
  for (const auto& item : j) {
    // One bad item fails the whole list, and the message describes that item, not the array: ["a",
    // 3] reports "integer `3`". An empty array is valid and gives an empty vector.
    if (!item.is_string()) return mismatch(key, item, Expected::strings);
    out.push_back(item.get<std::string>());
  }
  return out;
}

ArgResult<std::optional<std::string>> Args::optional_string(std::string_view key) const {
  auto v = find(key);
  if (!v) return std::unexpected(v.error());
  // An absent key and an explicit null both mean no value. A value of another type is still an
  // error, as is a bytes body, so a caller's mistake is not taken for an omission.
  if (!*v || (*v)->is_null()) return std::optional<std::string>();
  if (!(*v)->is_string()) return mismatch(key, **v, Expected::string);
  return std::optional<std::string>((*v)->get<std::string>());
}

ArgResult<std::optional<bool>> Args::optional_boolean(std::string_view key) const {
  auto v = find(key);
  if (!v) return std::unexpected(v.error());
  if (!*v || (*v)->is_null()) return std::optional<bool>();
  if (!(*v)->is_boolean()) return mismatch(key, **v, Expected::boolean);
  return std::optional<bool>((*v)->get<bool>());
}

ArgResult<std::optional<double>> Args::optional_number(std::string_view key) const {
  auto v = find(key);
  if (!v) return std::unexpected(v.error());
  if (!*v || (*v)->is_null()) return std::optional<double>();
  if (!(*v)->is_number()) return mismatch(key, **v, Expected::number);
  // Integers are accepted too, 3 becoming 3.0; beyond 2^53 the conversion to double may round.
  return std::optional<double>((*v)->get<double>());
}

ArgResult<std::optional<std::map<std::string, std::string>>> Args::optional_string_map(
    std::string_view key) const {
  using Map = std::map<std::string, std::string>;
  auto v = find(key);
  if (!v) return std::unexpected(v.error());
  if (!*v || (*v)->is_null()) return std::optional<Map>();
  if (!(*v)->is_object()) return mismatch(key, **v, Expected::string_map);
  Map out;
  for (const auto& [name, value] : (*v)->items()) {
    // A null inside the map is refused, unlike a null in place of the map, and no partial map is
    // returned. An empty object gives an empty map, which differs from no value.
    if (!value.is_string()) return mismatch(key, value, Expected::string_map);
    out[name] = value.get<std::string>();
  }
  return std::optional<Map>(std::move(out));
}

}  // namespace brindlow::desktop
