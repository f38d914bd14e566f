/*
 * Tests the functions that read a PIN from a query or header, decode a path, and judge the Host,
 * Origin and fetch headers. They work on plain strings and are checked by tables of input and
 * expected result, without a server or a connection. Several of them keep absent, empty and
 * unreadable apart, and the callers' answers depend on that difference.
 */
#include "request_checks.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velto::lan {
namespace {

TEST(PinQuery, ReadsOnlyThePinKeyAsAForm) {
  struct Case {
    std::string query;
    std::optional<std::string> pin;
  };
  // Names and values are both form-decoded, so `p%69n` is the PIN key and a plus becomes a space.
  // The value starts after the first `=`, so `pin=a=b` gives `a=b`. A key without `=` has an empty
  // value, which is not the same as no key, and a malformed escape stays as literal text.
  const std::vector<Case> cases = {
      {"", std::nullopt},
      {"pin=123456", "123456"},
      {"a=1&pin=012345&b=2", "012345"},
      {"pin=", ""},
      {"pin", ""},
      {"PIN=123456", std::nullopt},
      {"p%69n=123456", "123456"},
      {"pin=12+34%2056", "12 34 56"},
      {"pin=%zz", "%zz"},
      {"&&pin=1&&", "1"},
      {"pin=a=b", "a=b"},
  };
  for (const Case& c : cases) {
    auto pin = read_pin_query(c.query);
    // There are two layers: the outer result says whether the query could be read, and the inner
    // optional whether it held a PIN.
    ASSERT_TRUE(pin.has_value()) << c.query;
    EXPECT_EQ(*pin, c.pin) << c.query;
  }
}

TEST(PinQuery, APinGivenTwiceIsUnreadable) {
  // Equal values do not excuse a repetition. In the third query both keys decode to `pin` and both
  // values are empty, so it is the number of keys that counts, not what they hold.
  for (const char* query : {"pin=1&pin=2", "pin=123456&pin=123456", "pin&p%69n="}) {
    auto pin = read_pin_query(query);
    ASSERT_FALSE(pin.has_value()) << query;
    EXPECT_EQ(pin.error(), "Failed to deserialize query string: duplicate field `pin`");
  }
}

TEST(PinHeader, CountsOnlyVisibleAsciiAndTabs) {
  // An absent header and one with a byte outside the accepted set give the same `nullopt`, while
  // an empty header stays an empty PIN.
  EXPECT_EQ(header_pin(std::nullopt), std::nullopt);
  EXPECT_EQ(header_pin("123456"), "123456");
  EXPECT_EQ(header_pin("12\t3456"), "12\t3456");
  EXPECT_EQ(header_pin(""), "");
  EXPECT_EQ(header_pin("12345\x7f"), std::nullopt);
  EXPECT_EQ(header_pin("\xc3\xa9"), std::nullopt);
  // The length of 5 is needed because a view built from a plain pointer would end at the zero byte
  // and hold just `12`. The literal is split because `\034` would be read as one octal escape.
  EXPECT_EQ(header_pin(std::string_view("12\0"
                                        "34",
                                        5)),
            std::nullopt);
}

TEST(PathCapture, PercentEscapesAreDecodedAndMustGiveUtf8) {
  EXPECT_EQ(decode_path_capture("abc"), "abc");
  // `%2F` turns into a real slash, so the decoded text can have more segments than the path had
  // when it was sent.
  EXPECT_EQ(decode_path_capture("pptx/s%201/a%2Fb.png"), "pptx/s 1/a/b.png");
  EXPECT_EQ(decode_path_capture("%C3%A9"), "\xc3\xa9");
  EXPECT_EQ(decode_path_capture("a+b"), "a+b") << "a path keeps its plus signs";
  // A broken escape makes the whole path unreadable here, whereas the query reader keeps it as
  // text.
  EXPECT_EQ(decode_path_capture("%"), std::nullopt);
  EXPECT_EQ(decode_path_capture("%4"), std::nullopt);
  EXPECT_EQ(decode_path_capture("%zz"), std::nullopt);
  EXPECT_EQ(decode_path_capture("%FF"), std::nullopt);
  EXPECT_EQ(decode_path_capture("%C0%AF"), std::nullopt) << "overlong form of /";
  EXPECT_EQ(decode_path_capture("%ED%A0%80"), std::nullopt) << "a surrogate";
}

TEST(HostHeader, NamesABoundAddressOrLocalhost) {
  // IPv6 names are listed with their brackets, the way a Host header writes them, and without the
  // port.
  const std::vector<std::string> names = {"10.0.0.5", "192.168.1.20", "[::1]"};
  struct Case {
    std::optional<std::string_view> host;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"10.0.0.5:17890", true},
      {"10.0.0.5", true},
      {"192.168.1.20:17890", true},
      {"localhost:17890", true},
      {"LocalHost", true},
      {"[::1]:17890", true},
      {"[::1]", true},
      {std::nullopt, false},
      {"", false},
      {"10.0.0.5:80", false},
      {"10.0.0.5:", false},
      {"10.0.0.5:17890x", false},
      {"10.0.0.6:17890", false},
      {"evil.example:17890", false},
      {"localhost.evil.example:17890", false},
      {"127.0.0.1:17890", false},
      {"[::1]x", false},
      {"[::1", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host_allowed(c.host, names, 17890), c.allowed) << c.host.value_or("<none>");
  }
}

