/*
 * Serves the media library: listing and deleting items, importing files, decks and online videos,
 * and turning an item into a one-slide song. Imports answer through a Later that is returned at
 * once and settled when the work ends, with the slow part on the blocking pool. Their jobs own
 * copies of the database handle, workspace id and media root, because the command has long
 * returned when they run. Library errors are worded by one shared function, which the song look
 * commands use as well.
 */
#include "velto/app/commands/media_commands.hpp"

#include <utility>

#include "velto/app/commands/command_table.hpp"
#include "velto/app/media/media_import.hpp"
#include "velto/app/media/pptx_import.hpp"
#include "velto/app/presentation/song_presentation.hpp"
#include "velto/app/protocol/media_refs.hpp"
#include "velto/app/youtube/youtube_import.hpp"
#include "velto/core/unicode_text.hpp"
#include "velto/db/repo/song_looks.hpp"
#include "velto/db/repo/songs.hpp"

namespace velto::app::commands {
namespace {

// The answer both for a dialog reported as cancelled and for one that returned no file.
constexpr std::string_view kImportCancelled = "import cancelled";
// A header line and no text: the song has exactly one slide.
constexpr std::string_view kMediaSongLyrics = "[Media]";

}  // namespace

// Validation and NotFound keep their own message; the other kinds get the general display text.
std::string media_db_error_message(const db::DbError& error) {
  if (error.kind == db::DbError::Kind::Validation || error.kind == db::DbError::Kind::NotFound) {
    return error.message;
  }
  return db::db_error_display(error);
}

protocol::MediaItemView media_item_view(const db::MediaItemRow& row) {
  // The URL is made from the item's id, so the view does not reveal where the file is stored.
  return protocol::MediaItemView{row.id,    row.kind,   row.mime,
                                 row.bytes, row.sha256, protocol::media_item_url(row.id)};
}

shell::FileDialogOptions media_import_dialog_options() {
  shell::FileFilter media{"Media", {}};
  // Extensions stand here without a dot and become patterns: "jpg" turns into "*.jpg".
  for (const char* ext : {"jpg", "jpeg", "png", "gif", "webp", "mp4", "webm", "mov", "mp3", "wav",
                          "ogg", "m4a", "flac", "aac", "mkv", "svg", "bmp"}) {
    media.patterns.push_back(std::string("*.") + ext);
  }
  shell::FileDialogOptions options;
  options.kind = shell::FileDialogKind::kOpen;
  // The second filter lets the user pick a file of any type, so the import must not take the
  // extension for granted.
  options.filters = {std::move(media), shell::FileFilter{"All Files", {"*"}}};
  return options;
}

velto::Result<std::vector<protocol::MediaItemView>, std::string> media_list(AppState& state) {
  auto rows = db::list_media_items(state.db, state.workspace_id);
  if (!rows) return velto::unexpected(media_db_error_message(rows.error()));
  std::vector<protocol::MediaItemView> out;
  // The result was checked above, so rows can be dereferenced here.
  out.reserve(rows->size());
  for (const db::MediaItemRow& row : *rows) out.push_back(media_item_view(row));
  return out;
}

velto::Result<void, std::string> media_delete(AppState& state,
                                              protocol::MediaDeleteRequest request) {
  if (auto r = db::delete_media_item(state.db, request.id); !r) {
    return velto::unexpected(media_db_error_message(r.error()));
  }
  return {};
}

// Opens the dialog and returns an unsettled answer. The copies of later in the job and in the
// dialog callback stand for that same answer, and each path through them settles it once: cancel,
// dialog error, import error or imported item.
Later<protocol::MediaItemView> media_import_dialog(App& app, AppState& state) {
  Later<protocol::MediaItemView> later;
  // What the import needs is copied: the dialog answers later, the copy runs on the blocking pool.
  auto job = [later, db = state.db, workspace = state.workspace_id,
              root = state.media_root()](const std::filesystem::path& file) {
    auto row = import_media_file(db, workspace, root, file);
    // The return is needed: falling through would settle a second time and read a row that isn't
    // there.
    if (!row) return later.settle(velto::unexpected(std::move(row).error()));
    later.settle(media_item_view(*row));
  };
  // The callback holds the runtime by reference, so the runtime has to outlive an open dialog.
  shell::Runtime& runtime = app.runtime;
  app.shell.show_file_dialog(
      media_import_dialog_options(),
      [later, job = std::move(job),
       &runtime](shell::ShellResult<std::vector<std::filesystem::path>> picked) {
        if (!picked) {
          // Cancelling gets the fixed text, so a window can tell it from a real dialog failure,
          // which keeps its own text.
          const bool cancelled = picked.error().is_cancelled();
          return later.settle(
              velto::unexpected(cancelled ? std::string(kImportCancelled) : picked.error().text));
        }
        // This test also guards front() below, which must not be called on an empty list. If
        // several files are picked, only the first is imported.
        if (picked->empty()) return later.settle(velto::unexpected(std::string(kImportCancelled)));
        // A video of gigabytes takes seconds to copy: never on the main thread.
        runtime.spawn_blocking([job, file = picked->front()] { job(file); });
      });
  return later;
}

shell::FileDialogOptions media_import_pptx_dialog_options() {
  shell::FileDialogOptions options;
  options.kind = shell::FileDialogKind::kOpen;
  options.filters = {shell::FileFilter{"PowerPoint", {"*.pptx"}},
                     shell::FileFilter{"All Files", {"*"}}};
  return options;
}

// Follows the same course as media_import_dialog, with one difference in the outcome: a deck
// becomes a song, so the answer is a song summary and not a media item.
Later<protocol::SongSummaryView> media_import_pptx_dialog(App& app, AppState& state) {
  Later<protocol::SongSummaryView> later;
  // State members are copied into the job by name; capturing state itself would tie the import to
  // a reference that may no longer be valid.
  auto job = [later, db = state.db, workspace = state.workspace_id,
              root = state.media_root()](const std::filesystem::path& file) {
    auto song = import_pptx_file(db, workspace, root, file);
    if (!song) return later.settle(velto::unexpected(std::move(song).error()));
    later.settle(protocol::SongSummaryView{song->id, song->title, song->artist});
  };
  shell::Runtime& runtime = app.runtime;
  app.shell.show_file_dialog(
      media_import_pptx_dialog_options(),
      [later, job = std::move(job),
       &runtime](shell::ShellResult<std::vector<std::filesystem::path>> picked) {
        if (!picked) {
          const bool cancelled = picked.error().is_cancelled();
          return later.settle(
              velto::unexpected(cancelled ? std::string(kImportCancelled) : picked.error().text));
        }
        // As with media files, an empty pick counts as cancelled and keeps front() from being
        // called on nothing.
        if (picked->empty()) return later.settle(velto::unexpected(std::string(kImportCancelled)));
        // A deck of many pictures takes a while to unpack, hash and write: off the main thread.
        runtime.spawn_blocking([job, file = picked->front()] { job(file); });
      });
  return later;
}

// Makes a song with a single slide whose background is the media item, and answers with the new
// song's summary. This function itself writes no program entry.
velto::Result<protocol::SongSummaryView, std::string> media_add_to_program(
    AppState& state, protocol::MediaAddToProgramRequest request) {
  // Looked up first, so an unknown media id fails before a song is created.
  auto item = db::get_media_item(state.db, request.mediaId);
  if (!item) return velto::unexpected(media_db_error_message(item.error()));
  std::string title;
  if (request.title) title = std::string(core::trim_white_space(*request.title));
  // Catches a missing title as well as one of only white space, which trimming has emptied. A
  // video then becomes "Video Slide", audio "Audio Track", and any other kind "Image Slide".
  if (title.empty()) {
    title = item->kind == "video"   ? "Video Slide"
            : item->kind == "audio" ? "Audio Track"
                                    : "Image Slide";
  }
  const std::optional<std::string> artist = std::string(kMediaSongArtist);
  // The 1 is the line count for slicing and nullopt means the song has no count of its own. The
  // artist marks it as a media song.
  auto song = db::create_song(state.db, state.workspace_id, title, artist, kMediaSongLyrics, 1,
                              std::nullopt);
  if (!song) return velto::unexpected(media_db_error_message(song.error()));
  core::SongBackground background;
  background.kind = core::BackgroundKind::media;
  // The background refers to the item by id, not by path or URL.
  background.ref = item->id;
  background.dim = 0;
  background.blur = 0;
  background.fit = core::BackgroundFit::cover;
  // Comes after create_song because it needs the new song's id.
  if (auto set = db::set_song_background(state.db, song->id, background); !set) {
    return velto::unexpected(media_db_error_message(set.error()));
  }
  return protocol::SongSummaryView{song->id, song->title, song->artist};
}

Later<protocol::YoutubeImportResultView> media_import_youtube(
    App& app, AppState& state, protocol::MediaYoutubeImportRequest request) {
  Later<protocol::YoutubeImportResultView> later;
  // Everything the download needs is gathered by value before the command returns. The exception
  // is the shell, held by reference for progress events, so it must outlive the download.
  YoutubeImportContext ctx{
      state.db,
      state.workspace_id,
      state.media_root(),
      DownloaderSource{state.http(), builtin_downloader_release_root()},
      [&shell = app.shell](std::string_view stage, std::optional<float> percent,
                           std::string_view message) {
        // Called from the import while it runs, so progress reaches the windows long before later
        // is settled.
        emit_youtube_progress(shell, stage, percent, message);
      },
      YoutubeLimits{}};
  // The download takes minutes: it runs on the blocking pool and answers when it ends.
  app.runtime.spawn_blocking([later, ctx = std::move(ctx), url = std::move(request.url)] {
    std::string failure;
    // Exceptions have to end here: if one escaped, later would stay unsettled and the window would
    // wait without an answer.
    try {
      auto imported = import_youtube_video(ctx, url);
      // Expected import errors keep their own words. Only exceptions get the "YouTube task failed"
      // prefix below.
      if (!imported) return later.settle(velto::unexpected(std::move(imported).error()));
      return later.settle(protocol::YoutubeImportResultView{media_item_view(imported->item),
                                                            std::move(imported->title)});
    } catch (const std::exception& e) {
      failure = e.what();
    } catch (...) {
      failure = "unknown failure";
    }
    // Reached only from a catch block, since both outcomes inside the try return.
    later.settle(velto::unexpected("YouTube task failed: " + failure));
  });
  return later;
}

// --- Media library ---
std::span<const CommandRow> media_commands() {
  using protocol::MediaAddToProgramRequest;
  using protocol::MediaDeleteRequest;
  // The two dialog commands are on the sync route although their answers come late: they only open
  // the dialog, and the pool does the work. Every row but media_list changes data and names the
  // notice. The stage look window may list, import and delete media; decks, online videos and
  // media songs are for the operator.
  static const CommandRow rows[] = {
      command<Route::kSync, &media_list, StateArg>("media_list", kOperator | kStageLook),
      command<Route::kSync, &media_import_dialog, AppArg, StateArg>(
          "media_import_dialog", kOperator | kStageLook, ChangeNotice::kData),
      command<Route::kSync, &media_import_pptx_dialog, AppArg, StateArg>(
          "media_import_pptx_dialog", kOperator, ChangeNotice::kData),
      command<Route::kAsync, &media_import_youtube, AppArg, StateArg,
              Request<protocol::MediaYoutubeImportRequest>>("media_import_youtube", kOperator,
                                                            ChangeNotice::kData),
      command<Route::kSync, &media_add_to_program, StateArg, Request<MediaAddToProgramRequest>>(
          "media_add_to_program", kOperator, ChangeNotice::kData),
      command<Route::kSync, &media_delete, StateArg, Request<MediaDeleteRequest>>(
          "media_delete", kOperator | kStageLook, ChangeNotice::kData),
  };
  return rows;
}

}  // namespace velto::app::commands
