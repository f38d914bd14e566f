/*
 * Answers the song library commands: listing, editing, previewing and presenting songs, and
 * reading or storing their background and text style. Each handler runs library or lyrics calls
 * one after another and leaves at the first failure, whose error has by then been turned into text
 * for the window. Two line counts run through the code: the optional one a song or request carries
 * itself, and the effective one used for slicing. Deleting a song also refreshes the live program
 * when it is the open one. The table at the end ties the handlers to command names, windows and
 * change notices.
 */
#include "velto/app/commands/library_commands.hpp"

#include <utility>

#include "velto/app/commands/media_commands.hpp"
#include "velto/app/commands/program_commands.hpp"
#include "velto/app/live/live_engine.hpp"
#include "velto/app/presentation/song_presentation.hpp"
#include "velto/core/auto_slice.hpp"
#include "velto/core/lyrics.hpp"
#include "velto/core/validate.hpp"
#include "velto/db/repo/arrangements.hpp"
#include "velto/db/repo/programs.hpp"
#include "velto/db/repo/settings.hpp"
#include "velto/db/repo/song_looks.hpp"
#include "velto/db/repo/songs.hpp"

namespace velto::app::commands {
namespace {

using protocol::SongSummaryView;

// A library result with its error put into words by db_error_message.
template <class T>
TextResult<T> worded(db::DbResult<T>&& r) {
  // The result is taken as an rvalue, so a large list of rows is moved through and not copied.
  return velto::map_error(std::move(r), db_error_message);
}

// The song look commands word library errors as the media commands do (the same rule).
template <class T>
TextResult<T> look_worded(db::DbResult<T>&& r) {
  return velto::map_error(std::move(r), media_db_error_message);
}

// Overload for errors of the core rules, such as a refused line count. The argument's type picks
// between the two, so handlers write worded around either kind of call.
template <class T>
TextResult<T> worded(core::CoreResult<T>&& r) {
  return velto::map_error(std::move(r), [](const core::CoreError& e) { return e.to_string(); });
}

SongSummaryView summary(const db::SongRow& row) {
  return SongSummaryView{row.id, row.title, row.artist};
}

// Keeps the order the library gave; an empty list of rows gives an empty list, not an error.
std::vector<SongSummaryView> summaries(const std::vector<db::SongRow>& rows) {
  std::vector<SongSummaryView> out;
  out.reserve(rows.size());
  for (const db::SongRow& row : rows) out.push_back(summary(row));
  return out;
}

// Turns a request's count into the signed type the library calls take. An absent count stays
// absent and never becomes 0, so "no number of its own" remains distinct from a number.
std::optional<std::int64_t> stored_lines(std::optional<std::uint64_t> lines) {
  if (!lines) return std::nullopt;
  return static_cast<std::int64_t>(*lines);
}

// The way back from stored_lines, for answers. The cast keeps the value only for counts that are
// not negative.
std::optional<std::uint64_t> own_lines(std::optional<std::int64_t> lines) {
  if (!lines) return std::nullopt;
  return static_cast<std::uint64_t>(*lines);
}

}  // namespace

// Validation and NotFound messages are passed on word for word; the other kinds get the library's
// general display text. The switch has a default, so a new error kind falls into the general text
// without a compiler warning.
std::string db_error_message(const db::DbError& error) {
  switch (error.kind) {
    case db::DbError::Kind::Validation:
    case db::DbError::Kind::NotFound: return error.message;
    default: return db::db_error_display(error);
  }
}

// Picks the requested count or else the fallback, then validates whichever was picked, so a bad
// fallback is refused too. A request of 3 with a fallback of 2 checks and returns 3; with no
// request, 2 is checked and returned.
TextResult<std::size_t> resolve_lines_per_slide(std::optional<std::uint64_t> requested,
                                                std::size_t fallback) {
  return worded(
      core::validate_lines_per_slide(requested ? static_cast<std::size_t>(*requested) : fallback));
}

TextResult<std::vector<SongSummaryView>> library_list_songs(AppState& state) {
  VELTO_TRY(const std::vector<db::SongRow> rows,
            worded(db::list_songs(state.db, state.workspace_id)));
  return summaries(rows);
}

TextResult<std::vector<SongSummaryView>> library_search_songs(
    AppState& state, const protocol::SearchSongsRequest& request) {
  // The query is passed on as it came; what matches is decided by the library, within the state's
  // workspace.
  VELTO_TRY(const std::vector<db::SongRow> rows,
            worded(db::search_songs(state.db, state.workspace_id, request.query)));
  return summaries(rows);
}

TextResult<SongSummaryView> library_create_song(AppState& state,
                                                const protocol::CreateSongRequest& request) {
  // The setting is read even when the request brings its own count, so a failed read fails the
  // command before a song is made.
  VELTO_TRY(const std::size_t fallback, worded(db::read_max_lines_per_slide(state.db)));
  VELTO_TRY(const std::size_t lines, resolve_lines_per_slide(request.linesPerSlide, fallback));
  // Both counts are handed over. With a setting of 4 and no count in the request, lines is 4 while
  // the song's own count is nullopt; with a request of 2, both are 2.
  VELTO_TRY(const db::SongRow row,
            worded(db::create_song(state.db, state.workspace_id, request.title, request.artist,
                                   request.lyrics, lines, stored_lines(request.linesPerSlide))));
  return summary(row);
}

TextResult<SongSummaryView> library_update_song(AppState& state,
                                                const protocol::UpdateSongRequest& request) {
  // The fallback here is the count already in effect for this song, where creating a song uses the
  // general setting. An edit that names no count is therefore sliced as before.
  VELTO_TRY(const std::size_t current, worded(db::song_lines_per_slide(state.db, request.id)));
  std::size_t lines = current;
  // Only a count from the request is validated; current is used as it was read. A refused count
  // returns here, before the song is touched.
  if (request.linesPerSlide) {
    VELTO_TRY(
        lines,
        worded(core::validate_lines_per_slide(static_cast<std::size_t>(*request.linesPerSlide))));
  }
  VELTO_TRY(const db::SongRow row,
            worded(db::update_song(state.db, request.id, request.title, request.artist,
                                   request.lyrics, lines, stored_lines(request.linesPerSlide))));
  return summary(row);
}

TextResult<protocol::SongDetailView> library_get_song(AppState& state,
                                                      const protocol::GetSongRequest& request) {
  // The row is not const, so its strings can be moved into the answer below.
  VELTO_TRY(db::SongRow row, worded(db::get_song(state.db, request.id)));
  VELTO_TRY(const std::size_t effective, worded(db::song_lines_per_slide(state.db, request.id)));
  // The answer carries both counts: the song's own, which may be absent, and the effective one,
  // which is present either way. A window can so tell a chosen number from an inherited one.
  return protocol::SongDetailView{
      std::move(row.id),     std::move(row.title),           std::move(row.artist),
      std::move(row.lyrics), own_lines(row.lines_per_slide), effective};
}

TextResult<void> library_delete_song(AppState& state, const protocol::DeleteSongRequest& request) {
  // A program id that can't be read stops the command while the song is still there.
  VELTO_TRY(const std::string program_id, read_current_program_id(state));
  // The song's places in the open program must be collected before the delete, while its entries
  // can still be looked up by song id.
  VELTO_TRY(const std::vector<std::size_t> indices,
            worded(db::program_entries_of_song(state.db, program_id, request.id)));
  // From here on the song is gone from the library. An error from the live steps below reports a
  // failed refresh and does not mean that the delete was undone.
  VELTO_TRY_VOID(worded(db::delete_song(state.db, request.id)));
  VELTO_TRY(const std::optional<std::string> live, live_program_id(state.live));
  // An empty optional differs from every string, so this also returns when nothing is live. Only
  // the open program being live leads to a refresh.
  if (live != program_id) return {};
  // The refresh runs after the delete, so it reads the program without the song. The positions are
  // copied because the live engine takes 64-bit indices and the library returned size_t.
  return refresh_live_program(state.live, state.db, program_id,
                              std::vector<std::uint64_t>(indices.begin(), indices.end()),
                              std::nullopt);
}

// Parses the text with the same choice of line count as library_create_song, but stores nothing,
// so it can be called for lyrics still being typed.
TextResult<std::vector<protocol::SlideGroupView>> library_preview_lyrics(
    AppState& state, const protocol::SongPreviewRequest& request) {
  VELTO_TRY(const std::size_t fallback, worded(db::read_max_lines_per_slide(state.db)));
  VELTO_TRY(const std::size_t lines, resolve_lines_per_slide(request.linesPerSlide, fallback));
  VELTO_TRY(std::vector<core::ParsedGroup> groups,
            worded(core::parse_lyrics(request.lyrics, lines)));
  std::vector<protocol::SlideGroupView> out;
  out.reserve(groups.size());
  // Taken by non-const reference so that the names, colors and slides can be moved out; groups is
  // not used afterwards.
  for (core::ParsedGroup& group : groups) {
    out.push_back(protocol::SlideGroupView{"", std::move(group.name), std::move(group.color),
                                           std::move(group.slides)});
  }
  return out;
}

TextResult<protocol::AutoSliceLyricsView> library_auto_slice_lyrics(
    AppState& /*state*/, const protocol::AutoSliceLyricsRequest& request) {
  // This count is mandatory in the request, so there is no fallback and no setting is read.
  VELTO_TRY(
      const std::size_t lines,
      worded(core::validate_lines_per_slide(static_cast<std::size_t>(request.linesPerSlide))));
  // The flag and the text come from two separate calls over the same lyrics. Both must get the
  // same lines, or the flag would describe a different slicing from the text returned.
  VELTO_TRY(const bool changed, worded(core::auto_slice_with_change_flag(request.lyrics, lines)));
  VELTO_TRY(std::string text, worded(core::auto_slice_lyrics(request.lyrics, lines)));
  return protocol::AutoSliceLyricsView{std::move(text), changed};
}

TextResult<protocol::SongPresentationView> library_song_presentation(
    AppState& state, const protocol::SongPresentationRequest& request) {
  VELTO_TRY(const db::SongRow row, worded(db::get_song(state.db, request.songId)));
  VELTO_TRY(const std::size_t effective,
            worded(db::song_lines_per_slide(state.db, request.songId)));
  // The song is read first, so a failed lookup is reported before the presentation is built. The
  // arrangement id goes along unchanged, and the groups and flat slides come from the same build.
  VELTO_TRY(SongPresentation presentation,
            worded(build_song_presentation(state.db, request.songId, request.arrangementId)));
  return protocol::SongPresentationView{summary(row), std::move(presentation.groups),
                                        std::move(presentation.flatSlides), effective,
                                        own_lines(row.lines_per_slide)};
}

TextResult<protocol::SongBackgroundPayload> library_get_song_background(
    AppState& state, const protocol::GetSongBackgroundRequest& request) {
  VELTO_TRY(const core::SongBackground background,
            look_worded(db::get_song_background(state.db, request.songId)));
  return protocol::SongBackgroundPayload{background};
}

TextResult<protocol::SongBackgroundPayload> library_set_song_background(
    AppState& state, const protocol::SetSongBackgroundRequest& request) {
  // The answer is what the library returned from storing, not an echo of the request, so the
  // window shows the background as it was kept.
  VELTO_TRY(const core::SongBackground stored,
            look_worded(db::set_song_background(state.db, request.songId, request.background)));
  return protocol::SongBackgroundPayload{stored};
}

TextResult<protocol::SlideTextStylePayload> library_get_song_text_style(
    AppState& state, const protocol::GetSongTextStyleRequest& request) {
  VELTO_TRY(const core::SlideTextStyle style,
            look_worded(db::get_song_text_style(state.db, request.songId)));
  return protocol::text_style_payload(style);
}

TextResult<protocol::SlideTextStylePayload> library_set_song_text_style(
    AppState& state, const protocol::SetSongTextStyleRequest& request) {
  // The payload is converted to the core style before storing and the stored style is converted
  // back for the answer. A field added to the style has to be handled in both conversions.
  VELTO_TRY(const core::SlideTextStyle stored,
            look_worded(db::set_song_text_style(state.db, request.songId,
                                                protocol::text_style_from_payload(request.style))));
  return protocol::text_style_payload(stored);
}

TextResult<protocol::SettingsView> settings_get(AppState& state) {
  auto lines = db::read_max_lines_per_slide(state.db);
  // Words its error with the general display text for all kinds, unlike worded, which passes
  // Validation and NotFound messages on bare.
  if (!lines) return velto::unexpected(db::db_error_display(lines.error()));
  return protocol::SettingsView{static_cast<std::uint64_t>(*lines)};
}

// --- Song library ---
std::span<const CommandRow> library_commands() {
  using namespace protocol;
  // Built once at the first call and kept for the life of the process, which the returned span
  // relies on. The rows that write to the library name ChangeNotice::kData; a new writing command
  // needs it too. Searching, editing and slicing belong to the operator alone, while the list, the
  // presentation, the song looks and the settings are open to the stage look window as well.
  static const CommandRow rows[] = {
      command<Route::kSync, &library_list_songs, StateArg>(
          "library_list_songs", kOperator | kStageLook, std::nullopt, PageAnswer::kAsSent),
      command<Route::kSync, &library_search_songs, StateArg, Request<SearchSongsRequest>>(
          "library_search_songs", kOperator, std::nullopt, PageAnswer::kAsSent),
      command<Route::kSync, &library_create_song, StateArg, Request<CreateSongRequest>>(
          "library_create_song", kOperator, ChangeNotice::kData),
      command<Route::kSync, &library_update_song, StateArg, Request<UpdateSongRequest>>(
          "library_update_song", kOperator, ChangeNotice::kData),
      command<Route::kSync, &library_delete_song, StateArg, Request<DeleteSongRequest>>(
          "library_delete_song", kOperator, ChangeNotice::kData),
      command<Route::kSync, &library_get_song, StateArg, Request<GetSongRequest>>(
          "library_get_song", kOperator),
      command<Route::kSync, &library_preview_lyrics, StateArg, Request<SongPreviewRequest>>(
          "library_preview_lyrics", kOperator),
      command<Route::kSync, &library_auto_slice_lyrics, StateArg, Request<AutoSliceLyricsRequest>>(
          "library_auto_slice_lyrics", kOperator),
      command<Route::kSync, &library_song_presentation, StateArg, Request<SongPresentationRequest>>(
          "library_song_presentation", kOperator | kStageLook),
      command<Route::kSync, &library_get_song_background, StateArg,
              Request<GetSongBackgroundRequest>>("library_get_song_background",
                                                 kOperator | kStageLook),
      command<Route::kSync, &library_set_song_background, StateArg,
              Request<SetSongBackgroundRequest>>("library_set_song_background",
                                                 kOperator | kStageLook, ChangeNotice::kData),
      command<Route::kSync, &library_get_song_text_style, StateArg,
              Request<GetSongTextStyleRequest>>("library_get_song_text_style",
                                                kOperator | kStageLook),
      command<Route::kSync, &library_set_song_text_style, StateArg,
              Request<SetSongTextStyleRequest>>("library_set_song_text_style",
                                                kOperator | kStageLook, ChangeNotice::kData),
      command<Route::kSync, &settings_get, StateArg>("settings_get", kOperator | kStageLook),
  };
  return rows;
}

}  // namespace velto::app::commands
