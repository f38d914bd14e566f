// Value: a parsed JSON document (tree mode). Objects keep their keys sorted by
// bytes with one value per key (a repeated key keeps the last value); integers
// are kept exactly as unsigned or signed 64-bit numbers, other numbers as double.
//
// Thread-safety: a plain value type; concurrent reads of one Value are safe.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "velto/json/error.hpp"

namespace velto::json {

class Value {
 public:
  enum class Kind : std::uint8_t {
    null,
    boolean,
    unsigned_integer,
    signed_integer,
    floating,
    string,
    array,
    object
  };
  using Array = std::vector<Value>;
  using Member = std::pair<std::string, Value>;
  using Object = std::vector<Member>;  // sorted by key bytes, keys unique

  Value() = default;
  // Implicit by design: a value is written as the C++ value it holds.
  // NOLINTBEGIN(google-explicit-constructor)
  Value(std::nullptr_t) {}
  Value(bool b) : kind_(Kind::boolean), bool_(b) {}
  // Non-negative integers are unsigned, negative ones signed.
  template <std::integral I>
  requires(!std::same_as<I, bool>) Value(I i) {
    if constexpr (std::is_signed_v<I>) {
      if (i < 0) {
        kind_ = Kind::signed_integer;
        i64_ = static_cast<std::int64_t>(i);
        return;
      }
    }
    kind_ = Kind::unsigned_integer;
    u64_ = static_cast<std::uint64_t>(i);
  }
  Value(double d) : kind_(Kind::floating), f64_(d) {}
  Value(float f) : kind_(Kind::floating), f64_(f) {}
  Value(std::string s) : kind_(Kind::string), string_(std::move(s)) {}
  Value(std::string_view s) : kind_(Kind::string), string_(s) {}
  Value(const char* s) : kind_(Kind::string), string_(s) {}
  Value(Array a) : kind_(Kind::array), array_(std::move(a)) {}
  // NOLINTEND(google-explicit-constructor)
  // Members in any order; sorted here, a repeated key keeps the last value.
  static Value object(Object members = {});
  static Value array(Array items = {}) { return Value(std::move(items)); }

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::null; }
  bool is_bool() const { return kind_ == Kind::boolean; }
  bool is_number() const {
    return kind_ == Kind::unsigned_integer || kind_ == Kind::signed_integer ||
           kind_ == Kind::floating;
  }
  bool is_string() const { return kind_ == Kind::string; }
  bool is_array() const { return kind_ == Kind::array; }
  bool is_object() const { return kind_ == Kind::object; }

  // REQUIRES: the matching kind.
  bool as_bool() const { return bool_; }
  std::uint64_t as_u64() const { return u64_; }
  std::int64_t as_i64() const { return i64_; }
  double as_f64() const { return f64_; }  // floating kind only
  // Any number kind as a double (integers rounded to the nearest double); 0 otherwise.
  double number_as_f64() const {
    switch (kind_) {
      case Kind::unsigned_integer: return static_cast<double>(u64_);
      case Kind::signed_integer: return static_cast<double>(i64_);
      case Kind::floating: return f64_;
      default: return 0.0;
    }
  }
  const std::string& as_string() const { return string_; }
  const Array& as_array() const { return array_; }
  Array& as_array() { return array_; }
  const Object& as_object() const { return object_; }

  // Object access. find returns nullptr when the key is absent or this is no object.
  const Value* find(std::string_view key) const;
  // Turns a null into an object; REQUIRES: null or object. Replaces an existing key.
  void set(std::string key, Value value);
  // Turns a null into an array; REQUIRES: null or array.
  void push_back(Value value);

  // The {found} description of this value in messages: null, boolean `true`,
  // integer `5`, floating point `1.5`, string "x", sequence, map.
  std::string describe() const;

  friend bool operator==(const Value& a, const Value& b);

 private:
  Kind kind_ = Kind::null;
  bool bool_ = false;
  std::uint64_t u64_ = 0;
  std::int64_t i64_ = 0;
  double f64_ = 0.0;
  std::string string_;
  Array array_;
  Object object_;
};

// Parses one JSON value (white space around it allowed). Errors carry a
// position. Strings must be valid UTF-8. Arrays and objects nest at most 127
// levels.
JsonResult<Value> parse_value(std::string_view text);
JsonResult<Value> parse_value(std::span<const std::uint8_t> bytes);

// Writers. Compact: no white space. Indented: 2 spaces per level, starting at
// `level` (the indentation of the line holding the opening bracket).
// Non-finite floats are written as null.
std::string write_compact(const Value& value);
std::string write_indented(const Value& value, int level = 0);

}  // namespace velto::json
