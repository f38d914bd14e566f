// The check of a pasted video address before anything is downloaded: it must be an http or https
// address of one video on youtube.com (also "www.", "m." and "music.") or on youtu.be (also
// "www."). What the downloader receives is the parsed address written out again (web_url.hpp),
// never the typed text.
//
// Thread-safety: pure functions.
#pragma once

#include <string>
#include <string_view>

#include "velto/base/result.hpp"

namespace velto::app {

inline constexpr std::string_view kYoutubeUrlEmpty = "Please paste a YouTube URL.";
inline constexpr std::string_view kYoutubeUrlInvalid = "Invalid YouTube URL.";
inline constexpr std::string_view kYoutubeUrlScheme =
    "YouTube URL must start with http:// or https://.";
inline constexpr std::string_view kYoutubeUrlHost =
    "Please enter a valid YouTube URL (youtube.com or youtu.be).";
inline constexpr std::string_view kYoutubeUrlNoVideo =
    "URL must point to a specific YouTube video.";

// The address to hand to the downloader, or one of the texts above, tested in this order: empty
// after trimming white space; not an absolute address; scheme; host; no video named (a "v"
// query parameter that is not blank, a path beginning "/shorts/", "/live/" or "/embed/", or on
// youtu.be a first path segment that is not blank).
velto::Result<std::string, std::string> check_youtube_url(std::string_view typed);

}  // namespace velto::app
