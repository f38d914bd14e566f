// Codec<T>: how one C++ type is read from JSON text, read from a Value,
// written and turned into a Value. Provided here for bool, the integer types
// (u8 u16 u32 u64 i32 i64), float (f32), double (f64), std::string,
// std::optional<T> (null when absent), std::vector<T>, std::map<std::string, T>
// and Value itself; record.hpp adds records, enumerations and tagged enums
// described by a table. A codec for another type specialises Codec<T> with the
// same four static members.
//
// Thread-safety: stateless.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "velto/json/reader.hpp"
#include "velto/json/value.hpp"
#include "velto/json/writer.hpp"

namespace velto::json {

// Declared but not defined, so using a type without a codec fails to compile, and HasCodec is
// false for it because sizeof needs a complete type. A specialisation must be visible before its
// first use. Enable is the slot through which the integer codecs below select whole families of
// types.
template <class T, class Enable = void>
struct Codec;  // static bool read(TextReader&, T&);
               // static bool read(TreeReader&, const Value&, T&);
               // static void write(Writer&, const T&);
               // static Value to_value(const T&);

template <class T>
concept HasCodec = requires {
  sizeof(Codec<T>);
};

namespace detail {
// Integers. `name` is the type's name in messages ("u8", "i64").
bool read_unsigned(TextReader& r, std::uint64_t max, std::string_view name, std::uint64_t& out);
// The caller passes the limits and the name of its own type, so one 64-bit routine serves integers
// of different widths.
bool read_unsigned(TreeReader& r, const Value& v, std::uint64_t max, std::string_view name,
                   std::uint64_t& out);
bool read_signed(TextReader& r, std::int64_t min, std::int64_t max, std::string_view name,
                 std::int64_t& out);
bool read_signed(TreeReader& r, const Value& v, std::int64_t min, std::int64_t max,
                 std::string_view name, std::int64_t& out);
// Floats accept any number. An f32 beyond the single-precision range is refused
// ("invalid value: floating point `…`, expected f32") so nothing non-finite is stored.
bool read_f32(TextReader& r, float& out);
bool read_f32(TreeReader& r, const Value& v, float& out);
bool read_f64(TextReader& r, double& out);
bool read_f64(TreeReader& r, const Value& v, double& out);
bool read_string(TreeReader& r, const Value& v, std::string& out);
bool read_bool(TreeReader& r, const Value& v, bool& out);

// Chooses the name by size and signedness, not by the type's spelling: a long is "i64" where it
// has 8 bytes and "i32" where it has 4.
template <class I>
constexpr std::string_view integer_name() {
  constexpr bool kSigned = std::is_signed_v<I>;
  if constexpr (sizeof(I) == 1)
    return kSigned ? "i8" : "u8";
  else if constexpr (sizeof(I) == 2)
    return kSigned ? "i16" : "u16";
  else if constexpr (sizeof(I) == 4)
    return kSigned ? "i32" : "u32";
  else
    return kSigned ? "i64" : "u64";
}
}  // namespace detail

template <>
struct Codec<bool> {
  static bool read(TextReader& r, bool& out) { return r.read_bool(out); }
  static bool read(TreeReader& r, const Value& v, bool& out) {
    return detail::read_bool(r, v, out);
  }
  static void write(Writer& w, bool b) { w.boolean(b); }
  static Value to_value(bool b) { return Value(b); }
};

// bool is also an unsigned integral type, so it is excluded by name and keeps its own codec.
template <class I>
struct Codec<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool> &&
                                 std::is_unsigned_v<I>>> {
  // The inner cast matters for narrow types: for a u8, ~I{0} is promoted to the int -1, and
  // casting back gives 255. Widening -1 directly would give the 64-bit maximum and lift the range
  // limit.
  static constexpr std::uint64_t kMax = static_cast<std::uint64_t>(static_cast<I>(~I{0}));
  static bool read(TextReader& r, I& out) {
    std::uint64_t n = 0;
    // A failed read returns before the assignment, so out keeps its old value. The narrowing cast
    // below relies on kMax having been passed as the limit.
    if (!detail::read_unsigned(r, kMax, detail::integer_name<I>(), n)) return false;
    out = static_cast<I>(n);
    return true;
  }
  static bool read(TreeReader& r, const Value& v, I& out) {
    std::uint64_t n = 0;
    if (!detail::read_unsigned(r, v, kMax, detail::integer_name<I>(), n)) return false;
    out = static_cast<I>(n);
    return true;
  }
  static void write(Writer& w, I n) { w.integer(static_cast<std::uint64_t>(n)); }
  static Value to_value(I n) { return Value(n); }
};

// No exclusion of bool is needed here, since bool is not a signed type.
template <class I>
struct Codec<I, std::enable_if_t<std::is_integral_v<I> && std::is_signed_v<I>>> {
  // Both limits widen to 64 bits without change, for example -2147483648 and 2147483647 for a
  // 32-bit type.
  static constexpr std::int64_t kMin = std::numeric_limits<I>::min();
  static constexpr std::int64_t kMax = std::numeric_limits<I>::max();
  static bool read(TextReader& r, I& out) {
    std::int64_t n = 0;
    if (!detail::read_signed(r, kMin, kMax, detail::integer_name<I>(), n)) return false;
    out = static_cast<I>(n);
    return true;
  }
  static bool read(TreeReader& r, const Value& v, I& out) {
    std::int64_t n = 0;
    if (!detail::read_signed(r, v, kMin, kMax, detail::integer_name<I>(), n)) return false;
    out = static_cast<I>(n);
    return true;
  }
  static void write(Writer& w, I n) { w.integer(static_cast<std::int64_t>(n)); }
  static Value to_value(I n) { return Value(n); }
};

template <>
struct Codec<float> {
  static bool read(TextReader& r, float& out) { return detail::read_f32(r, out); }
  static bool read(TreeReader& r, const Value& v, float& out) {
    return detail::read_f32(r, v, out);
  }
  // Uses the single-precision writer instead of widening first, so the text can differ from the
  // one written by way of to_value.
  static void write(Writer& w, float f) { w.f32(f); }
  // Exact widening to double; not finite becomes null.
  static Value to_value(float f);
};

template <>
struct Codec<double> {
  static bool read(TextReader& r, double& out) { return detail::read_f64(r, out); }
  static bool read(TreeReader& r, const Value& v, double& out) {
    return detail::read_f64(r, v, out);
  }
  static void write(Writer& w, double d) { w.f64(d); }
  static Value to_value(double d);
};

template <>
struct Codec<std::string> {
  static bool read(TextReader& r, std::string& out) { return r.read_string(out); }
  static bool read(TreeReader& r, const Value& v, std::string& out) {
    return detail::read_string(r, v, out);
  }
  static void write(Writer& w, const std::string& s) { w.string(s); }
  static Value to_value(const std::string& s) { return Value(s); }
};

// Any JSON value, kept as a tree.
template <>
struct Codec<Value> {
  static bool read(TextReader& r, Value& out) { return r.read_value(out); }
  // Copies the whole subtree and accepts any kind of value, so this read cannot fail and leaves
  // the reader unused.
  static bool read(TreeReader&, const Value& v, Value& out) {
    out = v;
    return true;
  }
  static void write(Writer& w, const Value& v);
  static Value to_value(const Value& v) { return v; }
};

// Null or absent reads as std::nullopt; std::nullopt is written as null.
template <class T>
struct Codec<std::optional<T>> {
  static bool read(TextReader& r, std::optional<T>& out) {
    bool is_null = false;
    // The return value reports a read error, while is_null reports whether a null was found. The
    // null has to be dealt with first, because T's own codec may refuse it.
    if (!r.read_null_if_present(is_null)) return false;
    if (is_null) {
      out.reset();
      return true;
    }
    // Reading into a local keeps out unchanged when T's read fails; T must be
    // default-constructible.
    T value{};
    if (!Codec<T>::read(r, value)) return false;
    out = std::move(value);
    return true;
  }
  static bool read(TreeReader& r, const Value& v, std::optional<T>& out) {
    if (v.is_null()) {
      out.reset();
      return true;
    }
    T value{};
    if (!Codec<T>::read(r, v, value)) return false;
    out = std::move(value);
    return true;
  }
  // A held value that itself writes as null, such as a Value holding null, comes back as
  // std::nullopt, so that distinction is lost in a round trip.
  static void write(Writer& w, const std::optional<T>& o) {
    if (o)
      Codec<T>::write(w, *o);
    else
      w.null();
  }
  static Value to_value(const std::optional<T>& o) { return o ? Codec<T>::to_value(*o) : Value(); }
};

// A JSON array ("a sequence").
template <class T>
struct Codec<std::vector<T>> {
  static bool read(TextReader& r, std::vector<T>& out) {
    const int c = r.peek_nonws();
    // A value of another kind is refused before out is cleared, so the caller's vector is still
    // intact at that point.
    if (c != '[') return r.invalid_type("a sequence");
    if (!r.enter()) return false;
    out.clear();
    bool first = true;
    bool ok = true;
    for (;;) {
      bool has = false;
      // A false return is an error, whereas has staying false marks the end of the array. For
      // [1,2] has is set twice, and the third call ends the loop.
      if (!r.next_element(first, has)) {
        ok = false;
        break;
      }
      if (!has) break;
      // A fresh item each turn keeps data of one element from carrying over into the next.
      T item{};
      if (!Codec<T>::read(r, item)) {
        ok = false;
        break;
      }
      out.push_back(std::move(item));
    }
    // Errors inside the loop break out instead of returning, so that each successful enter() is
    // matched by one leave(). After that, a failed read goes through close_after_error and a good
    // one through end_array.
    r.leave();
    if (!ok) {
      r.close_after_error(']');
      return false;
    }
    return r.end_array();
  }
  // On a bad element the earlier ones stay in out: [1,2,"x"] read as u8 returns false with 1 and 2
  // stored. Callers must not use out after a failure.
  static bool read(TreeReader& r, const Value& v, std::vector<T>& out) {
    if (!v.is_array()) return r.invalid_type(v, "a sequence");
    out.clear();
    out.reserve(v.as_array().size());
    for (const Value& item : v.as_array()) {
      T value{};
      if (!Codec<T>::read(r, item, value)) return false;
      out.push_back(std::move(value));
    }
    return true;
  }
  static void write(Writer& w, const std::vector<T>& items) {
    w.begin_array();
    for (const T& item : items) {
      // Announces each item to the writer before its value is written; an empty vector gives just
      // the begin and end calls.
      w.element();
      Codec<T>::write(w, item);
    }
    w.end_array();
  }
  static Value to_value(const std::vector<T>& items) {
    Value::Array out;
    out.reserve(items.size());
    for (const T& item : items) out.push_back(Codec<T>::to_value(item));
    return Value(std::move(out));
  }
};

// A JSON object with text keys ("a map"); a repeated key keeps the last value.
template <class T>
struct Codec<std::map<std::string, T>> {
  // Follows the same pattern as the vector's text read: clear after enter(), break on error, then
  // leave() once before closing.
  static bool read(TextReader& r, std::map<std::string, T>& out) {
    const int c = r.peek_nonws();
    if (c != '{') return r.invalid_type("a map");
    if (!r.enter()) return false;
    out.clear();
    bool first = true;
    bool ok = true;
    // Lives outside the loop and is refilled by next_key, which is why the insertion below copies
    // the key but moves the item.
    std::string key;
    for (;;) {
      bool has = false;
      if (!r.next_key(first, has, key)) {
        ok = false;
        break;
      }
      if (!has) break;
      T item{};
      // The colon must be consumed before the value; the short circuit skips the value when the
      // colon is missing.
      if (!r.object_colon() || !Codec<T>::read(r, item)) {
        ok = false;
        break;
      }
      // emplace would keep the first value of a repeated key; with this call {"a":1,"a":2} ends up
      // as a = 2.
      out.insert_or_assign(key, std::move(item));
    }
    r.leave();
    if (!ok) {
      r.close_after_error('}');
      return false;
    }
    return r.end_object();
  }
  static bool read(TreeReader& r, const Value& v, std::map<std::string, T>& out) {
    if (!v.is_object()) return r.invalid_type(v, "a map");
    out.clear();
    for (const auto& [key, item] : v.as_object()) {
      T value{};
      if (!Codec<T>::read(r, item, value)) return false;
      // emplace is enough here, because a parsed object has already reduced repeated keys to one
      // entry.
      out.emplace(key, std::move(value));
    }
    return true;
  }
  // std::map iterates in byte order of its keys, so the output order does not depend on the order
  // of insertion.
  static void write(Writer& w, const std::map<std::string, T>& items) {
    w.begin_object();
    for (const auto& [key, item] : items) {
      w.key(key);
      Codec<T>::write(w, item);
    }
    w.end_object();
  }
  // Converts each item with its own codec and builds the object key by key; an empty map gives an
  // empty object, not null.
  static Value to_value(const std::map<std::string, T>& items) {
    Value out = Value::object();
    for (const auto& [key, item] : items) out.set(key, Codec<T>::to_value(item));
    return out;
  }
};

}  // namespace velto::json
