// PackageError: the one error type of the program package code (export, import and the entry
// helpers). Its text form is the message alone, whatever the kind; callers show it unchanged.
//
// Thread-safety: a plain value.
#pragma once

#include <string>
#include <utility>

#include "velto/base/result.hpp"
#include "velto/db/error.hpp"

namespace velto::app::packages {

struct PackageError {
  enum class Kind {
    kInvalid,  // refusals of the package code, unreadable archives or entries, JSON and
               // repository errors
    kIo,       // file-system and zip-writer failures, statements the package code runs itself
  };
  Kind kind = Kind::kInvalid;
  std::string message;

  static PackageError invalid(std::string m) { return {Kind::kInvalid, std::move(m)}; }
  static PackageError io(std::string m) { return {Kind::kIo, std::move(m)}; }

  friend bool operator==(const PackageError&, const PackageError&) = default;
};

template <class T>
using PackageResult = velto::Result<T, PackageError>;

// The message alone.
std::string package_error_display(const PackageError& error);

// A repository error as an Invalid error: a validation error keeps its bare message, any other
// carries its text form with the prefix ("sqlite: …", "not found: …").
PackageError package_error_from_db(const db::DbError& error);

// Always the text form with its prefix (where a repository error is converted explicitly).
PackageError package_error_from_db_prefixed(const db::DbError& error);

// A statement the package code runs itself: Io with the database's own text (no prefix).
PackageError package_error_from_statement(const db::DbError& error);

}  // namespace velto::app::packages
