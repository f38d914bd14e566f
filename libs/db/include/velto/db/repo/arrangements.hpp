// Arrangements and song slides: the orders in which a song's slide groups are
// sung (table `arrangements`), a song's flat slide list for one arrangement,
// and a song's effective lines per slide.
//
// An arrangement lists slide-group ids (repeats allowed); an id that names no
// live group of the song is kept in storage and skipped when slides are built.
// Slides come from the lyrics parsed now with the lines per slide in force
// now; the stored groups only translate ids into group positions.
//
// Thread-safety: every function takes the connection lock for its own
// statements, except insert_arrangement, which runs inside the caller's
// transaction on the caller's locked connection. Safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "velto/db/database.hpp"
#include "velto/db/error.hpp"
#include "velto/db/repo/songs.hpp"
#include "velto/db/statement.hpp"

namespace velto::db {

struct ArrangementRow {
  std::string id;
  std::string name;
  bool is_default = false;
  std::vector<std::string> group_ids;

  friend bool operator==(const ArrangementRow&, const ArrangementRow&) = default;
};

struct SongSlides {
  SongRow song;
  std::vector<SlideGroupRow> groups;   // the song's live stored groups, by position
  std::string arrangement_id;          // the arrangement used
  std::vector<std::string> group_ids;  // its ids exactly as stored
  std::vector<std::string> slides;     // slide texts in arrangement order

  friend bool operator==(const SongSlides&, const SongSlides&) = default;
};

// The song's live arrangements: the default first, then by name (NOCASE). A
// stored id list that does not read gives an empty list for that row.
DbResult<std::vector<ArrangementRow>> list_arrangements(const Database& db,
                                                        std::string_view song_id);

// Inserts an arrangement; returns its new id. No check beyond the schema's.
// REQUIRES: `tx` open on the locked connection.
DbResult<std::string> insert_arrangement(Transaction& tx, std::string_view workspace_id,
                                         std::string_view song_id, std::string_view name,
                                         bool is_default, const std::vector<std::string>& group_ids,
                                         std::int64_t now);

// The song's slides in the order of the given arrangement, or of its default
// arrangement when none is given. Errors: NotFound "song", NotFound
// "arrangement" (the id names no live arrangement of this song, or no default
// exists), Internal (stored id list unreadable), Validation (lyrics no longer
// parse).
DbResult<SongSlides> load_song_slides(const Database& db, std::string_view song_id,
                                      const std::optional<std::string>& arrangement_id);

// The song's own lines per slide, else kDeckLinesPerSlide for a PowerPoint deck
// (artist kPowerPointArtist), else the `max_lines_per_slide` setting's effective
// value (1 to 12). Every stored song is cut into slides with it. Error: NotFound
// "song".
DbResult<std::size_t> song_lines_per_slide(const Database& db, std::string_view song_id);

}  // namespace velto::db
