// The library schema: ten migration scripts and the runner that applies the
// pending ones in one transaction, keeping the version in PRAGMA user_version.
//
// Thread-safety: REQUIRES exclusive use of the connection (the runner runs
// before the Database handle exists).
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "velto/db/error.hpp"

struct sqlite3;

namespace velto::db {

inline constexpr int kSchemaVersion = 10;

// The scripts in order; migration N (1-based) is element N - 1.
const std::array<std::string_view, kSchemaVersion>& migration_scripts();

// Reads the stored version without writing anything and refuses one this build cannot migrate
// (negative, or newer than kSchemaVersion) with the runner's texts. A file that cannot be read at
// all (no database) gives the SQLite error.
DbResult<void> check_schema_version(sqlite3* connection);

// Brings the file to kSchemaVersion. Errors are `Migration` with the runner's
// message: a failed query names the script in single quotes and SQLite's
// message; a newer file gives the definition error "Attempt to migrate a
// database with a migration number that is too high"; nothing is written then.
// Foreign keys are off while the pending scripts run (and back as they were
// after); a run that leaves a row referring to a missing parent row, other than
// rows that did so before, is rolled back with "migration query failed: foreign
// key check failed: {table} row {rowid} refers to a missing {parent} row".
DbResult<void> run_migrations(sqlite3* connection);

// The same runner over `scripts` (migration N is element N - 1), whose count is the
// latest version.
DbResult<void> run_migration_scripts(sqlite3* connection,
                                     std::span<const std::string_view> scripts);

}  // namespace velto::db
