/*
 * Exercises the serving of embedded pages: how a request path finds its file, which content type
 * it gets, and how the page policy is completed with nonces and script hashes for each response.
 * Requests go through one helper that calls the asset server directly, without a window. The
 * program also replaces getrandom, steered by three shared atomics, so that a test can make the
 * nonce source fail and must switch the failures off again afterwards. The remaining tests check
 * the policy builder, the percent decoder and the fixed configuration values.
 */
#include "velto/app/context/embedded.hpp"

#include <gtest/gtest.h>

#include "test_names.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <regex>

#include "velto/app/context/config.hpp"

// getrandom, interposed for this test program: while `g_getrandom_failures` is above zero each
// call fails with `g_getrandom_errno`; otherwise it is the system call.
namespace {
std::atomic<int> g_getrandom_failures{0};
std::atomic<int> g_getrandom_errno{0};
// Counts the staged failures that were actually handed out, which tells a caller that retried from
// one that gave up at the first error.
std::atomic<int> g_getrandom_failed_calls{0};
}  // namespace

// C linkage keeps the plain symbol name, so calls to getrandom in this program bind to this
// definition instead of the C library's.
extern "C" ssize_t getrandom(void* buffer, size_t length, unsigned int flags) {
  if (g_getrandom_failures.load() > 0) {
    --g_getrandom_failures;
    ++g_getrandom_failed_calls;
    errno = g_getrandom_errno.load();
    return -1;
  }
  // Goes straight to the kernel, since calling getrandom by name would enter this function again.
  // On failure syscall also returns -1 and sets errno, so callers see the usual contract.
  return syscall(SYS_getrandom, buffer, length, flags);
}

