/*
 * Looks up one command argument in an invoke body and words the errors for it.
 */
#include "velto/app/protocol/request_args.hpp"

namespace velto::app::protocol {

std::string frame_args_error(std::string_view name, std::string_view key,
                             std::string_view message) {
  std::string out;
  // The fixed text takes 14 + 15 + 3 = 32 characters, so 40 covers it and the string is allocated
  // at most once.
  out.reserve(40 + name.size() + key.size() + message.size());
  out += "invalid args `";
  out += key;
  out += "` for command `";
  out += name;
  out += "`: ";
  out += message;
  return out;
}

Result<const json::Value*, ArgsError> find_arg(std::string_view name, std::string_view key,
                                               const InvokeBody& body, bool absent_ok) {
  // Checked first, so a bytes payload is an error even when absent_ok is set.
  if (std::holds_alternative<RawBytesBody>(body)) {
    std::string inner = "command ";
    inner += name;
    inner += " expected a value for key ";
    inner += key;
    inner += " but the IPC call used a bytes payload";
    return unexpected(frame_args_error(name, key, inner));
  }
  const json::Value& args = std::get<json::Value>(body);
  // The pointer refers into body and is valid only as long as body is.
  const json::Value* value = args.find(key);  // nullptr for a non-object too
  if (value == nullptr) {
    // Success with a null pointer means the key was absent; callers must test it before use.
    if (absent_ok) return static_cast<const json::Value*>(nullptr);
    std::string inner = "command ";
    inner += name;
    inner += " missing required key ";
    inner += key;
    return unexpected(frame_args_error(name, key, inner));
  }
  return value;
}

}  // namespace velto::app::protocol
