/*
 * Translates between the remote's state and commands and the JSON text of the WebSocket. The
 * Describe tables name the members of each struct, and the json functions work from them in both
 * directions. Outgoing messages share one frame of version, type and payload.
 */
#include "velto/lan/remote_state.hpp"

#include <utility>

namespace velto::lan {
namespace {

// What a client sends on "/ws"; every other member is ignored.
struct WsInbound {
  std::string type;
};

}  // namespace
}  // namespace velto::lan

// This specialisation cannot be declared inside velto::lan and must precede the first
// from_text<WsInbound>, so the namespace is closed and reopened around it.
template <>
struct velto::json::Describe<velto::lan::WsInbound> {
  static const RecordTable<velto::lan::WsInbound>& table() {
    using R = velto::lan::WsInbound;
    static const RecordTable<R> t{"WsInbound", {field<&R::type>("type")}};
    return t;
  }
};

const velto::json::RecordTable<velto::lan::LanRemoteState>&
velto::json::Describe<velto::lan::LanRemoteState>::table() {
  using R = velto::lan::LanRemoteState;
  // A new member of the struct reaches clients only once it is listed here.
  static const RecordTable<R> t{
      "LanRemoteState",
      {field<&R::liveText>("liveText"), field<&R::nextText>("nextText"),
       field<&R::nextGroup>("nextGroup"), field<&R::blackout>("blackout"),
       field<&R::slideCleared>("slideCleared"), field<&R::bgKind>("bgKind"),
       field<&R::bgRef>("bgRef"), field<&R::audienceJson>("audienceJson")}};
  return t;
}

namespace velto::lan {

json::Value serialize_lan_remote_state(const LanRemoteState& state) {
  return json::to_value(state);
}

std::string state_message(const LanRemoteState& state) {
  json::Value message = json::Value::object({
      {"payload", serialize_lan_remote_state(state)},
      {"type", json::Value("state")},
      {"v", json::Value(1)},
  });
  return json::write_compact(message);
}

std::string echo_message(std::string_view text) {
  std::string out = R"({"v":1,"type":"echo","payload":{"text":)";
  json::append_escaped_string(out, text);
  out += "}}";
  return out;
}

// Unreadable text and an unknown type both give nullopt. The comparison is exact, so "Next" is no
// command.
std::optional<LanCommand> parse_ws_inbound(std::string_view text) {
  auto inbound = json::from_text<WsInbound>(text);
  if (!inbound) return std::nullopt;
  if (inbound->type == "next") return LanCommand::Next;
  if (inbound->type == "prev") return LanCommand::Prev;
  if (inbound->type == "blackout") return LanCommand::Blackout;
  return std::nullopt;
}

}  // namespace velto::lan
