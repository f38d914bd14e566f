// Small typed accessors over the back end's JSON values, for the shell's own inputs (shell
// command arguments, the window state file).
//
// Thread-safety: pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "velto/base/result.hpp"
#include "velto/json/value.hpp"

namespace velto::shell::jsonx {

using velto::json::Value;

inline velto::Result<Value, std::string> parse(std::string_view text) {
  auto v = velto::json::parse_value(text);
  if (!v) return velto::unexpected(v.error().to_string());
  return std::move(*v);
}

inline const Value* member(const Value& obj, std::string_view key) { return obj.find(key); }

inline const std::string* string_of(const Value* v) {
  return v && v->is_string() ? &v->as_string() : nullptr;
}

inline std::optional<double> number_of(const Value* v) {
  if (!v) return std::nullopt;
  switch (v->kind()) {
    case Value::Kind::unsigned_integer: return static_cast<double>(v->as_u64());
    case Value::Kind::signed_integer: return static_cast<double>(v->as_i64());
    case Value::Kind::floating: return v->as_f64();
    default: return std::nullopt;
  }
}

inline std::optional<bool> bool_of(const Value* v) {
  if (!v || !v->is_bool()) return std::nullopt;
  return v->as_bool();
}

inline std::string write(const Value& v) { return velto::json::write_compact(v); }

}  // namespace velto::shell::jsonx
