// A minimal JSON reader for the shell's own small inputs (plugin command arguments, the window
// state file). Private to the shell; the back end's records go through libs/json.
//
// Thread-safety: plain values.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "velto/base/result.hpp"

namespace velto::shell::json_lite {

struct Value;
using Object = std::map<std::string, Value, std::less<>>;
using Array = std::vector<Value>;

struct Value {
  std::variant<std::nullptr_t, bool, double, std::string, std::shared_ptr<Array>,
               std::shared_ptr<Object>>
      v = nullptr;

  bool is_null() const { return v.index() == 0; }
  const bool* as_bool() const { return std::get_if<bool>(&v); }
  const double* as_number() const { return std::get_if<double>(&v); }
  const std::string* as_string() const { return std::get_if<std::string>(&v); }
  const Object* as_object() const {
    auto p = std::get_if<std::shared_ptr<Object>>(&v);
    return p ? p->get() : nullptr;
  }
  const Array* as_array() const {
    auto p = std::get_if<std::shared_ptr<Array>>(&v);
    return p ? p->get() : nullptr;
  }
  // Member of an object, or nullptr.
  const Value* get(std::string_view key) const;
};

// Parses one JSON text (nesting limited to 64 levels).
velto::Result<Value, std::string> parse(std::string_view text);
// Writes a value back as compact JSON text.
std::string write(const Value& value);

}  // namespace velto::shell::json_lite
