// Database: the shared handle of the library database ("velto.db").
//
// One SQLite connection behind one mutex. Copying the handle shares the same
// connection and mutex; the connection closes when the last copy goes away.
// SQLite's own connection mutex is off, so the handle's mutex must be held for
// every use of the connection, reading result rows included: take it with
// `lock_connection` and keep the guard until the last statement is finalised.
//
// The mutex is not re-entrant: a repository operation releases its guard
// before it calls another repository operation.
//
// Thread-safety: the handle may be copied and used from any thread; every use
// of the connection is serialised by the mutex.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

#include "velto/db/error.hpp"

struct sqlite3;

namespace velto::db {

class ConnectionGuard;

class Database {
 public:
  Database() = default;  // an empty handle; only a handle from open_library_database is usable
  bool is_open() const { return shared_ != nullptr; }

  // Wraps an already configured connection; takes ownership of it.
  // REQUIRES: `connection` is open and used by nothing else. Song search needs
  // the rank function that open_library_database registers.
  static Database adopt(sqlite3* connection);

 private:
  struct Shared;
  friend ConnectionGuard lock_connection(const Database& db);
  std::shared_ptr<Shared> shared_;
};

// Holds the connection lock for its lifetime and gives access to the connection.
class ConnectionGuard {
 public:
  ConnectionGuard(ConnectionGuard&&) noexcept = default;
  ConnectionGuard& operator=(ConnectionGuard&&) noexcept = default;
  ConnectionGuard(const ConnectionGuard&) = delete;
  ConnectionGuard& operator=(const ConnectionGuard&) = delete;

  sqlite3* connection() const { return connection_; }

 private:
  friend ConnectionGuard lock_connection(const Database& db);
  ConnectionGuard(std::unique_lock<std::mutex> lock, sqlite3* connection)
      : lock_(std::move(lock)), connection_(connection) {}
  std::unique_lock<std::mutex> lock_;
  sqlite3* connection_ = nullptr;
};

// Opens (creating folders and file as needed) and configures the connection:
// extended result codes, busy timeout 5,000 ms, journal_mode WAL, foreign_keys
// ON, synchronous NORMAL; then brings the schema to the latest version. A file
// that cannot be written or whose schema is newer than this build (or invalid)
// is refused before anything is set on it, so it is left exactly as it was.
// Errors: "io: …" (folder), "sqlite: …" (path, open, pragmas; for a file that is
// no database "sqlite: file is not a database"; for a file that may not be
// written "sqlite: the library file is read-only: {path}"), "migration: …"
// (schema).
DbResult<Database> open_library_database(const std::filesystem::path& path);

// Locks the connection. REQUIRES: `db` is an open handle.
ConnectionGuard lock_connection(const Database& db);

// Hands the memory of the page cache's unused pages back; the cache fills again as reads need
// it. For after a bulk write whose pages the session will not read again soon (a first run's
// seeding writes the whole bundled Bible). REQUIRES: `db` is an open handle.
void release_cache_memory(const Database& db);

// Milliseconds since the Unix epoch by the system clock; 0 before the epoch.
std::int64_t now_millis();

}  // namespace velto::db
