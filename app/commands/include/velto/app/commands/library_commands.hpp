// The song library commands: search, create, edit, read and delete library songs, preview and
// re-slice lyrics while typing, a song prepared for presentation, a song's background and text
// style, and the library settings the console reads (settings_get). None emits an event; only
// library_delete_song touches the live engine (it re-fits the live program when that is the
// program open in the console).
//
// Error texts: a library validation or not-found error gives its message alone (a missing song
// is just "song"), any other library error its full text with its prefix ("sqlite: …");
// lines-per-slide and lyrics errors of the presentation core keep their prefix
// ("validation failed: lines per slide must be 1 to 12"); settings_get keeps every prefix.
//
// Thread-safety: the bodies run on the main thread, one at a time; each library call takes the
// database lock for itself, and library_delete_song takes the current-program lock only to copy
// the id and the live engine's locks only inside the engine's calls, never two at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "velto/app/commands/glue.hpp"
#include "velto/app/context/state.hpp"
#include "velto/app/protocol/library_requests.hpp"
#include "velto/app/protocol/live_requests.hpp"
#include "velto/app/protocol/result_views.hpp"
#include "velto/app/protocol/style_payloads.hpp"
#include "velto/base/result.hpp"
#include "velto/db/error.hpp"

namespace velto::app::commands {

template <class T>
using TextResult = velto::Result<T, std::string>;

// Validation and NotFound: the bare message; every other kind: its full text with its prefix.
std::string db_error_message(const db::DbError& error);

// `requested` when given, else `fallback`, checked to be 1 to 12: else the core error's text,
// "validation failed: lines per slide must be 1 to 12".
TextResult<std::size_t> resolve_lines_per_slide(std::optional<std::uint64_t> requested,
                                                std::size_t fallback);

// The workspace's songs by title (letter case ignored).
TextResult<std::vector<protocol::SongSummaryView>> library_list_songs(AppState& state);
// A blank query lists every song.
TextResult<std::vector<protocol::SongSummaryView>> library_search_songs(
    AppState& state, const protocol::SearchSongsRequest& request);
// Sliced by linesPerSlide or the library setting (read in either case); linesPerSlide is stored
// as the song's own value only when given.
TextResult<protocol::SongSummaryView> library_create_song(
    AppState& state, const protocol::CreateSongRequest& request);
// Without linesPerSlide the song keeps its stored value and is sliced by its effective value.
TextResult<protocol::SongSummaryView> library_update_song(
    AppState& state, const protocol::UpdateSongRequest& request);
TextResult<protocol::SongDetailView> library_get_song(AppState& state,
                                                      const protocol::GetSongRequest& request);
// Deletes the song and every program entry that uses it; when the live engine holds the program
// open in the console it is re-fitted with the indices of that program's removed entries.
// "no program" (nothing deleted) when no program is open.
TextResult<void> library_delete_song(AppState& state, const protocol::DeleteSongRequest& request);
// One group view per parsed group, each with the empty id.
TextResult<std::vector<protocol::SlideGroupView>> library_preview_lyrics(
    AppState& state, const protocol::SongPreviewRequest& request);
TextResult<protocol::AutoSliceLyricsView> library_auto_slice_lyrics(
    AppState& state, const protocol::AutoSliceLyricsRequest& request);
TextResult<protocol::SongPresentationView> library_song_presentation(
    AppState& state, const protocol::SongPresentationRequest& request);
TextResult<protocol::SongBackgroundPayload> library_get_song_background(
    AppState& state, const protocol::GetSongBackgroundRequest& request);
// The background is stored as sent (the library checks it) and answered as read back.
TextResult<protocol::SongBackgroundPayload> library_set_song_background(
    AppState& state, const protocol::SetSongBackgroundRequest& request);
TextResult<protocol::SlideTextStylePayload> library_get_song_text_style(
    AppState& state, const protocol::GetSongTextStyleRequest& request);
// The style is normalised (text_style_from_payload) before it is stored.
TextResult<protocol::SlideTextStylePayload> library_set_song_text_style(
    AppState& state, const protocol::SetSongTextStyleRequest& request);
TextResult<protocol::SettingsView> settings_get(AppState& state);

// The rows of the song library family and settings_get.
std::span<const CommandRow> library_commands();

}  // namespace velto::app::commands
