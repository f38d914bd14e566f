// The cloud account commands: sign-up and sign-in against the authentication service (the
// session they get is stored protected), sign-out (forgets the session locally), the account
// state, and the session data with which the console opens the backend's realtime channel.
// The password is sent as typed and never logged; the tokens reach the user interface only as
// the access token of the realtime session data.
//
// Thread-safety: safe from any task or thread; see session.hpp.
#pragma once

#include <string>

#include "velto/app/cloud/cloud_client.hpp"
#include "velto/app/protocol/service_requests.hpp"
#include "velto/app/protocol/service_views.hpp"
#include "velto/base/result.hpp"
#include "velto/shell/runtime.hpp"

namespace velto::app::cloud {

shell::Task<Result<protocol::CloudAuthStatusView, std::string>> cloud_sign_up(
    CloudServices cloud, protocol::CloudAuthRequest request);
shell::Task<Result<protocol::CloudAuthStatusView, std::string>> cloud_sign_in(
    CloudServices cloud, protocol::CloudAuthRequest request);
// Synchronous: stores JSON null; nothing is sent to the backend.
Result<void, std::string> cloud_sign_out(CloudServices cloud);
// Never fails: a failed refresh answers signed out.
shell::Task<protocol::CloudAuthStatusView> cloud_auth_status(CloudServices cloud);
shell::Task<protocol::CloudRealtimeSessionView> cloud_realtime_session(CloudServices cloud);

}  // namespace velto::app::cloud