TEST(OriginHeader, AbsentOrThePagesOwnOrigin) {
  EXPECT_TRUE(origin_allowed(std::nullopt, "10.0.0.5:17890"));
  EXPECT_TRUE(origin_allowed("http://10.0.0.5:17890", "10.0.0.5:17890"));
  EXPECT_TRUE(origin_allowed("HTTP://LOCALHOST:17890", "localhost:17890"));
  EXPECT_FALSE(origin_allowed("https://10.0.0.5:17890", "10.0.0.5:17890"));
  EXPECT_FALSE(origin_allowed("http://evil.example", "10.0.0.5:17890"));
  EXPECT_FALSE(origin_allowed("null", "10.0.0.5:17890"));
  EXPECT_FALSE(origin_allowed("", "10.0.0.5:17890"));
  EXPECT_FALSE(origin_allowed("http://10.0.0.5:17890/", "10.0.0.5:17890"));
}

TEST(CrossSite, RequestsABrowserMadeForAnotherOriginsPage) {
  using O = std::optional<std::string_view>;
  struct Case {
    const char* what;
    // The values stand in the order site, mode, destination, Origin, Referer.
    FetchMetadata fetch;
    bool cross;
  };
  const std::string_view host = "10.0.0.5:17890";
  // Missing headers are no sign of a foreign page, so a client that sends none is let through. A
  // `same-site` request counts as foreign, since another port is another origin. Navigation to a
  // document is excused from the site and Referer checks but not from a foreign Origin, and a
  // frame is not excused at all. The Referer's host must end where the own host ends, so a longer
  // name with the same beginning is foreign.
  const std::vector<Case> cases = {
      {"a command-line client", {}, false},
      {"the page's own image",
       {"same-origin", "no-cors", "image", O(), "http://10.0.0.5:17890/?pin=1"},
       false},
      {"an address typed in", {"none", "navigate", "document", O(), O()}, false},
      {"a foreign page's image", {"cross-site", "no-cors", "image", O(), O()}, true},
      {"another port's page", {"same-site", "cors", "empty", O(), O()}, true},
      {"a foreign Origin", {O(), O(), O(), "http://evil.example", O()}, true},
      {"a foreign Referer alone", {O(), O(), O(), O(), "https://evil.example/x"}, true},
      {"a Referer on a longer host",
       {O(), O(), O(), O(), "http://10.0.0.5:17890.evil.example/"},
       true},
      {"a Referer without a scheme", {O(), O(), O(), O(), "10.0.0.5:17890/"}, true},
      {"a link followed from a chat",
       {"cross-site", "navigate", "document", O(), "https://chat.example/r"},
       false},
      {"a foreign frame", {"cross-site", "navigate", "iframe", O(), O()}, true},
      {"a link with a foreign Origin",
       {"cross-site", "navigate", "document", "http://evil.example", O()},
       true},
  };
  for (const Case& c : cases) EXPECT_EQ(cross_site(c.fetch, host), c.cross) << c.what;
}

}  // namespace
}  // namespace velto::lan
