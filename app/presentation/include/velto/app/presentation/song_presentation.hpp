// Song presentation: one library song, in one of its arrangements, as the
// console and the audience are shown it: the song's slide groups in
// arrangement order, and the flat, numbered list of slides in presentation
// order, each with its own background and imported scene.
//
// The flat index of a slide (0, 1, 2, … over the arranged slides) is also the
// key of its stored background and scene, so those belong to a position in
// the presented order: a repeated group can carry a different background at
// each occurrence.
//
// Only reads; nothing is cached, every call reads the song and parses its
// lyrics again.
//
// Thread-safety: free functions; each library read takes and releases the
// database connection lock on its own (no transaction spans the reads). No
// lock of the live engine is taken.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "velto/app/protocol/live_views.hpp"
#include "velto/db/database.hpp"
#include "velto/db/error.hpp"

namespace velto::app {

// The artist of a media song (one slide showing a media item as its background).
inline constexpr std::string_view kMediaSongArtist = "Media";

struct SongPresentation {
  std::vector<protocol::SlideGroupView> groups;             // one per resolved arrangement position
  std::vector<protocol::PresentationSlideView> flatSlides;  // flatIndex 0, 1, 2, … without gaps
};

// Fails only while the song is read and parsed: the library's errors
// unchanged (NotFound "song", NotFound "arrangement", …), and lyrics that no
// longer parse as Validation "validation failed: …". Everything read after
// that degrades instead: a failed read of slide backgrounds, the song
// background or scenes, a scene that does not parse or a missing media item
// only leaves that piece out.
//
// A group that occurs once in the arrangement keeps its stored id as view id;
// a repeated group gets "{id}-{position}" at each occurrence, positions
// counted over the arrangement ids that name a stored group. A song whose
// artist is exactly kMediaSongArtist shows its own background (unless it is the void
// preset) on every slide without a background of its own.
db::DbResult<SongPresentation> build_song_presentation(
    const db::Database& db, std::string_view song_id,
    const std::optional<std::string>& arrangement_id);

}  // namespace velto::app
