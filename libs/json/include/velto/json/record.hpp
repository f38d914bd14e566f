// Tables that describe records, enumerations and internally tagged enums once;
// the same table drives reading (object form and array form, text and tree
// mode), compact and indented writing, and conversion to a Value. See json.hpp
// for a worked example.
//
// Thread-safety: tables are built once (function-local statics) and then only
// read; reading and writing through them is safe from any thread.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "velto/json/codec.hpp"

namespace velto::json {

// A type T is described by specialising Describe<T> with a static `table()`
// returning a RecordTable<T>, an EnumTable<T> or a TaggedTable<T>.
template <class T>
struct Describe;

template <class T>
concept Described = requires {
  Describe<T>::table();
};

// ---------------------------------------------------------------- fields
// Field flags (combine with |).
inline constexpr unsigned kRequired = 0;
// Absent key (or an array form that ends before it) keeps the value of a
// default-constructed record; a std::optional field then stays std::nullopt.
// Such a field "may be left off" at the end of the array form.
inline constexpr unsigned kDefault = 1u << 0;
// Writers leave the key out when the std::optional field holds nothing
// (otherwise an empty optional is written as null).
inline constexpr unsigned kSkipIfAbsent = 1u << 1;

// Record flags.
// A key that names no field is refused: "unknown field `k`, expected one of …".
inline constexpr unsigned kDenyUnknownFields = 1u << 0;
// The record is a variant of a tagged enum: described as "struct variant X::Y".
inline constexpr unsigned kStructVariant = 1u << 1;
// Only the object form reads: an array is "invalid type: sequence, expected struct X" (replies
// whose fields may all be absent, where "[]" would otherwise read as a record with none).
inline constexpr unsigned kObjectFormOnly = 1u << 2;

class RecordLayout;
class EnumLayout;
class TaggedLayout;

// The shape of a field's type as a reader sees it: what the value must be and, for containers
// and described types, what it holds. Tools that walk the tables (the pages' generated readers)
// read it; reading and writing never do.
struct TypeShape {
  enum class Kind : std::uint8_t {
    boolean,
    unsigned_integer,  // `name` ("u8" … "u64") and `max`
    signed_integer,    // `name` ("i8" … "i64"), `min` and `max`
    f32,
    f64,
    string,
    any,       // a Value: any JSON value
    optional,  // `item`: null (or absent) or the item
    list,      // `item`: a sequence of items
    map,       // `item`: an object of items under text keys
    record,    // `record`
    enumeration,
    tagged,
    other,  // a codec this header does not know (its tables say nothing of it)
  };
  Kind kind = Kind::other;
  std::string_view name;
  std::uint64_t max = 0;
  std::int64_t min = 0;
  const TypeShape& (*item)() = nullptr;
  const RecordLayout& (*record)() = nullptr;
  const EnumLayout& (*enumeration)() = nullptr;
  const TaggedLayout& (*tagged)() = nullptr;
};

template <class T>
const TypeShape& shape_of();

// One entry of a record table; built by field<&T::member>(name, flags).
struct FieldEntry {
  std::string_view name;
  unsigned flags = kRequired;
  bool optional = false;  // the member is a std::optional: absent or null reads as nullopt
  const TypeShape& (*shape)() = nullptr;
  bool (*read_text)(TextReader&, void* record) = nullptr;
  bool (*read_tree)(TreeReader&, const Value&, void* record) = nullptr;
  void (*write)(Writer&, const void* record) = nullptr;
  Value (*to_value)(const void* record) = nullptr;
  bool (*is_absent)(const void* record) = nullptr;  // optional holding nothing
  void (*reset)(void* record) = nullptr;            // optional: set to nullopt
};

// The untyped part of a record table; RecordTable<T> is the typed face.
class RecordLayout {
 public:
  static constexpr std::size_t kMaxFields = 128;

  RecordLayout(std::string_view name, std::initializer_list<FieldEntry> fields, unsigned flags = 0);
  RecordLayout(std::string_view name, std::vector<FieldEntry> fields, unsigned flags = 0);

