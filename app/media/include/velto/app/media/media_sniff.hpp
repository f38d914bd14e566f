// Recognition of a media file's kind, stored extension and MIME type: first from its leading
// bytes, and only when no content rule matches, from the extension of its name.
//
// Thread-safety: pure functions; safe from any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velto::app {

// What a file was recognised as.
struct MediaSniff {
  std::string kind;       // "image", "video" or "audio"
  std::string extension;  // lower case, without the dot; used in the stored file name
  std::string mime;       // stored with the item and sent when the file is served

  friend bool operator==(const MediaSniff&, const MediaSniff&) = default;
};

// How many leading bytes recognition looks at, at most.
inline constexpr std::size_t kSniffPrefixBytes = 4096;

// The first content rule that matches `prefix` (JPEG, PNG, GIF, WebP, MPEG-4 audio and video,
// WebM, MP3, WAV, Ogg), or nothing. Fewer than two bytes never match.
std::optional<MediaSniff> sniff_media_kind(std::string_view prefix);

// The file name's extension looked up, ASCII case-insensitively, in the table of formats that
// have no content rule here (mp3, wav, ogg, m4a, aac, flac, mov, mkv, svg, bmp); nothing for any
// other.
std::optional<MediaSniff> sniff_media_extension(const std::filesystem::path& name);

}  // namespace velto::app
