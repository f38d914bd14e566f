// CoreError: the error of every fallible operation of the presentation core.
//
// Two kinds, each with one message; the text form is the kind's prefix
// followed directly by the message ("validation failed: …", "not found: …").
//
// Thread-safety: plain value type.
#pragma once

#include <string>
#include <utility>

#include "velto/base/result.hpp"

namespace velto::core {

struct CoreError {
  enum class Kind { Validation, NotFound };

  Kind kind = Kind::Validation;
  std::string message;

  static CoreError validation(std::string message) {
    return {Kind::Validation, std::move(message)};
  }
  static CoreError not_found(std::string message) { return {Kind::NotFound, std::move(message)}; }

  // "validation failed: {message}" or "not found: {message}".
  std::string to_string() const {
    return (kind == Kind::Validation ? "validation failed: " : "not found: ") + message;
  }

  friend bool operator==(const CoreError&, const CoreError&) = default;
};

template <class T>
using CoreResult = Result<T, CoreError>;

}  // namespace velto::core