  std::string_view name() const { return name_; }
  // "struct Name" or "struct variant Name".
  const std::string& description() const { return description_; }
  const std::vector<FieldEntry>& fields() const { return fields_; }
  bool deny_unknown_fields() const { return (flags_ & kDenyUnknownFields) != 0; }
  bool object_form_only() const { return (flags_ & kObjectFormOnly) != 0; }
  bool struct_variant() const { return (flags_ & kStructVariant) != 0; }
  // The record as a default-constructed one is written: the values kDefault fields take when
  // absent. Null when the table was not built as a RecordTable<T>.
  Value default_value() const { return make_default_ ? make_default_(*this) : Value(); }
  // Field number of `key` (exact, case-sensitive, length first), or
  // fields().size() for a key that names no field.
  std::size_t match(std::string_view key) const;

  // Text mode: an object, an array, or the invalid-type error.
  bool read_text(TextReader& r, void* record) const;
  // Tree mode.
  bool read_tree(TreeReader& r, const Value& v, void* record) const;
  // Object form from members in the given order (sorted for a Value; document
  // order for buffered content, where a repeated key is refused).
  bool read_members(TreeReader& r, const Value::Object& members, void* record) const;
  // Array form from elements; `consumed` is the number of elements read.
  bool read_elements(TreeReader& r, const Value::Array& items, std::size_t first, void* record,
                     std::size_t& consumed) const;

  void write(Writer& w, const void* record) const;
  // The members only, into an object the caller has opened.
  void write_members(Writer& w, const void* record) const;
  Value to_value(const void* record) const;
  void add_members(Value& object, const void* record) const;

 private:
  bool read_object_text(TextReader& r, void* record) const;
  bool read_array_text(TextReader& r, void* record) const;
  bool finish_missing(std::bitset<kMaxFields>& seen, void* record, std::string& message) const;
  std::string length_expectation() const;  // "struct X with N elements"

  std::string_view name_;
  std::string description_;
  std::vector<FieldEntry> fields_;
  unsigned flags_;

 protected:
  Value (*make_default_)(const RecordLayout&) = nullptr;
};

template <class T>
class RecordTable : public RecordLayout {
 public:
  RecordTable(std::string_view name, std::initializer_list<FieldEntry> fields, unsigned flags = 0)
      : RecordLayout(name, fields, flags) {
    set_default();
  }
  // Rows put together by code (tables of records that share rows).
  RecordTable(std::string_view name, std::vector<FieldEntry> fields, unsigned flags = 0)
      : RecordLayout(name, std::move(fields), flags) {
    set_default();
  }

 private:
  void set_default() {
    make_default_ = [](const RecordLayout& layout) {
      const T record = T();
      return layout.to_value(&record);
    };
  }
};

namespace detail {
template <class C, class F>
C class_of(F C::*);
template <class C, class F>
F member_of(F C::*);
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
}  // namespace detail

// field<&Record::member>("key", flags): one row of a record table. The
// member's type needs a Codec (built-in, or Described). A row of a record that
// holds the member through a base class names the record:
// field<&Base::member, Record>("key") (the row reaches the member through the
// record, whatever its layout).
template <auto M, class C = decltype(detail::class_of(M))>
FieldEntry field(std::string_view name, unsigned flags = kRequired) {
  static_assert(std::is_base_of_v<decltype(detail::class_of(M)), C>);
  using F = decltype(detail::member_of(M));
  FieldEntry e;
  e.name = name;
  e.flags = flags;
  e.optional = detail::IsOptional<F>::value;
  e.shape = &shape_of<F>;
  e.read_text = [](TextReader& r, void* rec) {
    return Codec<F>::read(r, static_cast<C*>(rec)->*M);
  };
  e.read_tree = [](TreeReader& r, const Value& v, void* rec) {
    return Codec<F>::read(r, v, static_cast<C*>(rec)->*M);
  };
  e.write = [](Writer& w, const void* rec) { Codec<F>::write(w, static_cast<const C*>(rec)->*M); };
  e.to_value = [](const void* rec) { return Codec<F>::to_value(static_cast<const C*>(rec)->*M); };
  if constexpr (detail::IsOptional<F>::value) {
    e.is_absent = [](const void* rec) { return !(static_cast<const C*>(rec)->*M).has_value(); };
    e.reset = [](void* rec) { (static_cast<C*>(rec)->*M).reset(); };
  }
  return e;
}

// ---------------------------------------------------------- enumerations
// Unit enumeration: names in code order (the enum's values are 0, 1, 2, …).
// Read as a string or as an object with one key and the value null
// ({"center": null}); written as the string.
class EnumLayout {
 public:
  EnumLayout(std::initializer_list<std::string_view> names) : names_(names) {}
  const std::vector<std::string_view>& names() const { return names_; }
  // Index of `name`, or names().size().
  std::size_t match(std::string_view name) const;

