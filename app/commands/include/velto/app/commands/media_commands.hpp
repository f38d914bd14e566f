// The media library commands whose bodies live in their glue: the workspace's media items
// (newest first, each with its velto-media address) and deleting one (the row is marked
// deleted; the file stays in the media store). Other media commands join this family.
//
// Thread-safety: run on the main thread; each library call takes the database lock for itself.
#pragma once

#include <string>
#include <vector>

#include "velto/app/core/state.hpp"
#include "velto/app/protocol/library_requests.hpp"
#include "velto/app/protocol/result_views.hpp"
#include "velto/base/result.hpp"
#include "velto/db/error.hpp"
#include "velto/db/repo/media.hpp"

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

}  // namespace velto::app::commands
