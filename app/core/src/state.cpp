/*
 * Turns the LAN remote state into compact JSON through a table pairing members with their keys.
 * The table is a function-local static, built once on first use, so the returned reference stays
 * valid.
 */
#include "velto/app/core/state.hpp"

namespace velto::app {

std::string serialize_lan_remote_state(const LanRemoteState& state) {
  return json::to_compact(state);
}

}  // namespace velto::app

using velto::app::LanRemoteState;

const velto::json::RecordTable<LanRemoteState>& velto::json::Describe<LanRemoteState>::table() {
  using R = LanRemoteState;
  static const RecordTable<R> t{
      "LanRemoteState",
      {field<&R::liveText>("liveText"), field<&R::nextText>("nextText"),
       field<&R::nextGroup>("nextGroup"), field<&R::blackout>("blackout"),
       field<&R::slideCleared>("slideCleared"), field<&R::bgKind>("bgKind"),
       field<&R::bgRef>("bgRef"), field<&R::audienceJson>("audienceJson")}};
  return t;
}