  bool read_text(TextReader& r, std::size_t& index) const;
  bool read_tree(TreeReader& r, const Value& v, std::size_t& index) const;

 private:
  bool match_or_fail_text(TextReader& r, const std::string& name, std::size_t& index) const;
  std::vector<std::string_view> names_;
};

template <class E>
class EnumTable : public EnumLayout {
 public:
  using EnumLayout::EnumLayout;
};

// ----------------------------------------------------- tagged enumerations
// An internally tagged enum held as std::variant<A, B, …>: the key `tag_key`
// (for example "type") names the variant and the variant's own fields stand
// beside it ({"type":"go_to","entry_index":1,"slide_index":0}). A variant whose
// type is not Described has no fields (its other keys are ignored). In the array
// form the tag comes first, then the fields by position.
struct VariantEntry {
  std::string_view tag;
  const RecordLayout* (*layout)() = nullptr;          // nullptr: no fields
  void* (*emplace)(void* variant) = nullptr;          // makes this alternative active, returns it
  const void* (*get)(const void* variant) = nullptr;  // the alternative when active
};

class TaggedLayout {
 public:
  TaggedLayout(std::string_view name, std::string_view tag_key,
               std::initializer_list<VariantEntry> variants);

  std::string_view name() const { return name_; }
  std::string_view tag_key() const { return tag_key_; }
  // "internally tagged enum Name"
  const std::string& description() const { return description_; }
  const std::vector<VariantEntry>& variants() const { return variants_; }

  bool read_text(TextReader& r, void* variant) const;
  bool read_tree(TreeReader& r, const Value& v, void* variant) const;
  void write(Writer& w, const void* variant) const;
  Value to_value(const void* variant) const;

 private:
  bool read_content(TreeReader& r, const Value& v, bool document_order, void* variant) const;
  bool read_tag(TreeReader& r, const Value& v, std::size_t& index) const;

