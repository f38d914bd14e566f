// DbError: the single error type of the library database and its repositories.
//
// Six kinds, each with a text payload; the text form (`db_error_display`) is a
// fixed prefix followed directly by the payload: "validation: ", "not found: ",
// "migration: ", "sqlite: ", "io: ", "internal: ". An SQLite failure also keeps
// the primary and extended result codes (0 for faults of the access layer that
// are not SQLite errors, such as a column of an unexpected type), so callers can
// recognise for example a unique-index violation (extended code 2067).
//
// Thread-safety: plain value type.
#pragma once

#include <string>
#include <utility>

#include "velto/base/result.hpp"
#include "velto/core/error.hpp"
#include "velto/json/error.hpp"

namespace velto::db {

inline constexpr int kSqliteConstraintUnique = 2067;  // SQLITE_CONSTRAINT_UNIQUE

struct DbError {
  enum class Kind { Validation, NotFound, Migration, Sqlite, Io, Internal };

  Kind kind = Kind::Internal;
  std::string message;
  int sqlite_code = 0;    // primary result code; Kind::Sqlite only
  int extended_code = 0;  // extended result code; Kind::Sqlite only

  static DbError validation(std::string m) { return {Kind::Validation, std::move(m)}; }
  static DbError not_found(std::string m) { return {Kind::NotFound, std::move(m)}; }
  static DbError migration(std::string m) { return {Kind::Migration, std::move(m)}; }
  static DbError io(std::string m) { return {Kind::Io, std::move(m)}; }
  static DbError internal(std::string m) { return {Kind::Internal, std::move(m)}; }
  // An SQLite error with its codes, or (codes 0) a fault of the access layer.
  static DbError sqlite(std::string m, int code = 0, int extended = 0) {
    return {Kind::Sqlite, std::move(m), code, extended};
  }

  bool is_unique_violation() const {
    return kind == Kind::Sqlite && extended_code == kSqliteConstraintUnique;
  }

  // The text form, as `db_error_display`.
  std::string to_string() const;

  friend bool operator==(const DbError&, const DbError&) = default;
};

std::string db_error_display(const DbError& error);

// A core error always becomes a validation error holding the core error's
// whole text form, prefix included ("validation: validation failed: …").
DbError core_error_to_db_error(const core::CoreError& error);

// An error of the JSON reader or writer becomes an internal error holding its
// whole text form (message, and line and column when it has them).
DbError json_error_to_db_error(const json::JsonError& error);

template <class T>
using DbResult = Result<T, DbError>;

}  // namespace velto::db
