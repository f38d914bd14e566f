// The page policy admits the configured cloud backend's realtime origin, and nothing else.
#include <gtest/gtest.h>

#include <string>

#include "velto/app/context/config.hpp"
#include "velto/app/testing/harness.hpp"

namespace velto::app {
namespace {

const std::string kBase = kContentSecurityPolicy;
// Has to match the directive in the base policy word for word, because it serves both as the
// expected result for refused addresses and as the text put back for the comparison with the whole
// policy.
const std::string kConnect = "connect-src ipc: http://ipc.localhost 'self'";

// Returns the directive without its closing semicolon. If it is the last one in the policy, the
// search finds no semicolon and substr runs to the end of the text.
std::string connect_src(const std::string& policy) {
  const std::size_t at = policy.find("connect-src");
  if (at == std::string::npos) return "";
  return policy.substr(at, policy.find(';', at) - at);
}

TEST(RealtimePolicy, AddsOnlyTheBackendsSecureSocketOrigin) {
  struct Case {
    const char* name;
    const char* backend;
    std::string connect;
  };
  const Case cases[] = {
      {"plain host", "https://abcd.supabase.co", kConnect + " wss://abcd.supabase.co"},
      {"with port and path", "https://Backend.Example:8443/base/",
       kConnect + " wss://backend.example:8443"},
      {"ip address", "https://127.0.0.1:4433", kConnect + " wss://127.0.0.1:4433"},
      {"plain http refused", "http://backend.example", kConnect},
      {"user information refused", "https://user:pw@backend.example", kConnect},
      {"not an address", "backend.example", kConnect},
      {"empty", "", kConnect},
      {"policy break in host", "https://a.example;script-src", kConnect},
      {"space in address", "https://a.example *", kConnect},
      {"wildcard host", "https://*.example", kConnect},
  };
  for (const Case& c : cases) {
    const std::string policy = policy_with_realtime_origin(kBase, c.backend);
    EXPECT_EQ(connect_src(policy), c.connect) << c.name;
    // Every other directive stays as it was.
    std::string rest = policy;
    rest.replace(rest.find(connect_src(policy)), connect_src(policy).size(), kConnect);
    EXPECT_EQ(rest, kBase) << c.name;
  }
}

// Follows the address from the environment through start-up to the header of the served page,
// where the table above calls the policy function directly.
TEST(RealtimePolicy, ConsolePageAdmitsTheBackendTheEnvironmentNames) {
  testing::HarnessOptions options;
  options.env = {{"VELTO_SUPABASE_URL", "https://sync.example.org:8443"},
                 {"VELTO_SUPABASE_ANON_KEY", "anon"}};
  testing::Harness h(options);
  ASSERT_TRUE(h.wait_ready(std::chrono::seconds(60)));
  auto page = h.shell().request("velto://localhost/index.html");
  ASSERT_TRUE(page.has_value());
  std::string policy;
  for (const auto& [name, value] : page->headers) {
    if (name == "Content-Security-Policy") policy = value;
  }
  EXPECT_EQ(connect_src(policy), kConnect + " wss://sync.example.org:8443");
}

}  // namespace
}  // namespace velto::app