  std::string_view name_;
  std::string_view tag_key_;
  std::string description_;
  std::vector<VariantEntry> variants_;
  std::vector<std::string_view> tags_;
};

template <class V>
class TaggedTable : public TaggedLayout {
 public:
  using TaggedLayout::TaggedLayout;
};

// variant<Alternative, Variant>("tag"): one row of a tagged table.
template <class A, class V>
VariantEntry variant(std::string_view tag) {
  VariantEntry e;
  e.tag = tag;
  if constexpr (Described<A>) {
    e.layout = []() -> const RecordLayout* { return &Describe<A>::table(); };
  }
  e.emplace = [](void* v) -> void* { return &static_cast<V*>(v)->template emplace<A>(); };
  e.get = [](const void* v) -> const void* { return std::get_if<A>(static_cast<const V*>(v)); };
  return e;
}

// ------------------------------------------------------------ codecs
template <Described T>
requires std::is_base_of_v<RecordLayout, std::remove_cvref_t<decltype(Describe<T>::table())>>
struct Codec<T> {
  static bool read(TextReader& r, T& out) { return Describe<T>::table().read_text(r, &out); }
  static bool read(TreeReader& r, const Value& v, T& out) {
    return Describe<T>::table().read_tree(r, v, &out);
  }
  static void write(Writer& w, const T& value) { Describe<T>::table().write(w, &value); }
  static Value to_value(const T& value) { return Describe<T>::table().to_value(&value); }
};

template <Described E>
requires std::is_base_of_v<EnumLayout, std::remove_cvref_t<decltype(Describe<E>::table())>>
struct Codec<E> {
  static bool read(TextReader& r, E& out) {
    std::size_t index = 0;
    if (!Describe<E>::table().read_text(r, index)) return false;
    out = static_cast<E>(index);
    return true;
  }
  static bool read(TreeReader& r, const Value& v, E& out) {
    std::size_t index = 0;
    if (!Describe<E>::table().read_tree(r, v, index)) return false;
    out = static_cast<E>(index);
    return true;
  }
  // A value outside the table (never made by reading) is written as null.
  static void write(Writer& w, E value) {
    const auto& names = Describe<E>::table().names();
    const auto index = static_cast<std::size_t>(value);
    if (index < names.size())
      w.string(names[index]);
    else
      w.null();
  }
  static Value to_value(E value) {
    const auto& names = Describe<E>::table().names();
    const auto index = static_cast<std::size_t>(value);
    return index < names.size() ? Value(names[index]) : Value();
  }
};

template <Described V>
requires std::is_base_of_v<TaggedLayout, std::remove_cvref_t<decltype(Describe<V>::table())>>
struct Codec<V> {
  static bool read(TextReader& r, V& out) { return Describe<V>::table().read_text(r, &out); }
  static bool read(TreeReader& r, const Value& v, V& out) {
    return Describe<V>::table().read_tree(r, v, &out);
  }
  static void write(Writer& w, const V& value) { Describe<V>::table().write(w, &value); }
  static Value to_value(const V& value) { return Describe<V>::table().to_value(&value); }
};

// ------------------------------------------------------------ shapes
namespace detail {
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsTextMap : std::false_type {};
template <class T>
struct IsTextMap<std::map<std::string, T>> : std::true_type {};
}  // namespace detail

template <class T>
const TypeShape& shape_of() {
  static const TypeShape shape = [] {
    using K = TypeShape::Kind;
    TypeShape s;
    if constexpr (std::is_same_v<T, bool>) {
      s.kind = K::boolean;
    } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
      s.kind = K::unsigned_integer;
      s.name = detail::integer_name<T>();
      s.max = Codec<T>::kMax;
    } else if constexpr (std::is_integral_v<T>) {
      s.kind = K::signed_integer;
      s.name = detail::integer_name<T>();
      s.min = Codec<T>::kMin;
      s.max = static_cast<std::uint64_t>(Codec<T>::kMax);
    } else if constexpr (std::is_same_v<T, float>) {
      s.kind = K::f32;
    } else if constexpr (std::is_same_v<T, double>) {
      s.kind = K::f64;
    } else if constexpr (std::is_same_v<T, std::string>) {
      s.kind = K::string;
    } else if constexpr (std::is_same_v<T, Value>) {
      s.kind = K::any;
    } else if constexpr (detail::IsOptional<T>::value) {
      s.kind = K::optional;
      s.item = &shape_of<typename T::value_type>;
    } else if constexpr (detail::IsVector<T>::value) {
      s.kind = K::list;
      s.item = &shape_of<typename T::value_type>;
    } else if constexpr (detail::IsTextMap<T>::value) {
      s.kind = K::map;
      s.item = &shape_of<typename T::mapped_type>;
    } else if constexpr (Described<T>) {
      using Table = std::remove_cvref_t<decltype(Describe<T>::table())>;
      if constexpr (std::is_base_of_v<RecordLayout, Table>) {
        s.kind = K::record;
        s.record = []() -> const RecordLayout& { return Describe<T>::table(); };
      } else if constexpr (std::is_base_of_v<EnumLayout, Table>) {
        s.kind = K::enumeration;
        s.enumeration = []() -> const EnumLayout& { return Describe<T>::table(); };
      } else {
        s.kind = K::tagged;
        s.tagged = []() -> const TaggedLayout& { return Describe<T>::table(); };
      }
    }
    return s;
  }();
  return shape;
}

}  // namespace velto::json
