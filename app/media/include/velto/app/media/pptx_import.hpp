// Importing a PowerPoint deck as a library song that is presented slide for slide as the deck
// looked: the lyrics hold one labelled section per deck slide ("[Slide N]" and its text), every
// song slide of a deck slide carries that slide's scene, and the deck's pictures are written
// under "pptx/<song id>/" in the media root, named by the start of their SHA-256.
//
// The import is whole or nothing: the song, its groups, its arrangement and its scenes are
// stored in one transaction after every picture has been written, and a failure anywhere
// removes the song's picture folder again, so no song row and no stray picture is left.
//
// Thread-safety: safe from any thread; the database lock is taken by the one repository call.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "velto/app/pptx/slides.hpp"
#include "velto/base/result.hpp"
#include "velto/db/database.hpp"
#include "velto/db/repo/songs.hpp"

namespace velto::app {

inline constexpr std::string_view kPptxSongArtist = db::kPowerPointArtist;
inline constexpr std::string_view kPptxDefaultTitle = "Imported Presentation";
inline constexpr std::size_t kPptxLinesPerSlide = db::kDeckLinesPerSlide;

// One section per slide, in order: "[Slide " N "]", a line feed, the slide's text.
std::vector<std::string> pptx_slide_labels(const std::vector<pptx::PptxParsedSlide>& slides);

// The song a deck becomes: its lyrics (the sections joined by an empty line) and, per deck
// slide, the song slides that show its scene. A section cut into several song slides (more than
// twelve lines, an empty line, a bracketed line read as a group header) shows its scene on each
// of them, so later slides keep their own scenes; a section that would give no song slide at all
// (its text only bracketed lines) keeps its label with kNoSlideText as its text.
struct PptxSongLayout {
  std::string lyrics;
  std::vector<std::vector<std::uint64_t>> slide_indices;  // per deck slide, in order
};
PptxSongLayout pptx_song_layout(const std::vector<pptx::PptxParsedSlide>& slides);

// The file name without its extension, trimmed; kPptxDefaultTitle when that is empty or not
// UTF-8 text.
std::string pptx_song_title(const std::filesystem::path& file);

// The stored reference of a picture address: a "zip:" placeholder whose entry is in `refs`
// becomes that entry's reference; every other address (a picture left out, anything that is no
// placeholder) becomes none.
std::optional<std::string> rewrite_pptx_image_ref(
    const std::map<std::string, std::string, std::less<>>& refs,
    const std::optional<std::string>& address);

// Imports the deck at `file` for the workspace and answers the new song. Errors (plain texts):
// "open pptx: …", "invalid pptx archive: …", the reader's texts ("no slides found in PowerPoint
// file", "read slide N: …", the unpacked-size limit), a database error's text form
// ("validation: title must …", "sqlite: …"), "create pptx image dir: …",
// "write pptx image: …".
velto::Result<db::SongRow, std::string> import_pptx_file(const db::Database& db,
                                                         std::string_view workspace_id,
                                                         const std::filesystem::path& media_root,
                                                         const std::filesystem::path& file);

}  // namespace velto::app
