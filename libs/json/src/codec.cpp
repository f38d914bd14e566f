/*
 * Turns JSON scalars into C++ numbers, strings and booleans, and floating-point values back into a
 * Value. The numeric readers come in pairs: the TextReader overload first consumes a Number and
 * then checks it, while the TreeReader overload switches on the kind of a Value that is already
 * parsed. Both accept the same integers and use the same message wording, but only text errors get
 * a position. Integers are accepted for floating-point targets, yet a floating number is refused
 * for an integer target even when it is whole.
 */
#include "velto/json/codec.hpp"

#include <cmath>
#include <limits>

namespace velto::json {

// JSON has no infinity or NaN, so these become null, as the Writer does. Widening is exact and
// keeps the float's rounding: 0.1f is held as about 0.10000000149.
Value Codec<float>::to_value(float f) {
  if (!std::isfinite(f)) return Value();
  return Value(static_cast<double>(f));
}

Value Codec<double>::to_value(double d) {
  if (!std::isfinite(d)) return Value();
  return Value(d);
}

namespace detail {

namespace {
constexpr double kF32Max = static_cast<double>(std::numeric_limits<float>::max());

// Narrowing that refuses to turn a finite value into an infinity.
bool narrow_f32(double d, float& out) {
  // Only overflow is refused: 1e39 becomes infinite as a float and fails, while 1e-50 quietly
  // becomes 0. An input that is already infinite or NaN passes, so callers that can meet one must
  // test for it themselves.
  const float f = static_cast<float>(d);
  if (std::isinf(f) && !std::isinf(d)) return false;
  (void)kF32Max;
  out = f;
  return true;
}
}  // namespace

// With max 255, 256 and -1 are invalid values, but 5.0 is an invalid type. An integer too large
// for 64 bits arrives as a double, so it too is reported as an invalid type.
bool read_unsigned(TextReader& r, std::uint64_t max, std::string_view name, std::uint64_t& out) {
  Number n;
  if (!r.read_number(n, name)) return false;
  switch (n.kind) {
    case Number::Kind::unsigned_integer:
      // The number is already consumed, so the error position lies just after it.
      if (n.u64 > max) return r.fail_here(message::invalid_value(found::integer(n.u64), name));
      out = n.u64;
      return true;
    case Number::Kind::signed_integer:
      return r.fail_here(message::invalid_value(found::integer(n.i64), name));
    case Number::Kind::floating: break;
  }
  return r.fail_here(message::invalid_type(found::floating(n.f64), name));
}

bool read_unsigned(TreeReader& r, const Value& v, std::uint64_t max, std::string_view name,
                   std::uint64_t& out) {
  switch (v.kind()) {
    case Value::Kind::unsigned_integer:
      if (v.as_u64() > max) return r.fail(message::invalid_value(found::integer(v.as_u64()), name));
      out = v.as_u64();
      return true;
    case Value::Kind::signed_integer:
      return r.fail(message::invalid_value(found::integer(v.as_i64()), name));
    default: return r.invalid_type(v, name);
  }
}

bool read_signed(TextReader& r, std::int64_t min, std::int64_t max, std::string_view name,
                 std::int64_t& out) {
  Number n;
  if (!r.read_number(n, name)) return false;
  switch (n.kind) {
    case Number::Kind::unsigned_integer:
      // Compared as unsigned, so a number above the int64 range cannot wrap to a negative and slip
      // through. This relies on max not being negative.
      if (n.u64 > static_cast<std::uint64_t>(max))
        return r.fail_here(message::invalid_value(found::integer(n.u64), name));
      out = static_cast<std::int64_t>(n.u64);
      return true;
    case Number::Kind::signed_integer:
      // The signed kind holds only negative numbers, so the upper bound needs no test here.
      if (n.i64 < min) return r.fail_here(message::invalid_value(found::integer(n.i64), name));
      out = n.i64;
      return true;
    case Number::Kind::floating: break;
  }
  return r.fail_here(message::invalid_type(found::floating(n.f64), name));
}

bool read_signed(TreeReader& r, const Value& v, std::int64_t min, std::int64_t max,
                 std::string_view name, std::int64_t& out) {
  switch (v.kind()) {
    case Value::Kind::unsigned_integer:
      if (v.as_u64() > static_cast<std::uint64_t>(max)) {
        return r.fail(message::invalid_value(found::integer(v.as_u64()), name));
      }
      out = static_cast<std::int64_t>(v.as_u64());
      return true;
    case Value::Kind::signed_integer:
      if (v.as_i64() < min) return r.fail(message::invalid_value(found::integer(v.as_i64()), name));
      out = v.as_i64();
      return true;
    default: return r.invalid_type(v, name);
  }
}

bool read_f32(TextReader& r, float& out) {
  Number n;
  if (!r.read_number(n, "f32")) return false;
  switch (n.kind) {
    // No overflow check is needed: the largest 64-bit integer, about 1.8e19, is far below the
    // float limit. Precision can be lost, as 16777217 becomes 16777216.
    case Number::Kind::unsigned_integer: out = static_cast<float>(n.u64); return true;
    case Number::Kind::signed_integer: out = static_cast<float>(n.i64); return true;
    case Number::Kind::floating: break;
  }
  if (!narrow_f32(n.f64, out))
    return r.fail_here(message::invalid_value(found::floating(n.f64), "f32"));
  return true;
}

bool read_f32(TreeReader& r, const Value& v, float& out) {
  switch (v.kind()) {
    case Value::Kind::unsigned_integer: out = static_cast<float>(v.as_u64()); return true;
    case Value::Kind::signed_integer: out = static_cast<float>(v.as_i64()); return true;
    case Value::Kind::floating:
      // A Value can be built in code from an infinity or NaN, which narrow_f32 lets through; the
      // second test refuses those.
      if (!narrow_f32(v.as_f64(), out) || !std::isfinite(v.as_f64())) {
        return r.fail(message::invalid_value(found::floating(v.as_f64()), "f32"));
      }
      return true;
    default: return r.invalid_type(v, "f32");
  }
}

bool read_f64(TextReader& r, double& out) {
  Number n;
  if (!r.read_number(n, "f64")) return false;
  switch (n.kind) {
    // Integers above 2^53 may round: 9007199254740993 becomes 9007199254740992.
    case Number::Kind::unsigned_integer: out = static_cast<double>(n.u64); return true;
    case Number::Kind::signed_integer: out = static_cast<double>(n.i64); return true;
    case Number::Kind::floating: break;
  }
  out = n.f64;
  return true;
}

bool read_f64(TreeReader& r, const Value& v, double& out) {
  switch (v.kind()) {
    case Value::Kind::unsigned_integer: out = static_cast<double>(v.as_u64()); return true;
    case Value::Kind::signed_integer: out = static_cast<double>(v.as_i64()); return true;
    case Value::Kind::floating:
      if (!std::isfinite(v.as_f64()))
        return r.fail(message::invalid_value(found::floating(v.as_f64()), "f64"));
      out = v.as_f64();
      return true;
    default: return r.invalid_type(v, "f64");
  }
}

// No conversion between kinds: the number 5 is refused, not read as "5". Text mode uses
// TextReader's own read_string and read_bool instead.
bool read_string(TreeReader& r, const Value& v, std::string& out) {
  if (!v.is_string()) return r.invalid_type(v, "a string");
  out = v.as_string();
  return true;
}

bool read_bool(TreeReader& r, const Value& v, bool& out) {
  if (!v.is_bool()) return r.invalid_type(v, "a boolean");
  out = v.as_bool();
  return true;
}

}  // namespace detail
}  // namespace velto::json
