// The JSON codec of the system: the one reader and writer every module uses.
//
// Two read modes:
//  - Text mode (stored columns, package entries, stored sessions, HTTP bodies):
//    json::from_text<T>(text) / json::from_bytes<T>(bytes) read a record
//    straight from the text in document order, without a tree. A repeated
//    record key is refused ("duplicate field `k`"), extra keys are skipped at
//    any depth, read values nest at most 127 levels, and errors carry
//    " at line L column C" (JsonError::to_string). Decoded strings must be valid
//    UTF-8 ("invalid unicode code point").
//  - Tree mode (command arguments, settings values): json::parse_value(text)
//    gives a Value (object keys sorted by bytes, a repeated key keeps the last
//    value); json::from_value<T>(value) reads a record from it, visiting keys in
//    sorted order. Its errors carry no position.
// Writers: json::to_compact (stored columns, results, events),
// json::to_indented (package files, 2 spaces per level), json::to_sorted (the
// record turned into a Value, keys sorted, then written compact; floats are
// widened to double there, so 1.1f comes out as 1.100000023841858).
//
// Describing a record: one table per type, in a header (declaration) and a
// .cpp (the table), by specialising json::Describe<T>:
//
//   // my_request.hpp
//   struct CreateSongRequest {
//     std::string title;
//     std::optional<std::string> artist;        // null allowed, written as null
//     std::string lyrics;
//     std::optional<std::uint64_t> linesPerSlide;
//   };
//   template <> struct velto::json::Describe<CreateSongRequest> {
//     static const RecordTable<CreateSongRequest>& table();
//   };
//
//   // my_request.cpp
//   const json::RecordTable<CreateSongRequest>& json::Describe<CreateSongRequest>::table() {
//     using R = CreateSongRequest;
//     static const RecordTable<R> t{"CreateSongRequest", {       // "struct CreateSongRequest"
//         field<&R::title>("title"),                              // required
//         field<&R::artist>("artist"),                            // std::optional: absent/null ok
//         field<&R::lyrics>("lyrics"),
//         field<&R::linesPerSlide>("linesPerSlide", kDefault),    // may be left off in array form
//     }, kDenyUnknownFields};                                    // refuse unknown keys
//     return t;
//   }
//
// Field kinds: required (default); std::optional<T> members are optional (absent
// or null reads as nullopt, written as null; must hold its place in the array
// form); kDefault: absent keeps the default-constructed record's value and the
// field may be left off at the end of the array form; kSkipIfAbsent: an empty
// optional is not written at all. Field types: bool, u8/u16/u32/u64, i32/i64,
// float (f32), double, std::string, Value, std::optional, std::vector,
// std::map<std::string, T>, and any Described type (records nest freely).
//
// Enumerations (values 0, 1, 2, … in the order of the names); read as "name" or
// {"name": null}, written as "name":
//   template <> struct velto::json::Describe<TextAlign> {
//     static const EnumTable<TextAlign>& table() {
//       static const EnumTable<TextAlign> t{"left", "center", "right"};
//       return t;
//     }
//   };
//
// Internally tagged enums, held as std::variant (each alternative a Described
// record named "Payload::GoTo" with kStructVariant, or an empty struct):
//   using LiveCommandPayload = std::variant<Next, GoTo>;
//   static const TaggedTable<LiveCommandPayload> t{"LiveCommandPayload", "type", {
//       variant<Next, LiveCommandPayload>("next"),
//       variant<GoTo, LiveCommandPayload>("go_to")}};
//
// Using it:
//   JsonResult<CreateSongRequest> r = json::from_text<CreateSongRequest>(text);
//   if (!r) log(r.error().to_string());   // "missing field `title` at line 1 column 2"
//   std::string out = json::to_compact(*r);
//
// Floats beyond the single-precision range are refused when read into an f32
// ("invalid value: floating point `…`, expected f32"), so every value read is
// finite; a non-finite float in memory is written as null.
//
// Thread-safety: all functions are pure; tables are immutable after first use.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "velto/json/codec.hpp"
#include "velto/json/error.hpp"
#include "velto/json/reader.hpp"
#include "velto/json/record.hpp"
#include "velto/json/value.hpp"
#include "velto/json/writer.hpp"

namespace velto::json {

// Text mode: exactly one JSON value with only white space around it.
template <class T>
JsonResult<T> from_text(std::string_view text) {
  TextReader r(text);
  T out{};
  if (!Codec<T>::read(r, out) || !r.finish()) {
    r.fix_position();
    return unexpected(r.error());
  }
  return out;
}

template <class T>
JsonResult<T> from_bytes(std::span<const std::uint8_t> bytes) {
  return from_text<T>(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Tree mode.
template <class T>
JsonResult<T> from_value(const Value& value) {
  TreeReader r;
  T out{};
  if (!Codec<T>::read(r, value, out)) return unexpected(r.take_error());
  return out;
}

template <class T>
void write(Writer& w, const T& value) {
  Codec<T>::write(w, value);
}

template <class T>
std::string to_compact(const T& value) {
  std::string out;
  Writer w(out, Layout::compact);
  Codec<T>::write(w, value);
  return out;
}

// `level`: indentation level of the line that holds the opening bracket.
template <class T>
std::string to_indented(const T& value, int level = 0) {
  std::string out;
  Writer w(out, Layout::indented, level);
  Codec<T>::write(w, value);
  return out;
}

template <class T>
Value to_value(const T& value) {
  return Codec<T>::to_value(value);
}

template <class T>
std::string to_sorted(const T& value) {
  return write_compact(Codec<T>::to_value(value));
}

}  // namespace velto::json
