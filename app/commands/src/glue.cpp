/*
 * Reads a call's arguments and words its failures.
 */
#include "velto/app/commands/glue.hpp"

namespace velto::app::commands {

// Parses on the first call and keeps the result; empty arguments count as {}.
const protocol::InvokeBody& CallContext::payload() {
  if (!payload_) {
    auto parsed = json::parse_value(args_json_.empty() ? std::string_view("{}") : args_json_);
    if (parsed) {
      payload_.emplace(std::move(parsed).value());
    } else {
      // Text that is not valid JSON is kept byte for byte instead of being refused.
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(args_json_.data());
      payload_.emplace(protocol::RawBytesBody{{bytes, bytes + args_json_.size()}});
    }
  }
  return *payload_;
}

std::string missing_state_text(std::string_view key, std::string_view command) {
  std::string out = "state not managed for field `";
  out += key;
  out += "` on command `";
  out += command;
  out += "`. You must call `.manage()` before using this command";
  return out;
}

void reply_failure_text(shell::Reply& reply, std::string_view text) {
  // Rejections are sent as a quoted JSON string.
  reply.reject(json::to_compact(std::string(text)));
}

}  // namespace velto::app::commands
