// Statement and Transaction: thin RAII wrappers over SQLite prepared
// statements and transactions, used by every repository.
//
// Statements are prepared for each operation and finalised when the wrapper
// goes away. Column reads are strict: a text read of a non-text value, an
// integer read of a non-integer value, or a 32-bit read of a value outside the
// 32-bit range fails with "sqlite: …" instead of converting. A Transaction
// rolls back when it is dropped without a successful commit.
//
// Thread-safety: REQUIRES the connection lock (`lock_connection`) for the whole
// life of every Statement and Transaction made on the connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "velto/db/error.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace velto::db {

// The error SQLite reports for `rc` on `connection`: its own message (for a
// failed statement, e.g. the constraint name) and the result codes.
DbError sqlite_error(sqlite3* connection, int rc);

class Statement {
 public:
  static DbResult<Statement> prepare(sqlite3* connection, std::string_view sql);

  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameters are numbered from 1 (?1, ?2, …).
  DbResult<void> bind(int index, std::int64_t value);
  DbResult<void> bind(int index, int value) {
    return bind(index, static_cast<std::int64_t>(value));
  }
  DbResult<void> bind(int index, std::string_view value);
  DbResult<void> bind(int index, const std::string& value) {
    return bind(index, std::string_view(value));
  }
  DbResult<void> bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  DbResult<void> bind(int index, std::nullptr_t);
  DbResult<void> bind(int index, const std::optional<std::string>& value);
  DbResult<void> bind(int index, const std::optional<std::string_view>& value);
  DbResult<void> bind(int index, const std::optional<std::int64_t>& value);

  // Binds the arguments to ?1, ?2, … in order.
  template <class... Args>
  DbResult<void> bind_all(const Args&... args) {
    int index = 0;
    DbResult<void> result;
    ((result ? (result = bind(++index, args), void()) : void()), ...);
    return result;
  }

  // Advances: true when a row is ready, false when the statement is done.
  DbResult<bool> step();
  // Steps to completion (rows ignored); returns the number of rows changed.
  DbResult<int> run();
  // Makes the statement ready to run again; bindings are cleared.
  void reset();

  bool is_null(int column) const;
  DbResult<std::string> column_text(int column) const;
  DbResult<std::optional<std::string>> column_optional_text(int column) const;
  DbResult<std::int64_t> column_int64(int column) const;
  DbResult<std::int32_t> column_int32(int column) const;
  DbResult<std::optional<std::int64_t>> column_optional_int64(int column) const;
  DbResult<std::optional<std::int32_t>> column_optional_int32(int column) const;

  sqlite3_stmt* raw() const { return stmt_; }

 private:
  Statement(sqlite3* connection, sqlite3_stmt* stmt) : connection_(connection), stmt_(stmt) {}
  DbError column_type_error(int column, std::string_view wanted) const;

  sqlite3* connection_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

// Prepares `sql` and binds `args` to ?1, ?2, ….
template <class... Args>
DbResult<Statement> prepare(sqlite3* connection, std::string_view sql, const Args&... args) {
  VELTO_TRY(Statement stmt, Statement::prepare(connection, sql));
  VELTO_TRY_VOID(stmt.bind_all(args...));
  return stmt;
}

// Prepares, binds and runs one statement; returns the number of rows changed.
template <class... Args>
DbResult<int> execute(sqlite3* connection, std::string_view sql, const Args&... args) {
  VELTO_TRY(Statement stmt, prepare(connection, sql, args...));
  return stmt.run();
}

// Runs every statement of `sql` in turn, each prepared and stepped once; a
// statement that answers with a row is not an error and the row is ignored.
DbResult<void> execute_batch(sqlite3* connection, std::string_view sql);

// A transaction on a locked connection; rolls back when dropped uncommitted.
class Transaction {
 public:
  enum class Mode { Deferred, Immediate };
  static DbResult<Transaction> begin(sqlite3* connection, Mode mode = Mode::Deferred);

  Transaction(Transaction&& other) noexcept
      : connection_(std::exchange(other.connection_, nullptr)) {}
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  sqlite3* connection() const { return connection_; }

  // Commits; when the commit fails, rolls back and returns the commit's error.
  DbResult<void> commit();
  // Rolls back now (also done by the destructor).
  void rollback();

 private:
  explicit Transaction(sqlite3* connection) : connection_(connection) {}
  sqlite3* connection_ = nullptr;  // null once finished
};

}  // namespace velto::db
