// The first steps of every command made for a signed-in user: the session refresh, the settings
// in force and a client of their own, with the two headers every such request carries.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "velto/app/cloud/session.hpp"
#include "velto/app/net/http_client.hpp"
#include "velto/app/online/desktop_config.hpp"

namespace velto::app::cloud {

// A signed-in request: the session, the settings in force and a client, or the error text.
struct Signed {
  StoredSession session;
  SupabasePublicConfig config;
  std::unique_ptr<net::HttpClient> client;

  net::HttpRequest request(net::HttpMethod method, const std::string& path) const {
    net::HttpRequest r;
    r.method = method;
    r.url = base_url(config) + path;
    r.headers = user_headers(config, session);
    return r;
  }
};

inline shell::Task<Result<Signed, std::string>> sign(CloudServices cloud) {
  using R = Result<Signed, std::string>;
  auto session = co_await refresh_cloud_session(cloud);
  if (!session) co_return R(unexpected(std::move(session).error()));
  SupabasePublicConfig config = supabase_config(cloud.db);
  auto client = cloud_http_client(cloud.http);
  if (!client) co_return R(unexpected(std::move(client).error()));
  co_return R(Signed{std::move(*session), std::move(config), std::move(*client)});
}

}  // namespace velto::app::cloud
