#include "velto/app/commands/media_commands.hpp"

#include "velto/app/commands/command_table.hpp"
#include "velto/app/protocol/media_refs.hpp"

namespace velto::app::commands {

std::string media_db_error_message(const db::DbError& error) {
  if (error.kind == db::DbError::Kind::Validation || error.kind == db::DbError::Kind::NotFound) {
    return error.message;
  }
  return db::db_error_display(error);
}

protocol::MediaItemView media_item_view(const db::MediaItemRow& row) {
  return protocol::MediaItemView{row.id,    row.kind,   row.mime,
                                 row.bytes, row.sha256, protocol::media_item_url(row.id)};
}

velto::Result<std::vector<protocol::MediaItemView>, std::string> media_list(AppState& state) {
  auto rows = db::list_media_items(state.db, state.workspace_id);
  if (!rows) return velto::unexpected(media_db_error_message(rows.error()));
  std::vector<protocol::MediaItemView> out;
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

// --- Media library ---
std::span<const CommandRow> media_commands() {
  using protocol::MediaDeleteRequest;
  static const CommandRow rows[] = {
      command<Route::kSync, &media_list, StateArg>("media_list"),
      command<Route::kSync, &media_delete, StateArg, Request<MediaDeleteRequest>>("media_delete"),
  };
  return rows;
}

}  // namespace velto::app::commands
