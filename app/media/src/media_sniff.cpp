/*
 * Recognises a media type in two independent ways: from the first bytes of the content and from
 * the extension of the file name. Both give back a kind, an extension to store under and a MIME
 * type as owned strings, or nullopt when nothing matches. The content checks run in order and the
 * first match wins. The name lookup reads a fixed table, which also covers formats the byte checks
 * do not know, such as svg and flac.
 */
#include "velto/app/media/media_sniff.hpp"

#include <array>

namespace velto::app {
namespace {

// The size test comes first: substr throws when the offset lies past the end, so a short input
// must simply not match.
bool at(std::string_view bytes, std::size_t offset, std::string_view expected) {
  return bytes.size() >= offset + expected.size() &&
         bytes.substr(offset, expected.size()) == expected;
}

MediaSniff make(std::string_view kind, std::string_view extension, std::string_view mime) {
  return MediaSniff{std::string(kind), std::string(extension), std::string(mime)};
}

}  // namespace

std::optional<MediaSniff> sniff_media_kind(std::string_view b) {
  using namespace std::string_view_literals;
  if (b.size() < 2) return std::nullopt;
  if (at(b, 0, "\xFF\xD8\xFF"sv)) return make("image", "jpg", "image/jpeg");
  if (at(b, 0, "\x89PNG\r\n\x1A\n"sv)) return make("image", "png", "image/png");
  if (at(b, 0, "GIF89a") || at(b, 0, "GIF87a")) return make("image", "gif", "image/gif");
  // RIFF is a container shared with WAV, so the tag at byte 8 decides; a "WAVE" file falls through
  // to the check further down.
  if (b.size() >= 12 && at(b, 0, "RIFF") && at(b, 8, "WEBP")) {
    return make("image", "webp", "image/webp");
  }
  if (b.size() >= 12 && at(b, 4, "ftyp")) {
    // Only the brand "M4A ", with its trailing space, counts as audio; every other brand is
    // answered as mp4 video.
    if (at(b, 8, "M4A ")) return make("audio", "m4a", "audio/mp4");
    return make("video", "mp4", "video/mp4");
  }
  if (at(b, 0, "\x1A\x45\xDF\xA3"sv)) return make("video", "webm", "video/webm");
  if (at(b, 0, "ID3")) return make("audio", "mp3", "audio/mpeg");
  // The casts matter where char is signed: 0xFF would read as -1 and never match. The second byte
  // needs its top three bits set, so FF FB passes and FF D8 does not. Reading b[1] relies on the
  // size check at the top.
  if (static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) >= 0xE0) {
    return make("audio", "mp3", "audio/mpeg");
  }
  if (b.size() >= 12 && at(b, 0, "RIFF") && at(b, 8, "WAVE")) {
    return make("audio", "wav", "audio/wav");
  }
  if (at(b, 0, "OggS")) return make("audio", "ogg", "audio/ogg");
  return std::nullopt;
}

std::optional<MediaSniff> sniff_media_extension(const std::filesystem::path& name) {
  struct Row {
    std::string_view extension, kind, stored, mime;
  };
  // The first column must be lower case, as the lookup compares it with a lowered name. The stored
  // extension may differ from it: "aac" is stored as "m4a".
  static constexpr std::array<Row, 10> kTable{{
      {"mp3", "audio", "mp3", "audio/mpeg"},
      {"wav", "audio", "wav", "audio/wav"},
      {"ogg", "audio", "ogg", "audio/ogg"},
      {"m4a", "audio", "m4a", "audio/mp4"},
      {"aac", "audio", "m4a", "audio/mp4"},
      {"flac", "audio", "flac", "audio/flac"},
      {"mov", "video", "mov", "video/quicktime"},
      {"mkv", "video", "mkv", "video/x-matroska"},
      {"svg", "image", "svg", "image/svg+xml"},
      {"bmp", "image", "bmp", "image/bmp"},
  }};
  const std::string ext = name.extension().string();
  // A name without an extension gives "" and one that ends in a dot gives ".", both too short to
  // look up.
  if (ext.size() < 2) return std::nullopt;
  std::string lower;
  // Drops the dot and lowers ASCII letters only, independent of the locale: ".MOV" becomes "mov".
  for (char c : std::string_view(ext).substr(1)) {
    lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  for (const Row& row : kTable) {
    if (row.extension == lower) return make(row.kind, row.stored, row.mime);
  }
  return std::nullopt;
}

}  // namespace velto::app
