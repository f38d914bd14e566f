// Songs repository: the song library (title, artist, lyrics, own lines per
// slide), the slide groups the lyrics were cut into at the last save, and the
// song's default arrangement written with them; list, full-text search, read,
// create, update and soft delete.
//
// Slides are never stored: they are cut from the lyrics again whenever needed
// (see arrangements.hpp, load_song_slides).
//
// Thread-safety: every function takes the connection lock for its own
// statements and releases it before returning or calling another repository
// function. Safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "velto/db/database.hpp"
#include "velto/db/error.hpp"
#include "velto/db/statement.hpp"

namespace velto::db {

inline constexpr std::size_t kMaxSongTitleChars = 200;
inline constexpr std::size_t kMaxSongArtistChars = 200;
inline constexpr std::size_t kMaxSongLyricsChars = 20000;

// The artist of a song made from a PowerPoint deck, and the lines per slide its lyrics are cut
// at: each deck slide is one section of at most that many lines, so one song slide, whose
// position is the one its stored scene has.
inline constexpr std::string_view kPowerPointArtist = "PowerPoint";
inline constexpr std::size_t kDeckLinesPerSlide = 12;

struct SongRow {
  std::string id;
  std::string title;
  std::optional<std::string> artist;
  std::string lyrics;
  std::optional<std::int64_t> lines_per_slide;  // present only when stored as 1 to 12

  friend bool operator==(const SongRow&, const SongRow&) = default;
};

struct SlideGroupRow {
  std::string id;
  std::string name;
  std::string color;
  std::optional<std::string> kind;
  std::int32_t position = 0;
  std::int32_t slide_count = 0;

  friend bool operator==(const SlideGroupRow&, const SlideGroupRow&) = default;
};

// The workspace's live songs ordered by title (NOCASE).
DbResult<std::vector<SongRow>> list_songs(const Database& db, std::string_view workspace_id);

// Whether the workspace has at least one live song; reads at most one row.
DbResult<bool> has_live_songs(const Database& db, std::string_view workspace_id);

// Full-text search over title, artist and lyrics of the workspace's live
// songs, best match first. The trimmed query is searched as one phrase whose
// last word is a prefix ("amazing gr" finds "Amazing grace"); every character
// of the query is literal text, so quotes and FTS operators never cause a
// syntax error. A blank query gives list_songs.
DbResult<std::vector<SongRow>> search_songs(const Database& db, std::string_view workspace_id,
                                            std::string_view query);

// The live song with that id, in any workspace. Error: NotFound "song".
DbResult<SongRow> get_song(const Database& db, std::string_view song_id);

// Creates a song, its groups (lyrics cut at `cut_lines_per_slide`) and its
// default arrangement in one transaction; `own_lines_per_slide` is stored as
// the song's own value (NULL when absent).
DbResult<SongRow> create_song(const Database& db, std::string_view workspace_id,
                              std::string_view title, const std::optional<std::string>& artist,
                              std::string_view lyrics, std::size_t cut_lines_per_slide,
                              std::optional<std::int64_t> own_lines_per_slide);

// One slide's scene as stored: its JSON text at its slide index.
struct SlideSceneText {
  std::uint64_t slide_index = 0;
  std::string scene_json;
};

// create_song under `song_id` (a new id, see core::new_id) that also stores the song's slide
// scenes, all in one transaction: on any failure nothing of the song is stored. A later scene
// of the same index replaces an earlier one.
DbResult<SongRow> create_song_with_scenes(const Database& db, std::string_view song_id,
                                          std::string_view workspace_id, std::string_view title,
                                          const std::optional<std::string>& artist,
                                          std::string_view lyrics, std::size_t cut_lines_per_slide,
                                          std::optional<std::int64_t> own_lines_per_slide,
                                          const std::vector<SlideSceneText>& scenes);

// Rewrites a song and replaces all its groups and arrangements by new rows
// (old ones soft-deleted) in one transaction. Without `own_lines_per_slide`
// the stored value is kept. Error: NotFound "song".
DbResult<SongRow> update_song(const Database& db, std::string_view song_id, std::string_view title,
                              const std::optional<std::string>& artist, std::string_view lyrics,
                              std::size_t cut_lines_per_slide,
                              std::optional<std::int64_t> own_lines_per_slide);

// Soft-deletes the song and every live program entry naming it, in one
// transaction. Error: NotFound "song" (nothing changes).
DbResult<void> delete_song(const Database& db, std::string_view song_id);

// Field checks of create and update: "validation failed: title must not be
// empty" / "… must be at most 200 characters" (from the core check),
// "artist too long", "lyrics too long".
DbResult<void> validate_song_fields(std::string_view title,
                                    const std::optional<std::string>& artist,
                                    std::string_view lyrics);

// Inserts the song's default arrangement ("Default", is_default 1) listing
// `group_ids`; returns its id. REQUIRES: `tx` open on the locked connection.
DbResult<std::string> insert_default_arrangement(Transaction& tx, std::string_view workspace_id,
                                                 std::string_view song_id,
                                                 const std::vector<std::string>& group_ids,
                                                 std::int64_t now);

}  // namespace velto::db
