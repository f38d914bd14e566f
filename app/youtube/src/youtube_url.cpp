/*
 * Decides whether typed text is the address of a video and returns either the parsed address as
 * href() writes it or a fixed error text. The checks run in a set order, and the first that fails
 * picks the text: nothing typed, no parse, scheme, host, then no video named. Later checks rely on
 * the earlier ones.
 */
#include "velto/app/youtube/youtube_url.hpp"

#include <array>

#include "velto/app/youtube/web_url.hpp"
#include "velto/core/unicode_text.hpp"

namespace velto::app {
namespace {

constexpr std::array<std::string_view, 4> kMainHosts = {"youtube.com", "www.youtube.com",
                                                        "m.youtube.com", "music.youtube.com"};
constexpr std::array<std::string_view, 2> kShortHosts = {"youtu.be", "www.youtu.be"};

// The whole name must match, letter case included, so "youtube.com.example.org" is not taken for
// "youtube.com".
template <std::size_t N>
bool one_of(std::string_view host, const std::array<std::string_view, N>& names) {
  for (std::string_view name : names) {
    if (host == name) return true;
  }
  return false;
}

// The path must hold at least one character, since substr(1) throws on an empty one. "/abc/def"
// yields "abc"; "/" yields nothing and names no video.
bool names_video_on_short_host(const WebUrl& url) {
  std::string_view first = std::string_view(url.path).substr(1);
  first = first.substr(0, first.find('/'));
  return !core::is_blank(first);
}

bool names_video_on_main_host(const WebUrl& url) {
  if (url.query) {
    // A blank v does not end the search: "v=&v=abc" still counts.
    for (const auto& [name, value] : parse_form_urlencoded(*url.query)) {
      if (name == "v" && !core::is_blank(value)) return true;
    }
  }
  for (std::string_view prefix : {"/shorts/", "/live/", "/embed/"}) {
    if (url.path.starts_with(prefix)) return true;
  }
  return false;
}

velto::Result<std::string, std::string> fail(std::string_view text) {
  return velto::unexpected(std::string(text));
}

}  // namespace

velto::Result<std::string, std::string> check_youtube_url(std::string_view typed) {
  const std::string_view trimmed = core::trim_white_space(typed);
  if (trimmed.empty()) return fail(kYoutubeUrlEmpty);
  auto url = parse_web_url(trimmed);
  if (!url) return fail(kYoutubeUrlInvalid);
  if (url->scheme != "http" && url->scheme != "https") return fail(kYoutubeUrlScheme);
  const bool short_host = one_of(url->host, kShortHosts);
  if (!short_host && !one_of(url->host, kMainHosts)) return fail(kYoutubeUrlHost);
  const bool video = short_host ? names_video_on_short_host(*url) : names_video_on_main_host(*url);
  if (!video) return fail(kYoutubeUrlNoVideo);
  return url->href();
}

}  // namespace velto::app
