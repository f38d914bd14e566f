/*
 * Maps database errors to package errors: the first two converters give Invalid, the statement one
 * gives Io with the bare message.
 */
#include "velto/app/packages/package_error.hpp"

namespace velto::app::packages {

std::string package_error_display(const PackageError& error) { return error.message; }

PackageError package_error_from_db(const db::DbError& error) {
  // A validation message is passed on as it stands, without what db_error_display would make of
  // it.
  if (error.kind == db::DbError::Kind::Validation) return PackageError::invalid(error.message);
  return PackageError::invalid(db::db_error_display(error));
}

PackageError package_error_from_db_prefixed(const db::DbError& error) {
  return PackageError::invalid(db::db_error_display(error));
}

PackageError package_error_from_statement(const db::DbError& error) {
  return PackageError::io(error.message);
}

}  // namespace velto::app::packages
