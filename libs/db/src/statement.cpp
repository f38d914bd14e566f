/*
 * Wraps SQLite's C interface so that failures come back as DbError values and handles are freed by
 * destructors. A Statement is prepared, bound, stepped and read column by column; reset makes it
 * ready for another round. Column readers check the stored type instead of letting SQLite convert,
 * so an unexpected type is an error. A Transaction rolls back when destroyed unless commit
 * succeeded, which lets callers return early on a failure.
 */
#include "velto/db/statement.hpp"

#include <sqlite3.h>

#include <limits>

namespace velto::db {

// Splits an extended code into its primary part: a unique violation arrives as 2067, and 2067 &
// 0xff is 19, the general constraint code. Both are kept in the error.
DbError sqlite_error(sqlite3* connection, int rc) {
  // The connection's message belongs to the last failing call; fall back to
  // the description of the code when it belongs to another.
  if (connection != nullptr && sqlite3_extended_errcode(connection) == rc) {
    return DbError::sqlite(sqlite3_errmsg(connection), rc & 0xff, rc);
  }
  if (connection != nullptr && sqlite3_errcode(connection) == (rc & 0xff)) {
    return DbError::sqlite(sqlite3_errmsg(connection), rc & 0xff,
                           sqlite3_extended_errcode(connection));
  }
  return DbError::sqlite(sqlite3_errstr(rc), rc & 0xff, rc);
}

DbResult<Statement> Statement::prepare(sqlite3* connection, std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  const int rc =
      sqlite3_prepare_v2(connection, sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return unexpected(sqlite_error(connection, rc));
  }
  // Empty text or a lone comment compiles without error but gives no handle, which later calls
  // could not use.
  if (stmt == nullptr) return unexpected(DbError::sqlite("statement text holds no statement"));
  return Statement(connection, stmt);
}

// Leaves the source with a null handle, which sqlite3_finalize ignores, so the statement is
// finalized once.
Statement::Statement(Statement&& other) noexcept
    : connection_(other.connection_), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    connection_ = other.connection_;
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

namespace {

DbResult<void> bind_result(sqlite3* connection, int rc, int index) {
  if (rc == SQLITE_OK) return {};
  if (rc == SQLITE_RANGE) {
    return unexpected(DbError::sqlite("invalid parameter index " + std::to_string(index), rc, rc));
  }
  return unexpected(sqlite_error(connection, rc));
}

}  // namespace

DbResult<void> Statement::bind(int index, std::int64_t value) {
  return bind_result(connection_, sqlite3_bind_int64(stmt_, index, value), index);
}

DbResult<void> Statement::bind(int index, std::string_view value) {
  // SQLITE_TRANSIENT: SQLite copies the text, so temporaries are fine.
  return bind_result(
      connection_,
      sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8),
      index);
}

DbResult<void> Statement::bind(int index, std::nullptr_t) {
  return bind_result(connection_, sqlite3_bind_null(stmt_, index), index);
}

DbResult<void> Statement::bind(int index, const std::optional<std::string>& value) {
  if (!value) return bind(index, nullptr);
  return bind(index, std::string_view(*value));
}

DbResult<void> Statement::bind(int index, const std::optional<std::string_view>& value) {
  if (!value) return bind(index, nullptr);
  return bind(index, *value);
}

DbResult<void> Statement::bind(int index, const std::optional<std::int64_t>& value) {
  if (!value) return bind(index, nullptr);
  return bind(index, *value);
}

DbResult<bool> Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return unexpected(sqlite_error(connection_, rc));
}

// Rows are stepped over and dropped. The count is the connection's latest change count, so it
// means something only after an INSERT, UPDATE or DELETE and while no one else writes on this
// connection.
DbResult<int> Statement::run() {
  for (;;) {
    VELTO_TRY(const bool row, step());
    if (!row) break;
  }
  return sqlite3_changes(connection_);
}

void Statement::reset() {
  // Resetting alone would keep the old values; clearing them makes a parameter that is not bound
  // again NULL instead of a leftover from the last run.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

bool Statement::is_null(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

namespace {

std::string_view type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    case SQLITE_BLOB: return "Blob";
    default: return "Null";
  }
}

}  // namespace

