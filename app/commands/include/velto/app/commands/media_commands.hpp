// The media library commands: the workspace's media items (newest first, each with its
// velto-media address), importing one file picked in the file dialog, importing a PowerPoint
// deck as a song, deleting an item (the row is marked deleted; the file stays in the media
// store), and turning an item into a one-slide media song that a program can hold.
//
// Thread-safety: run on the main thread; each library call takes the database lock for itself.
// The imports answer later: the dialog's outcome comes back on the main thread, and the copy (or
// the deck's import) runs on the runtime's blocking pool, and so does the video import.
#pragma once

#include <string>
#include <vector>

#include "velto/app/commands/glue.hpp"
#include "velto/app/context/app.hpp"
#include "velto/app/context/state.hpp"
#include "velto/app/protocol/library_requests.hpp"
#include "velto/app/protocol/program_requests.hpp"
#include "velto/app/protocol/result_views.hpp"
#include "velto/app/protocol/service_views.hpp"
#include "velto/base/result.hpp"
#include "velto/db/error.hpp"
#include "velto/db/repo/media.hpp"
#include "velto/shell/types.hpp"

namespace velto::app::commands {

// A Validation or NotFound error gives its own text alone; every other kind its full display,
// prefix included ("sqlite: …", "internal: database lock poisoned").
std::string media_db_error_message(const db::DbError& error);

// id, kind, mime, bytes and sha256 copied; url "http://velto-media.localhost/{id}".
protocol::MediaItemView media_item_view(const db::MediaItemRow& row);

velto::Result<std::vector<protocol::MediaItemView>, std::string> media_list(AppState& state);

// Fails with "media" when no live item has the id (in any workspace).
velto::Result<void, std::string> media_delete(AppState& state,
                                              protocol::MediaDeleteRequest request);

// The open-file dialog of the import: one file, the filter "Media" (17 extensions) then
// "All Files".
shell::FileDialogOptions media_import_dialog_options();

// Lets the operator pick one file and imports it (import_media_file): the item's view, the
// import's error text unchanged, or "import cancelled" when no file was chosen. A file whose
// content is already in the workspace answers the existing item.
Later<protocol::MediaItemView> media_import_dialog(App& app, AppState& state);

// The open-file dialog of the PowerPoint import: one file, the filter "PowerPoint" (pptx) then
// "All Files".
shell::FileDialogOptions media_import_pptx_dialog_options();

// Lets the operator pick one deck and imports it as a new song (import_pptx_file): the song's
// summary, the import's error text unchanged, or "import cancelled" when no file was chosen.
Later<protocol::SongSummaryView> media_import_pptx_dialog(App& app, AppState& state);

// Imports the video a pasted address names (youtube/youtube_import.hpp) on the runtime's
// blocking pool, sending "media://youtube-progress" events meanwhile; answers, when the import
// ends, the new item's view and the video's title, the import's error text unchanged, or
// "YouTube task failed: …" when the work itself failed (a thread that could not be started).
Later<protocol::YoutubeImportResultView> media_import_youtube(
    App& app, AppState& state, protocol::MediaYoutubeImportRequest request);

// Creates the song {title, artist "Media", lyrics "[Media]"} whose background is the item (dim 0,
// blur 0, cover) and answers its summary; the title is the request's, trimmed, else "Video
// Slide", "Audio Track" or "Image Slide" by the item's kind. Adds no program entry. Errors go
// through media_db_error_message ("media" for no live item); a failure to set the background
// leaves the song created.
velto::Result<protocol::SongSummaryView, std::string> media_add_to_program(
    AppState& state, protocol::MediaAddToProgramRequest request);

}  // namespace velto::app::commands
