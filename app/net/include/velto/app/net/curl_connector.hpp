// The real HttpConnector, over libcurl (OpenSSL). Its clients keep the promises of
// http_client.hpp: https only, certificate and host name verified against the system's trust
// store, no redirect unless asked, a total timeout, a body size cap, proxies as the environment
// sets them. libcurl's error codes become HttpErrors here and nowhere else.
//
// Thread-safety: the connector and its settings are immutable; clients as in http_client.hpp.
#pragma once

#include <memory>
#include <string>

#include "velto/app/net/http_client.hpp"
#include "velto/shell/runtime.hpp"

namespace velto::app::net {

struct CurlSettings {
  // Test builds only: a certificate authority (PEM) trusted on top of the system's store, so
  // that a stand-in server on loopback with a certificate of its own can be reached.
  std::string extra_ca_pem;
  // Test builds only: every request to a host that is not a loopback IP address (127.0.0.0/8,
  // [::1]) is refused before anything is sent, and proxies are bypassed, so that no test can
  // reach the network.
  bool loopback_only = false;
};

// REQUIRES: `runtime` outlives the connector and every client made from it.
std::shared_ptr<const HttpConnector> make_curl_connector(shell::Runtime& runtime,
                                                         CurlSettings settings = {});

}  // namespace velto::app::net
