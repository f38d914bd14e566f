// Recognition of media files: the content rules in their order, the extension table used only
// when no content rule matches.
#include "velto/app/media/media_sniff.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "test_names.hpp"

namespace velto::app {
namespace {

using namespace std::string_literals;

// One input for the content rules and the result expected from sniff_media_kind. The bytes are a
// std::string because many signatures contain zero bytes, and an empty expected value means that
// no rule matched. A second table further down does the same for sniff_media_extension, which gets
// a name and no content. Both tables show where a rule stops matching as well as where it matches.
struct SniffCase {
  const char* name;
  std::string bytes;
  std::optional<MediaSniff> expected;
};

// Takes its arguments in the order of MediaSniff's members: kind, extension, MIME type.
MediaSniff as(const char* kind, const char* ext, const char* mime) { return {kind, ext, mime}; }

class SniffByContent : public ::testing::TestWithParam<SniffCase> {};

// The comparison covers kind, extension and MIME type together, so a right kind with a wrong
// extension fails too.
TEST_P(SniffByContent, FirstMatchingRuleWins) {
  EXPECT_EQ(sniff_media_kind(GetParam().bytes), GetParam().expected);
}

// The s suffix keeps the zero bytes; a plain literal would end at the first one. Some literals are
// split before "ftyp" because a \x escape takes in all hex digits that follow, and the f is one.
// Several cases stop one byte short of a signature to fix the length it needs. An MPEG frame
// starts with eleven set bits: FF gives eight and E0 (1110 0000) the other three, while DF (1101
// 1111) breaks the run.
INSTANTIATE_TEST_SUITE_P(
    Rules, SniffByContent,
    ::testing::Values(
        SniffCase{"jpeg", "\xFF\xD8\xFF\xE0rest"s, as("image", "jpg", "image/jpeg")},
        SniffCase{"jpeg three bytes", "\xFF\xD8\xFF"s, as("image", "jpg", "image/jpeg")},
        SniffCase{"png", "\x89PNG\r\n\x1A\n\0\0"s, as("image", "png", "image/png")},
        SniffCase{"png cut short", "\x89PNG\r\n\x1A"s, std::nullopt},
        SniffCase{"gif89a", "GIF89a..."s, as("image", "gif", "image/gif")},
        SniffCase{"gif87a", "GIF87a"s, as("image", "gif", "image/gif")},
        SniffCase{"gif other version", "GIF88a"s, std::nullopt},
        SniffCase{"webp", "RIFF\x10\0\0\0WEBPVP8 "s, as("image", "webp", "image/webp")},
        SniffCase{"webp eleven bytes", "RIFF\x10\0\0\0WEB"s, std::nullopt},
        SniffCase{"m4a brand",
                  "\0\0\0\x20"
                  "ftypM4A \0\0"s,
                  as("audio", "m4a", "audio/mp4")},
        SniffCase{"m4a brand without its space",
                  "\0\0\0\x20"
                  "ftypM4AX"s,
                  as("video", "mp4", "video/mp4")},
        SniffCase{"mp4 isom",
                  "\0\0\0\x18"
                  "ftypisom"s,
                  as("video", "mp4", "video/mp4")},
        SniffCase{"quicktime brand is video",
                  "\0\0\0\x14"
                  "ftypqt  "s,
                  as("video", "mp4", "video/mp4")},
        SniffCase{"ftyp eleven bytes",
                  "\0\0\0\x18"
                  "ftypiso"s,
                  std::nullopt},
        SniffCase{"webm", "\x1A\x45\xDF\xA3\x01"s, as("video", "webm", "video/webm")},
        SniffCase{"id3", "ID3\x04"s, as("audio", "mp3", "audio/mpeg")},
        SniffCase{"mpeg frame FF FB", "\xFF\xFB"s, as("audio", "mp3", "audio/mpeg")},
        SniffCase{"mpeg frame FF E0", "\xFF\xE0"s, as("audio", "mp3", "audio/mpeg")},
        SniffCase{"FF DF is no frame", "\xFF\xDF\x00\x00"s, std::nullopt},
        SniffCase{"jpeg wins over the mpeg frame", "\xFF\xD8\xFF\xFB"s,
                  as("image", "jpg", "image/jpeg")},
        SniffCase{"FF D8 alone", "\xFF\xD8"s, std::nullopt},
        SniffCase{"wav", "RIFF\x24\0\0\0WAVEfmt "s, as("audio", "wav", "audio/wav")},
        SniffCase{"ogg", "OggS\0\x02"s, as("audio", "ogg", "audio/ogg")},
        SniffCase{"one byte", "\xFF"s, std::nullopt}, SniffCase{"empty", ""s, std::nullopt},
        SniffCase{"text", "hello world!"s, std::nullopt}),
    [](const auto& info) { return testing::test_name(info.param.name); });

// The file is just a name: nothing is created on disk, so the answer can come from the text alone.
struct ExtensionCase {
  const char* file;
  std::optional<MediaSniff> expected;
};

class SniffByExtension : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(SniffByExtension, TableLookupIgnoresLetterCase) {
  EXPECT_EQ(sniff_media_extension(GetParam().file), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SniffByExtension,
    ::testing::Values(
        ExtensionCase{"track.MP3", as("audio", "mp3", "audio/mpeg")},
        ExtensionCase{"take.wav", as("audio", "wav", "audio/wav")},
        ExtensionCase{"hymn.Ogg", as("audio", "ogg", "audio/ogg")},
        ExtensionCase{"voice.m4a", as("audio", "m4a", "audio/mp4")},
        ExtensionCase{"voice.aac", as("audio", "m4a", "audio/mp4")},
        ExtensionCase{"organ.flac", as("audio", "flac", "audio/flac")},
        ExtensionCase{"clip.MOV", as("video", "mov", "video/quicktime")},
        ExtensionCase{"film.mkv", as("video", "mkv", "video/x-matroska")},
        ExtensionCase{"logo.svg", as("image", "svg", "image/svg+xml")},
        ExtensionCase{"scan.BMP", as("image", "bmp", "image/bmp")},
        ExtensionCase{"dir.d/a.b.wav", as("audio", "wav", "audio/wav")},
        // Only accepted when their content matches.
        ExtensionCase{"picture.jpg", std::nullopt}, ExtensionCase{"clip.mp4", std::nullopt},
        ExtensionCase{"picture.png", std::nullopt}, ExtensionCase{"photo.jpeg", std::nullopt},
        ExtensionCase{"anim.gif", std::nullopt}, ExtensionCase{"still.webp", std::nullopt},
        ExtensionCase{"clip.webm", std::nullopt}, ExtensionCase{"noextension", std::nullopt},
        ExtensionCase{".mp3", std::nullopt}, ExtensionCase{"trailing.", std::nullopt}),
    [](const auto& info) { return testing::test_name(info.param.file); });

}  // namespace
}  // namespace velto::app
