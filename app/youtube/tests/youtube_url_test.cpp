/*
 * Checks the three steps of reading a typed address: the video check, the general address parser
 * below it, and the splitter for query text. The first two tests run tables of input and expected
 * output through one loop, and the third compares whole lists of pairs. Both address functions
 * return either a value or an error text, so a row must first land on the right side before its
 * text is compared. The functions are called with plain strings, so no row touches the network.
 */
#include "velto/app/youtube/youtube_url.hpp"

#include <gtest/gtest.h>

#include "velto/app/youtube/web_url.hpp"

namespace velto::app {
namespace {

TEST(CheckYoutubeUrl, AcceptsOneVideoOnTheSixHostsAndRefusesTheRest) {
  // Copied into std::string so that one `expected` column can hold either an address or an error
  // text. Comparing with the constants lets the wording of a message change without touching the
  // table.
  const std::string empty(kYoutubeUrlEmpty);
  const std::string invalid(kYoutubeUrlInvalid);
  const std::string scheme(kYoutubeUrlScheme);
  const std::string host(kYoutubeUrlHost);
  const std::string no_video(kYoutubeUrlNoVideo);
  struct Case {
    std::string typed;
    std::string expected;  // the address handed on, or the error text
    // Chooses which side of the result `expected` is compared with: the value when true, the error
    // when false.
    bool ok;
  };
  const Case cases[] = {
      // accepted, and written out as the parser reads them
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ", "https://www.youtube.com/watch?v=dQw4w9WgXcQ",
       true},
      {"  https://youtu.be/dQw4w9WgXcQ \n", "https://youtu.be/dQw4w9WgXcQ", true},
      {"\xE3\x80\x80https://youtu.be/abc\xE3\x80\x80", "https://youtu.be/abc", true},
      {"HTTPS://WWW.YOUTUBE.COM/watch?v=Ab", "https://www.youtube.com/watch?v=Ab", true},
      {"HtTp://YouTube.com/watch?v=a", "http://youtube.com/watch?v=a", true},
      {"https://m.youtube.com/watch?v=a", "https://m.youtube.com/watch?v=a", true},
      {"https://music.youtube.com/watch?v=a", "https://music.youtube.com/watch?v=a", true},
      {"https://www.youtu.be/abc", "https://www.youtu.be/abc", true},
      {"https://www.youtube.com/watch?list=L&v=a", "https://www.youtube.com/watch?list=L&v=a",
       true},
      {"https://www.youtube.com/watch?v=a%20b", "https://www.youtube.com/watch?v=a%20b", true},
      {"https://www.youtube.com/watch?v=a b", "https://www.youtube.com/watch?v=a%20b", true},
      {"https://www.youtube.com/shorts/", "https://www.youtube.com/shorts/", true},
      {"https://www.youtube.com/shorts/abc", "https://www.youtube.com/shorts/abc", true},
      {"https://youtube.com/live/abc", "https://youtube.com/live/abc", true},
      {"https://youtube.com/embed/abc?start=3", "https://youtube.com/embed/abc?start=3", true},
      {"https://www.youtube.com:8443/watch?v=a", "https://www.youtube.com:8443/watch?v=a", true},
      {"https://www.youtube.com:443/watch?v=a", "https://www.youtube.com/watch?v=a", true},
      {"http://youtube.com:80/watch?v=a", "http://youtube.com/watch?v=a", true},
      {"https://youtube.com/watch?v=a#t=10", "https://youtube.com/watch?v=a#t=10", true},
      {"https:\\\\youtube.com\\watch?v=a", "https://youtube.com/watch?v=a", true},
      {"https:youtube.com/watch?v=a", "https://youtube.com/watch?v=a", true},
      {"https://youtube.com/x/../watch?v=a", "https://youtube.com/watch?v=a", true},
      {"https://you\ntube.com/watch?v=a", "https://youtube.com/watch?v=a", true},
      {"https://you%74ube.com/watch?v=a", "https://youtube.com/watch?v=a", true},
      {"https://\xEF\xBD\x99outube.com/watch?v=a", "https://youtube.com/watch?v=a", true},
      {"https://youtube.com/watch?v=a\"<x>'", "https://youtube.com/watch?v=a%22%3Cx%3E%27", true},
      {"https://user@youtube.com/watch?v=a", "https://user@youtube.com/watch?v=a", true},
      // empty
      {"", empty, false},
      {" \t\r\n ", empty, false},
      {"\xE3\x80\x80", empty, false},
      // not an absolute address
      {"youtube.com/watch?v=a", invalid, false},
      {"www.youtube.com", invalid, false},
      {"https://", invalid, false},
      {"https://user@/watch?v=a", invalid, false},
      {"https://you tube.com/watch?v=a", invalid, false},
      {"https://youtube.com:99999/watch?v=a", invalid, false},
      {"https://youtube.com:8o/watch?v=a", invalid, false},
      {"https://[::1/watch?v=a", invalid, false},
      {"http://1.2.3.999/watch?v=a", invalid, false},
      {"https://xn--a.com/watch?v=a", invalid, false},
      // another scheme
      {"ftp://youtube.com/watch?v=a", scheme, false},
      {"javascript:alert(1)", scheme, false},
      {"file:///etc/passwd", scheme, false},
      {"ws://youtube.com/watch?v=a", scheme, false},
      // another host
      {"https://gaming.youtube.com/watch?v=a", host, false},
      {"https://youtube.com./watch?v=a", host, false},
      {"https://youtube.com.evil.example/watch?v=a", host, false},
      {"https://evil.example/watch?v=a&u=youtube.com", host, false},
      {"https://youtu.be.evil.example/abc", host, false},
      {"https://m.youtu.be/abc", host, false},
      {"https://127.0.0.1/watch?v=a", host, false},
      {"https://2130706433/watch?v=a", host, false},
      {"https://[::1]/watch?v=a", host, false},
      {"https://youtube.com@evil.example/watch?v=a", host, false},
      // no one video
      {"https://www.youtube.com/", no_video, false},
      {"https://www.youtube.com/watch", no_video, false},
      {"https://www.youtube.com/watch?v=", no_video, false},
      {"https://www.youtube.com/watch?v=%20%09", no_video, false},
      {"https://www.youtube.com/watch?v=+", no_video, false},
      {"https://www.youtube.com/watch?V=abc", no_video, false},
      {"https://www.youtube.com/watch?vv=abc&xv=1", no_video, false},
      {"https://www.youtube.com/watch#v=abc", no_video, false},
      {"https://www.youtube.com/Shorts/abc", no_video, false},
      {"https://www.youtube.com/shorts", no_video, false},
      {"https://www.youtube.com/channel/x?list=abc", no_video, false},
      {"https://youtu.be/", no_video, false},
      {"https://youtu.be", no_video, false},
      {"https://youtu.be//abc", no_video, false},
      {"https://youtu.be/?v=abc", no_video, false},
  };
  for (const Case& c : cases) {
    const auto got = check_youtube_url(c.typed);
    if (c.ok) {
      // ASSERT ends the test here, because the next line reads the value and must not do so on an
      // error. The streamed text is evaluated on failure alone, so got.error() is not touched
      // while a value is held.
      ASSERT_TRUE(got.has_value()) << c.typed << " -> " << got.error();
      EXPECT_EQ(*got, c.expected) << c.typed;
    } else {
      // The mirror case: `*got` is read for the message just when the assertion has failed, which
      // means a value is there.
      ASSERT_FALSE(got.has_value()) << c.typed << " -> " << *got;
      EXPECT_EQ(got.error(), c.expected) << c.typed;
    }
  }
}

// Uses hosts outside the video list, so it tests the parser by itself, without the host and video
// rules of check_youtube_url.
TEST(ParseWebUrl, WritesHostsAndPathsOutAsBrowsersDo) {
  struct Case {
    std::string input;
    std::string href;
  };
  const Case cases[] = {
      {"http://0x7f.1/", "http://127.0.0.1/"},
      {"http://0177.0.0.1/a", "http://127.0.0.1/a"},
      {"http://[0:0:0:0:0:0:0:1]:8080/", "http://[::1]:8080/"},
      {"http://[2001:db8:0:0:1:0:0:1]/", "http://[2001:db8::1:0:0:1]/"},
      {"https://EXAMPLE.org/%7e/x/%2E./b/%2e%2E/c", "https://example.org/%7e/c"},
      {"https://example.org/a/./b/.", "https://example.org/a/b/"},
      {"https://example.org/{x}`", "https://example.org/%7Bx%7D%60"},
      {"https://u:p@example.org", "https://u:p@example.org/"},
      {"https://a@b@example.org/", "https://a%40b@example.org/"},
      {"https://example.org?q=\xC3\xA9#f\xC3\xA9 x", "https://example.org/?q=%C3%A9#f%C3%A9%20x"},
      {"https://b\xC3\xBC"
       "cher.example/",
       "https://xn--bcher-kva.example/"},
  };
  for (const Case& c : cases) {
    const auto url = parse_web_url(c.input);
    ASSERT_TRUE(url.has_value()) << c.input << " -> " << url.error();
    EXPECT_EQ(url->href(), c.href) << c.input;
  }
}

TEST(ParseFormUrlencoded, SplitsDecodesAndReadsPlusAsBlank) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // Traced by piece: the gap in "&&" gives no pair, "c+d%21" becomes "c d!", "e" without "=" gets
  // an empty value, and "g==h" splits at the first "=" to leave "=h". Broken escapes such as "%zz"
  // and "%4" stay as typed. The parentheses around the expected list keep the macro from splitting
  // it at its commas.
  EXPECT_EQ(parse_form_urlencoded("a=1&&b=c+d%21&e&=f&g==h&%zz=%4"),
            (Pairs{{"a", "1"}, {"b", "c d!"}, {"e", ""}, {"", "f"}, {"g", "=h"}, {"%zz", "%4"}}));
  // Empty input gives no pairs at all, not one pair of empty strings.
  EXPECT_EQ(parse_form_urlencoded(""), Pairs{});
}

}  // namespace
}  // namespace velto::app
