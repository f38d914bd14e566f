// The entry pages the executable embeds (the built web UI, or the fixture pages when the build
// had no node), served as the application serves them: the console page carries its inline
// style with a fresh nonce, and each page's policy header is the configured policy with exactly
// the sources its page adds.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "velto/app/context/config.hpp"
#include "velto/app/context/embedded.hpp"

namespace velto::app {
namespace {

struct Served {
  std::string body;
  std::string policy;
};

Served serve(const std::string& path) {
  shell::SchemeRequest r;
  r.uri = std::string(kPageOrigin) + path;
  r.path = path;
  shell::SchemeResponse resp =
      serve_asset(embedded_assets(), r, kContentSecurityPolicy, kPageOrigin);
  EXPECT_EQ(resp.status, 200) << path;
  Served s{resp.body, ""};
  for (const auto& [k, v] : resp.headers) {
    if (k == "Content-Security-Policy") s.policy = v;
  }
  return s;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The configured policy with the script files' hashes on the script directive and `style_nonce`
// (when given) on the style directive: the whole header a page must get.
std::string expected_policy(const std::string& style_nonce) {
  std::string hashes;
  for (std::string_view h : embedded_assets().script_hashes) hashes += " " + std::string(h);
  std::string policy =
      replaced(kContentSecurityPolicy, "script-src 'self';", "script-src 'self'" + hashes + ";");
  if (!style_nonce.empty()) {
    policy = replaced(policy, "style-src 'self' 'unsafe-inline';",
                      "style-src 'self' 'unsafe-inline' 'nonce-" + style_nonce + "';");
  }
  return policy;
}

// With a nonce on the style directive the web view ignores 'unsafe-inline' for styles: only
// the page's own inline style (carrying that nonce) applies, and style attributes written into
// markup do not.
TEST(ShippedPages, ConsolePageCarriesItsInlineStyleUnderAFreshNonce) {
  const Served first = serve("/index.html");
  const Served second = serve("/index.html");
  std::smatch m;
  const std::regex style("<style nonce=\"([0-9]+)\">");
  ASSERT_TRUE(std::regex_search(first.body, m, style)) << first.body;
  const std::string nonce = m[1];
  EXPECT_EQ(std::distance(std::sregex_iterator(first.body.begin(), first.body.end(), style),
                          std::sregex_iterator()),
            1);
  EXPECT_NE(first.body.find("background: #000"), std::string::npos) << first.body;
  EXPECT_NE(first.body.find("color-scheme: dark"), std::string::npos) << first.body;
  EXPECT_EQ(first.policy, expected_policy(nonce));
  EXPECT_EQ(second.body.find(nonce), std::string::npos) << "two loads carry different nonces";
  EXPECT_EQ(first.body.find(kStyleNoncePlaceholder), std::string::npos);
  EXPECT_EQ(first.body.find(kScriptNoncePlaceholder), std::string::npos);
}

TEST(ShippedPages, AudienceAndStageLookPagesKeepTheConfiguredStyleDirective) {
  for (const char* path : {"/audience.html", "/stageLook.html"}) {
    const Served page = serve(path);
    EXPECT_EQ(page.body.find("<style"), std::string::npos) << path;
    EXPECT_EQ(page.policy, expected_policy("")) << path;
  }
}

}  // namespace
}  // namespace velto::app
