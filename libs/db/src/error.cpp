/*
 * Turns DbError values into text and wraps errors of the core and JSON layers as DbError, keeping
 * only their rendered text.
 */
#include "velto/db/error.hpp"

namespace velto::db {

namespace {

const char* prefix(DbError::Kind kind) {
  switch (kind) {
    case DbError::Kind::Validation: return "validation: ";
    case DbError::Kind::NotFound: return "not found: ";
    case DbError::Kind::Migration: return "migration: ";
    case DbError::Kind::Sqlite: return "sqlite: ";
    case DbError::Kind::Io: return "io: ";
    case DbError::Kind::Internal: return "internal: ";
  }
  // Reached only when kind holds a value outside the six cases, for example from a cast; such an
  // error reads as internal.
  return "internal: ";
}

}  // namespace

std::string DbError::to_string() const { return prefix(kind) + message; }

std::string db_error_display(const DbError& error) { return error.to_string(); }

DbError core_error_to_db_error(const core::CoreError& error) {
  return DbError::validation(error.to_string());
}

DbError json_error_to_db_error(const json::JsonError& error) {
  return DbError::internal(error.to_string());
}

}  // namespace velto::db