// For an integer in column 3 named title the text reads: invalid column type Integer at index 3,
// name title (expected text).
DbError Statement::column_type_error(int column, std::string_view wanted) const {
  const char* name = sqlite3_column_name(stmt_, column);
  std::string message = "invalid column type ";
  message += type_name(sqlite3_column_type(stmt_, column));
  message += " at index " + std::to_string(column) + ", name " + (name ? name : "?");
  message += " (expected ";
  message += wanted;
  message += ")";
  return DbError::sqlite(std::move(message));
}

DbResult<std::string> Statement::column_text(int column) const {
  // The type must be read before sqlite3_column_text, and the size after it, because that call may
  // convert the value. Using the size keeps zero bytes inside the text.
  if (sqlite3_column_type(stmt_, column) != SQLITE_TEXT)
    return unexpected(column_type_error(column, "text"));
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  const int size = sqlite3_column_bytes(stmt_, column);
  return std::string(data ? data : "", static_cast<std::size_t>(size));
}

DbResult<std::optional<std::string>> Statement::column_optional_text(int column) const {
  if (is_null(column)) return std::optional<std::string>();
  VELTO_TRY(std::string text, column_text(column));
  return std::optional<std::string>(std::move(text));
}

DbResult<std::int64_t> Statement::column_int64(int column) const {
  // The text '12' is refused here, though SQLite itself would convert it to 12.
  if (sqlite3_column_type(stmt_, column) != SQLITE_INTEGER) {
    return unexpected(column_type_error(column, "integer"));
  }
  return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, column));
}

DbResult<std::int32_t> Statement::column_int32(int column) const {
  VELTO_TRY(const std::int64_t value, column_int64(column));
  // 2147483647 passes and 2147483648 is an error, where a bare cast would wrap.
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    return unexpected(DbError::sqlite("integer " + std::to_string(value) +
                                      " out of range at index " + std::to_string(column)));
  }
  return static_cast<std::int32_t>(value);
}

DbResult<std::optional<std::int64_t>> Statement::column_optional_int64(int column) const {
  if (is_null(column)) return std::optional<std::int64_t>();
  VELTO_TRY(const std::int64_t value, column_int64(column));
  return std::optional<std::int64_t>(value);
}

DbResult<std::optional<std::int32_t>> Statement::column_optional_int32(int column) const {
  if (is_null(column)) return std::optional<std::int32_t>();
  VELTO_TRY(const std::int32_t value, column_int32(column));
  return std::optional<std::int32_t>(value);
}

DbResult<void> execute_batch(sqlite3* connection, std::string_view sql) {
  const char* next = sql.data();
  const char* const end = sql.data() + sql.size();
  while (next < end) {
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(connection, next, static_cast<int>(end - next), &stmt, &tail);
    if (rc != SQLITE_OK) {
      sqlite3_finalize(stmt);
      return unexpected(sqlite_error(connection, rc));
    }
    // Moves on past the statement just compiled, so a text of two statements takes two rounds.
    // Each is stepped once and a row it returns is discarded; statements that ran before a failing
    // one are not undone here.
    next = tail;
    if (stmt == nullptr) continue;  // only white space or comments remained
    const int step_rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (step_rc != SQLITE_ROW && step_rc != SQLITE_DONE)
      return unexpected(sqlite_error(connection, step_rc));
  }
  return {};
}

DbResult<Transaction> Transaction::begin(sqlite3* connection, Mode mode) {
  // Immediate takes the write lock now, so a busy database shows up here; deferred waits until a
  // statement needs a lock.
  VELTO_TRY_VOID(
      execute_batch(connection, mode == Mode::Immediate ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED"));
  return Transaction(connection);
}

Transaction::~Transaction() { rollback(); }

DbResult<void> Transaction::commit() {
  if (connection_ == nullptr) return unexpected(DbError::internal("transaction already finished"));
  auto result = execute_batch(connection_, "COMMIT");
  if (!result) {
    // A failed COMMIT can leave the transaction open, so it is ended here rather than carried into
    // the next caller's work.
    rollback();
    return result;
  }
  // The null pointer marks the transaction as finished: the destructor then does nothing and a
  // second commit is an error.
  connection_ = nullptr;
  return {};
}

void Transaction::rollback() {
  if (connection_ == nullptr) return;
  // A failed statement may already have ended the transaction; ROLLBACK then
  // only reports that no transaction is active.
  if (sqlite3_get_autocommit(connection_) == 0)
    sqlite3_exec(connection_, "ROLLBACK", nullptr, nullptr, nullptr);
  connection_ = nullptr;
}

}  // namespace velto::db
