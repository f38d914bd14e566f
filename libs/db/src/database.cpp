#include "velto/db/database.hpp"

#include <sqlite3.h>

#include <cassert>
#include <chrono>
#include <string>
#include <system_error>

#include "migrations/schema.hpp"
#include "repo/song_rank.hpp"
#include "velto/base/utf8.hpp"
#include "velto/db/statement.hpp"

namespace velto::db {

struct Database::Shared {
  explicit Shared(sqlite3* c) : connection(c) {}
  ~Shared() { sqlite3_close_v2(connection); }
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;

  // Not a velto::Mutex: lock_connection returns it held in a guard; the analysis cannot follow.
  std::mutex mutex;
  sqlite3* connection;  // guarded by mutex
};

Database Database::adopt(sqlite3* connection) {
  Database db;
  db.shared_ = std::make_shared<Shared>(connection);
  return db;
}

ConnectionGuard lock_connection(const Database& db) {
  assert(db.shared_ != nullptr);
  std::unique_lock<std::mutex> lock(db.shared_->mutex);
  return ConnectionGuard(std::move(lock), db.shared_->connection);
}

void release_cache_memory(const Database& db) {
  ConnectionGuard guard = lock_connection(db);
  (void)sqlite3_db_release_memory(guard.connection());
}

std::int64_t now_millis() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  return millis < 0 ? 0 : static_cast<std::int64_t>(millis);
}

namespace {

constexpr int kOpenFlags =
    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
constexpr int kBusyTimeoutMs = 5000;

class ConnectionCloser {
 public:
  explicit ConnectionCloser(sqlite3* c) : connection_(c) {}
  ~ConnectionCloser() { sqlite3_close_v2(connection_); }
  ConnectionCloser(const ConnectionCloser&) = delete;
  ConnectionCloser& operator=(const ConnectionCloser&) = delete;
  sqlite3* release() { return std::exchange(connection_, nullptr); }
  sqlite3* get() const { return connection_; }

 private:
  sqlite3* connection_;
};

}  // namespace

DbResult<Database> open_library_database(const std::filesystem::path& path) {
  if (path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return unexpected(DbError::io(ec.message() + " (" + path.parent_path().string() + ")"));
  }

  const std::string utf8 = path.string();
  if (utf8.find('\0') != std::string::npos) {
    return unexpected(DbError::sqlite("path contains a NUL character: " + path.string()));
  }
  if (!is_valid_utf8(utf8)) return unexpected(DbError::sqlite("path is not valid Unicode"));

  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(utf8.c_str(), &raw, kOpenFlags, nullptr);
  ConnectionCloser connection(raw);
  if (rc != SQLITE_OK) {
    if (raw == nullptr) return unexpected(DbError::sqlite(sqlite3_errstr(rc), rc & 0xff, rc));
    return unexpected(sqlite_error(raw, rc));
  }
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);

  // SQLite opens a file it may not write read-only without a word; the library would then fail
  // on its first write, far from the cause.
  if (sqlite3_db_readonly(raw, "main") == 1) {
    return unexpected(DbError::sqlite("the library file is read-only: " + utf8, SQLITE_READONLY,
                                      SQLITE_READONLY));
  }
  // A file this build cannot migrate is refused before anything is set on it: the journal mode
  // below rewrites the file header of a rollback-journal file.
  VELTO_TRY_VOID(check_schema_version(raw));

  for (const char* pragma : {"PRAGMA journal_mode = 'WAL'", "PRAGMA foreign_keys = 'ON'",
                             "PRAGMA synchronous = 'NORMAL'"}) {
    VELTO_TRY_VOID(execute_batch(raw, pragma));
  }

  // A page cache large enough for a big library keeps whole-library reads
  // (the song list, searches) off the file system after their first run.
  VELTO_TRY_VOID(execute_batch(raw, "PRAGMA cache_size = -65536"));

  VELTO_TRY_VOID(run_migrations(raw));
  VELTO_TRY_VOID(register_song_rank(raw));
  return Database::adopt(connection.release());
}

}  // namespace velto::db
