/*
 * Returns the local workspace, creating it on first use: the oldest row wins, with the id deciding
 * between equal times, and one is inserted only when the table is empty.
 */
#include "velto/db/repo/workspace.hpp"

#include "velto/core/id.hpp"
#include "velto/db/statement.hpp"

namespace velto::db {

DbResult<LocalWorkspace> ensure_workspace(const Database& db) {
  // Held across the select and the insert, so two threads cannot both find the table empty and add
  // a row each.
  auto guard = lock_connection(db);
  sqlite3* connection = guard.connection();
  {
    VELTO_TRY(Statement stmt,
              prepare(connection,
                      "SELECT id, name FROM workspace ORDER BY created_at ASC, id ASC LIMIT 1"));
    VELTO_TRY(const bool row, stmt.step());
    if (row) {
      VELTO_TRY(std::string id, stmt.column_text(0));
      VELTO_TRY(std::string name, stmt.column_text(1));
      return LocalWorkspace{std::move(id), std::move(name)};
    }
  }
  LocalWorkspace created{core::new_id(), kLocalWorkspaceName};
  const std::int64_t now = now_millis();
  VELTO_TRY_VOID(
      execute(connection,
              "INSERT INTO workspace (id, name, created_at, updated_at) VALUES (?1, ?2, ?3, ?4)",
              created.id, created.name, now, now));
  return created;
}

}  // namespace velto::db