namespace velto::app {
namespace {

using testing::test_name;

// The URI and the path are filled separately and have to agree; the path is passed as written,
// with any query, fragment or percent escapes still in it.
shell::SchemeResponse get(std::string path) {
  shell::SchemeRequest r;
  r.uri = std::string(kPageOrigin) + path;
  r.path = path;
  return serve_asset(embedded_assets(), r, kContentSecurityPolicy, kPageOrigin);
}

// Compares names exactly, including case, and returns the first match. A missing header gives the
// same empty string as an empty one, which the tests use to check for absence.
std::string header(const shell::SchemeResponse& r, std::string_view name) {
  for (const auto& [k, v] : r.headers) {
    if (k == name) return v;
  }
  return "";
}

// The 7 is the length of the opening tag. For "<title>Velto</title>" a is 0 and b is 12, so 5
// characters are taken from position 7.
std::string title(const shell::SchemeResponse& r) {
  auto a = r.body.find("<title>"), b = r.body.find("</title>");
  return a == std::string::npos ? "" : r.body.substr(a + 7, b - a - 7);
}

struct PathCase {
  const char* path;
  const char* title;
};

class AssetPaths : public ::testing::TestWithParam<PathCase> {};

// A path that matches no file still answers 200 with the console page, so the title, not the
// status, shows which file was picked. The escape %61 is the letter a, while the malformed %zz
// ends at the console page like any unknown path.
TEST_P(AssetPaths, ResolveWithTheFallbacks) {
  auto r = get(GetParam().path);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(title(r), GetParam().title) << GetParam().path;
  EXPECT_EQ(r.content_type, "text/html");
}

INSTANTIATE_TEST_SUITE_P(
    Table, AssetPaths,
    ::testing::Values(PathCase{"/", "Velto"}, PathCase{"", "Velto"},
                      PathCase{"/index.html", "Velto"}, PathCase{"/audience", "Velto Audience"},
                      PathCase{"/audience.html", "Velto Audience"},
                      PathCase{"/stageLook/", "Velto Stage Theme"}, PathCase{"/docs", "Docs"},
                      PathCase{"/docs/", "Docs"}, PathCase{"/no/such/file", "Velto"},
                      PathCase{"/index.html?x=1#frag", "Velto"},
                      PathCase{"/%61udience.html", "Velto Audience"}, PathCase{"/%zz", "Velto"}),
    [](const ::testing::TestParamInfo<PathCase>& info) {
      // The prefix keeps the name from being empty for the row whose path is the empty string.
      return test_name(std::string("path_") + info.param.path);
    });

TEST(EmbeddedAssets, ContentTypesComeFromSignatureThenExtension) {
  EXPECT_EQ(get("/assets/main-fixture.js").content_type, "text/javascript");
  EXPECT_EQ(get("/favicon.svg").content_type, "image/svg+xml");
  EXPECT_EQ(get("/assets/grain-fixture.png").content_type, "image/png");
}

TEST(EmbeddedAssets, EveryResponseNamesTheOriginAndOnlyPagesCarryThePolicy) {
  auto js = get("/assets/main-fixture.js");
  EXPECT_EQ(header(js, "Access-Control-Allow-Origin"), "velto://localhost");
  EXPECT_EQ(header(js, "Content-Security-Policy"), "");
  EXPECT_NE(header(get("/audience.html"), "Content-Security-Policy"), "");
}

TEST(EmbeddedAssets, ScriptHashesAreComputedForEveryScriptFile) {
  // The count belongs to the fixture assets and changes when a script file is added to or removed
  // from them.
  ASSERT_EQ(embedded_assets().script_hashes.size(), 2u);
  for (auto h : embedded_assets().script_hashes) {
    // A SHA-256 digest has 32 bytes, which Base64 writes as 43 characters and one equals sign. The
    // single quotes belong to the policy syntax and are already part of the stored hash.
    EXPECT_TRUE(std::regex_match(std::string(h), std::regex("'sha256-[A-Za-z0-9+/]{43}='"))) << h;
  }
}

TEST(EmbeddedAssets, ConsolePageGetsAFreshStyleNonceMatchingItsHeader) {
  auto a = get("/index.html");
  auto b = get("/index.html");
  // The match refers into the searched string, so body has to stay alive and unchanged until the
  // nonce has been copied out.
  std::smatch m;
  std::string body = a.body;
  ASSERT_TRUE(std::regex_search(body, m, std::regex("<style nonce=\"([0-9]+)\">")));
  std::string nonce = m[1];
  std::string csp = header(a, "Content-Security-Policy");
  EXPECT_NE(csp.find("style-src 'self' 'unsafe-inline' 'nonce-" + nonce + "'"), std::string::npos)
      << csp;
  EXPECT_EQ(b.body.find(nonce), std::string::npos) << "two loads carry different nonces";
  EXPECT_EQ(a.body.find(kStyleNoncePlaceholder), std::string::npos);
}

// A page nonce comes from the system's random source. An interrupted read is retried; any other
// failure ends the page request with an error at once instead of retrying for ever.
TEST(EmbeddedAssets, PageNonceSourceFailuresAreRetriedOnlyWhenInterrupted) {
  // The failures field is how many calls are set to fail, failed_calls how many of them the server
  // may use up. With 1000 staged and 1 expected, code that kept retrying would run through them
  // and then succeed, so the test would fail instead of hanging.
  struct Case {
    const char* name;
    int error;
    int failures;
    int status;
    int failed_calls;
  };
  const Case cases[] = {
      {"interrupted twice", EINTR, 2, 200, 2},
      {"no random source", ENOSYS, 1000, 500, 1},
      {"bad address", EFAULT, 1000, 500, 1},
  };
  for (const Case& c : cases) {
    // The error number is stored before the failures are switched on, so that no failing call can
    // report the previous row's error.
    g_getrandom_errno = c.error;
    g_getrandom_failures = c.failures;
    g_getrandom_failed_calls = 0;
    auto resp = get("/index.html");
    // A row that gives up at once leaves 999 failures pending, which would break the next request
    // for a nonce in this process.
    g_getrandom_failures = 0;
    EXPECT_EQ(resp.status, c.status) << c.name;
    EXPECT_EQ(g_getrandom_failed_calls.load(), c.failed_calls) << c.name;
    if (c.status == 500) {
      EXPECT_EQ(resp.body, std::string("page nonce unavailable: ") + std::strerror(c.error))
          << c.name;
      EXPECT_EQ(header(resp, "Content-Security-Policy"), "") << c.name;
    } else {
      EXPECT_EQ(resp.body.find(kStyleNoncePlaceholder), std::string::npos) << c.name;
    }
  }
  // An earlier failure must not stick: once the source works again, the page loads.
  EXPECT_EQ(get("/index.html").status, 200);
}

TEST(EmbeddedAssets, AudiencePageKeepsTheStyleDirectiveAndGetsTheScriptHashes) {
  std::string csp = header(get("/audience.html"), "Content-Security-Policy");
  // The semicolon in the searched text proves that nothing was appended to the directive. Browsers
  // ignore 'unsafe-inline' once a nonce or hash stands beside it, so an addition here would block
  // inline styles that carry no nonce.
  EXPECT_NE(csp.find("style-src 'self' 'unsafe-inline';"), std::string::npos) << csp;
  std::string hashes;
  for (auto h : embedded_assets().script_hashes) {
    hashes += ' ';
    hashes += h;
  }
  // The hashes must appear in the order of the list, and 'self' must not be repeated, since the
  // base policy already has it in this directive.
  EXPECT_NE(csp.find("script-src 'self'" + hashes + ";"), std::string::npos) << csp;
  EXPECT_NE(csp.find("form-action 'none'"), std::string::npos);
}

TEST(EmbeddedAssets, MissingIndexIsAnswered500) {
  EmbeddedAssets empty;
  shell::SchemeRequest r;
  r.path = "/x";
  auto resp = serve_asset(empty, r, kContentSecurityPolicy, kPageOrigin);
  EXPECT_EQ(resp.status, 500);
  // The message gives the path without its leading slash.
  EXPECT_EQ(resp.body, "asset not found: x");
}

// Bytes that cannot be unpacked give an empty result, not a partial page.
TEST(EmbeddedAssets, DamagedStreamCountsAsNotFound) {
  static const unsigned char junk[] = {0xff, 0xff, 0xff, 0xff};
  EmbeddedFile f{"/index.html", junk, sizeof junk};
  EXPECT_FALSE(decompress_asset(f).has_value());
}

// Nonces are passed bare and get their quotes and prefix from the builder, while hashes arrive
// already quoted. The script directive lacks 'self', so it is added ahead of them; the style
// directive has empty lists and stays exactly as it was.
TEST(BuildPageCsp, AddsSelfNoncesAndHashesOnlyWhereThereAreSome) {
  std::vector<std::string> nonces{"123"};
  std::vector<std::string_view> hashes{"'sha256-A='"};
  std::string csp = build_page_csp("default-src 'self'; script-src https://x; style-src 'self'",
                                   nonces, {}, hashes, {});
  EXPECT_EQ(csp,
            "default-src 'self'; script-src https://x 'self' 'nonce-123' 'sha256-A='; "
            "style-src 'self'");
}

TEST(PercentDecode, InvalidSequencesBecomeReplacementCharacters) {
  EXPECT_EQ(percent_decode("a%20b"), "a b");
  // Only the percent sign is replaced, by U+FFFD in UTF-8, and the characters after it are kept.
  // In the literal, G ends the hex escape because it is no hex digit; a character such as A in its
  // place would be read as part of the escape.
  EXPECT_EQ(percent_decode("%G1"), "\xEF\xBF\xBDG1");
  EXPECT_EQ(percent_decode("100%"), "100\xEF\xBF\xBD");
}

TEST(Config, PolicyIsTheFixedText) {
  EXPECT_EQ(std::string_view(kContentSecurityPolicy),
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src "
            "'self' data: blob: velto-media: http://velto-media.localhost; media-src 'self' "
            "velto-media: http://velto-media.localhost; font-src 'self'; connect-src ipc: "
            "http://ipc.localhost 'self'; frame-src 'none'; object-src 'none'; base-uri 'none'; "
            "form-action 'none'");
  EXPECT_EQ(std::string_view(kContentSecurityPolicy).size(), 338u);
}

TEST(Config, OperatorWindowIsHiddenAtItsMinimumSize) {
  auto w = operator_window_config();
  EXPECT_EQ(w.label, "operator");
  EXPECT_EQ(w.page, "index.html");
  EXPECT_EQ(w.title, "Velto");
  EXPECT_FALSE(w.visible);
  EXPECT_EQ(w.inner_size, (shell::Size{1366, 768}));
  EXPECT_EQ(w.min_size, (shell::Size{1366, 768}));
}

TEST(Config, ContextCarriesIdentityAndCapabilities) {
  auto c = generate_context(embedded_assets());
  ASSERT_TRUE(c);
  EXPECT_EQ(c->version, kVersion);
  EXPECT_EQ(c->package.description, "Velto desktop shell");
  EXPECT_EQ(c->capability_refs,
            (std::vector<std::string>{"operator-capability", "audience-capability",
                                      "stage-look-capability"}));
  EXPECT_EQ(c->windows.size(), 1u);
}

}  // namespace
}  // namespace velto::app
