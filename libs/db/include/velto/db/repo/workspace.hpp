// Workspace repository: the one local workspace that owns every library row.
//
// Thread-safety: `ensure_workspace` holds the connection lock across its
// lookup and its insert, so two callers never both create a workspace.
#pragma once

#include <string>

#include "velto/db/database.hpp"
#include "velto/db/error.hpp"

namespace velto::db {

inline constexpr const char* kLocalWorkspaceName = "Local Library";

struct LocalWorkspace {
  std::string id;
  std::string name;

  friend bool operator==(const LocalWorkspace&, const LocalWorkspace&) = default;
};

// The workspace of the library: the oldest row (by created_at, then id) when
// there is one; otherwise a new row named "Local Library". A failing query is
// returned as its error and creates nothing.
DbResult<LocalWorkspace> ensure_workspace(const Database& db);

}  // namespace velto::db
