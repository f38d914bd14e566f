// Command argument extraction: finds one argument of a command call in the
// invoke body, reads it into its record (or plain value) with the record's
// field table, and frames every failure as
//   "invalid args `{key}` for command `{name}`: {message}".
//
// The invoke body is what the page sent: normally the JSON arguments, parsed
// into a Value (objects sorted by key, a repeated key keeps its last value),
// or a raw byte payload, which no command of this set accepts.
//
// A value that is an object is read in the record's object form, an array in
// its array form, anything else fails with "invalid type: {found}, expected
// struct {Record}" (all of it done by the record's table).
//
// Thread-safety: pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "velto/base/result.hpp"
#include "velto/json/json.hpp"

namespace velto::app::protocol {

// A raw byte payload sent in place of JSON arguments.
struct RawBytesBody {
  std::vector<std::uint8_t> bytes;
};

using InvokeBody = std::variant<json::Value, RawBytesBody>;

// The failure text handed back to the page as a JSON string.
using ArgsError = std::string;

// "invalid args `{key}` for command `{name}`: {message}"
std::string frame_args_error(std::string_view name, std::string_view key, std::string_view message);

// The argument under `key`: the value, or the framed failure for a byte
// payload ("command {name} expected a value for key {key} but the IPC call
// used a bytes payload") or for arguments that are not an object or lack the
// key ("command {name} missing required key {key}"). `absent_ok`: an absent
// key gives nullptr instead of a failure.
Result<const json::Value*, ArgsError> find_arg(std::string_view name, std::string_view key,
                                               const InvokeBody& body, bool absent_ok = false);

// Reads argument `key` of command `name` as T (a Described record, or a plain
// value such as std::string, std::uint64_t, bool, double).
template <class T>
Result<T, ArgsError> parse_request(std::string_view name, std::string_view key,
                                   const InvokeBody& body) {
  VELTO_TRY(const json::Value* value, find_arg(name, key, body));
  auto record = json::from_value<T>(*value);
  if (!record) return unexpected(frame_args_error(name, key, record.error().message));
  return std::move(record).value();
}

// The optional form: an absent key, or null, gives no value; anything else
// is read as in parse_request.
template <class T>
Result<std::optional<T>, ArgsError> parse_optional_request(std::string_view name,
                                                           std::string_view key,
                                                           const InvokeBody& body) {
  VELTO_TRY(const json::Value* value, find_arg(name, key, body, /*absent_ok=*/true));
  if (value == nullptr || value->is_null()) return std::optional<T>{};
  auto record = json::from_value<T>(*value);
  if (!record) return unexpected(frame_args_error(name, key, record.error().message));
  return std::optional<T>(std::move(record).value());
}

}  // namespace velto::app::protocol
