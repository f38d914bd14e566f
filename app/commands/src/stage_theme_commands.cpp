/*
 * Lists, creates, renames and deletes stage themes. Rows from the database become views through
 * `stage_theme_view`, and database errors get the wording used by the media commands. Create and
 * rename answer with the resulting theme, the list with a vector of them, and delete with nothing
 * but success or an error.
 */
#include "velto/app/commands/stage_theme_commands.hpp"

#include <utility>

#include "velto/app/commands/media_commands.hpp"
#include "velto/app/protocol/style_payloads.hpp"

namespace velto::app::commands {
namespace {

// Shared ending of create and rename. The error test must come before the dereference, as a failed
// result holds no row.
TextResult<protocol::StageThemeView> theme_view_or_message(db::DbResult<db::StageThemeRow>&& r) {
  if (!r) return velto::unexpected(media_db_error_message(r.error()));
  return stage_theme_view(*r);
}

}  // namespace

protocol::StageThemeView stage_theme_view(const db::StageThemeRow& row) {
  // The text style is converted to its payload form here, and `stage_theme_create` converts in the
  // other direction. A style field added to one conversion needs its counterpart in the other to
  // survive a round trip.
  return protocol::StageThemeView{row.id, row.name, protocol::SongBackgroundPayload{row.background},
                                  protocol::text_style_payload(row.text_style)};
}

TextResult<std::vector<protocol::StageThemeView>> stage_themes_list(AppState& state) {
  auto rows = db::list_stage_themes(state.db, state.workspace_id);
  if (!rows) return velto::unexpected(media_db_error_message(rows.error()));
  std::vector<protocol::StageThemeView> out;
  // Zero rows give an empty vector, which is a normal answer and not an error.
  out.reserve(rows->size());
  for (const db::StageThemeRow& row : *rows) out.push_back(stage_theme_view(row));
  return out;
}

TextResult<protocol::StageThemeView> stage_theme_create(
    AppState& state, const protocol::StageThemeCreateRequest& request) {
  return theme_view_or_message(
      db::create_stage_theme(state.db, state.workspace_id, request.name, request.background,
                             protocol::text_style_from_payload(request.textStyle)));
}

TextResult<protocol::StageThemeView> stage_theme_rename(
    AppState& state, const protocol::StageThemeRenameRequest& request) {
  return theme_view_or_message(db::rename_stage_theme(state.db, request.id, request.name));
}

TextResult<void> stage_theme_delete(AppState& state,
                                    const protocol::StageThemeDeleteRequest& request) {
  auto deleted = db::delete_stage_theme(state.db, request.id);
  // Only the error matters here; a value in the result is not passed on.
  if (!deleted) return velto::unexpected(media_db_error_message(deleted.error()));
  return {};
}

// --- Stage themes ---
std::span<const CommandRow> stage_theme_commands() {
  using namespace protocol;
  // All four commands are open to the operator and the stage look. The three that write carry the
  // data notice, and the list, which only reads, goes without.
  static const CommandRow rows[] = {
      command<Route::kSync, &stage_theme_create, StateArg, Request<StageThemeCreateRequest>>(
          "stage_theme_create", kOperator | kStageLook, ChangeNotice::kData),
      command<Route::kSync, &stage_theme_rename, StateArg, Request<StageThemeRenameRequest>>(
          "stage_theme_rename", kOperator | kStageLook, ChangeNotice::kData),
      command<Route::kSync, &stage_theme_delete, StateArg, Request<StageThemeDeleteRequest>>(
          "stage_theme_delete", kOperator | kStageLook, ChangeNotice::kData),
      command<Route::kSync, &stage_themes_list, StateArg>("stage_themes_list",
                                                          kOperator | kStageLook),
  };
  return rows;
}

}  // namespace velto::app::commands
