// What travels over the remote's WebSockets: the state the server sends to every client
// (LanRemoteState) with the texts of the server's messages, and the commands the remote-control
// page sends back (LanCommand).
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "velto/json/json.hpp"

namespace velto::lan {

// The state the server broadcasts. The app fills it from each live snapshot; the server only
// reads it. The empty value (every optional absent, both flags false) is what a server sends
// before anything was published.
struct LanRemoteState {
  std::optional<std::string> liveText;
  std::optional<std::string> nextText;
  std::optional<std::string> nextGroup;
  bool blackout = false;
  bool slideCleared = false;
  std::optional<std::string> bgKind;
  std::optional<std::string> bgRef;
  std::optional<json::Value> audienceJson;

  friend bool operator==(const LanRemoteState&, const LanRemoteState&) = default;
};

// A command from a phone. Blackout toggles the current blackout.
enum class LanCommand { Next, Prev, Blackout };

// Inbound texts this long or longer are answered with kTooLargeMessage instead of being read.
inline constexpr std::size_t kTooLargeText = 8193;

inline constexpr std::string_view kTooLargeMessage =
    R"({"v":1,"type":"error","payload":{"code":"bad_request","message":"too large"}})";

// The state as a JSON object value: all eight keys, an absent value as null.
json::Value serialize_lan_remote_state(const LanRemoteState& state);

// The state message: {"payload":<state>,"type":"state","v":1}, compact, every object's keys in
// byte order (the audience view's nested objects included).
std::string state_message(const LanRemoteState& state);

// {"v":1,"type":"echo","payload":{"text":<text as a JSON string>}}.
std::string echo_message(std::string_view text);

// A client text read as an object whose `type` names a command ("next", "prev", "blackout",
// exactly); nullopt for anything else (not one JSON value, no text `type`, another type).
std::optional<LanCommand> parse_ws_inbound(std::string_view text);

}  // namespace velto::lan

template <>
struct velto::json::Describe<velto::lan::LanRemoteState> {
  static const RecordTable<velto::lan::LanRemoteState>& table();
};
