/*
 * Pins down what parse_absolute_url and is_loopback_ip_host accept and return. One table lists
 * addresses with the parts expected from each, and two further lists hold inputs that must be
 * refused. Most checks print their input, so a failing row can be told from the others.
 */
#include "velto/app/net/url.hpp"

#include <gtest/gtest.h>

namespace velto::app::net {
namespace {

TEST(ParseAbsoluteUrl, TakesAddressesApart) {
  struct Case {
    std::string text;
    std::string scheme, host;
    // Empty when the address names no port; a written 443 is reported as 443, even with https.
    std::optional<std::uint16_t> port;
    bool user_info;
    std::string path, query;
  };
  const Case cases[] = {
      {"https://lrclib.net", "https", "lrclib.net", std::nullopt, false, "/", ""},
      {"HTTPS://LRCLIB.NET/api/search?q=x#f", "https", "lrclib.net", std::nullopt, false,
       "/api/search", "q=x"},
      {"https://www.lrclib.net:8443/a/b", "https", "www.lrclib.net", 8443, false, "/a/b", ""},
      {"https://lrclib.net:443", "https", "lrclib.net", 443, false, "/", ""},
      {"https://user:pw@lrclib.net/", "https", "lrclib.net", std::nullopt, true, "/", ""},
      {"http://127.0.0.1:9/x", "http", "127.0.0.1", 9, false, "/x", ""},
      {"https://[::1]:8080/", "https", "[::1]", 8080, false, "/", ""},
      {"ftp://files.example/a", "ftp", "files.example", std::nullopt, false, "/a", ""},
  };
  for (const Case& c : cases) {
    auto u = parse_absolute_url(c.text);
    // Must be an ASSERT: the lines below read through u, which holds no value after a failure.
    ASSERT_TRUE(u.has_value()) << c.text << ": " << u.error();
    EXPECT_EQ(u->scheme, c.scheme) << c.text;
    EXPECT_EQ(u->host, c.host) << c.text;
    EXPECT_EQ(u->port, c.port) << c.text;
    EXPECT_EQ(u->has_user_info, c.user_info) << c.text;
    EXPECT_EQ(u->path, c.path) << c.text;
    EXPECT_EQ(u->query, c.query) << c.text;
  }
}

TEST(ParseAbsoluteUrl, RefusesWhatIsNotAnAbsoluteAddress) {
  using namespace std::string_view_literals;
  for (std::string_view text :
       {""sv, "lrclib.net"sv, "/api/search"sv, "https://"sv, "https://lrclib.net:99999/"sv,
        "https://lrclib .net/"sv, "https://lrclib.net:port/"sv, "https://a\0b"sv}) {
    EXPECT_FALSE(parse_absolute_url(text).has_value()) << text;
  }
}

TEST(IsLoopbackIpHost, OnlyLoopbackAddressLiterals) {
  for (const char* yes : {"127.0.0.1", "127.1.2.3", "[::1]"}) EXPECT_TRUE(is_loopback_ip_host(yes));
  // Includes a name that merely starts like a loopback address and a hexadecimal spelling of 127.
  for (const char* no :
       {"localhost", "128.0.0.1", "10.0.0.1", "[::2]", "127.0.0.1.example", "0x7f.0.0.1", ""}) {
    EXPECT_FALSE(is_loopback_ip_host(no)) << no;
  }
}

}  // namespace
}  // namespace velto::app::net
