// Small records described by tables, shaped like the system's request and
// payload records, shared by the codec tests.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "velto/json/json.hpp"

namespace velto::json::testing {

// The table for this enum lists names with no enumerators beside them, so they pair by position:
// slide is 0 and takes the first name, all is 2 and takes the third. Reordering or inserting an
// enumerator needs the same change in its table; Fit follows the same rule.
enum class Layer : std::uint8_t { slide, media, all };
enum class Fit : std::uint8_t { cover, contain };

struct GetSong {
  std::string id;
  friend bool operator==(const GetSong&, const GetSong&) = default;
};

// Holds two optionals whose rows differ: artist has no flag, while linesPerSlide carries kDefault.
// Keep that difference, or the record covers only one kind of optional field.
struct CreateSong {
  std::string title;
  std::optional<std::string> artist;
  std::string lyrics;
  std::optional<std::uint64_t> linesPerSlide;
  friend bool operator==(const CreateSong&, const CreateSong&) = default;
};

struct CustomSave {
  std::optional<std::string> id;
  std::string title;
  std::vector<std::string> slides;
  friend bool operator==(const CustomSave&, const CustomSave&) = default;
};

// One member for each number width. The initializers give a default-made record defined values to
// compare. Equality follows floating-point rules: a record holding NaN is unequal even to its own
// copy, and 0.0 equals -0.0.
struct Numbers {
  std::uint8_t u8 = 0;
  std::uint16_t u16 = 0;
  std::uint32_t u32 = 0;
  std::uint64_t u64 = 0;
  std::int32_t i32 = 0;
  std::int64_t i64 = 0;
  float f32 = 0;
  double f64 = 0;
  friend bool operator==(const Numbers&, const Numbers&) = default;
};

struct Inner {
  std::string name;
  Fit fit = Fit::cover;
  friend bool operator==(const Inner&, const Inner&) = default;
};

// Inner's fields held through its base, with one of its own standing between them in key order
// (not a standard-layout record).
struct Labelled : Inner {
  std::optional<std::string> label;
  // The defaulted comparison covers the Inner base first and then label, so records that differ
  // only in name or fit are unequal.
  friend bool operator==(const Labelled&, const Labelled&) = default;
};

struct Outer {
  std::string id;
  std::optional<std::string> note;
  std::vector<Inner> items;
  std::map<std::string, std::uint64_t> counts;
  std::optional<std::string> active;  // left out when absent
  Value extra;
  friend bool operator==(const Outer&, const Outer&) = default;
};

// Has no fields and no record table of its own; the Command table gives it just a tag. Any two
// values compare equal. As the first alternative, it is what a default-made Command holds.
struct Next {
  friend bool operator==(const Next&, const Next&) = default;
};
struct GoTo {
  std::uint64_t entry_index = 0;
  std::uint64_t slide_index = 0;
  friend bool operator==(const GoTo&, const GoTo&) = default;
};
struct Blackout {
  bool on = false;
  friend bool operator==(const Blackout&, const Blackout&) = default;
};
struct ClearLayer {
  Layer layer = Layer::slide;
  friend bool operator==(const ClearLayer&, const ClearLayer&) = default;
};
using Command = std::variant<Next, GoTo, Blackout, ClearLayer>;

// Wraps the variant so that it is also exercised as a field of a record. Two requests are equal
// only when they hold the same alternative with equal contents.
struct CommandRequest {
  Command command;
  friend bool operator==(const CommandRequest&, const CommandRequest&) = default;
};

// A reply whose fields may all be absent, read from its object form only.
struct Reply {
  std::optional<std::string> token;
  std::optional<std::string> message;
  friend bool operator==(const Reply&, const Reply&) = default;
};

}  // namespace velto::json::testing

// Declares the Describe specialization for one record, with table() defined further down. The
// declarations stand before the table bodies because a specialization must be declared before any
// use that would instantiate the general template for that type. The argument is pasted after the
// testing namespace, so it must be a bare name from there, and the semicolon comes from the place
// of use.
#define VELTO_TEST_RECORD(T)                                    \
  template <>                                                   \
  struct velto::json::Describe<velto::json::testing::T> {       \
    static const RecordTable<velto::json::testing::T>& table(); \
  }
VELTO_TEST_RECORD(GetSong);
VELTO_TEST_RECORD(CreateSong);
VELTO_TEST_RECORD(CustomSave);
VELTO_TEST_RECORD(Numbers);
VELTO_TEST_RECORD(Inner);
VELTO_TEST_RECORD(Labelled);
VELTO_TEST_RECORD(Outer);
VELTO_TEST_RECORD(GoTo);
VELTO_TEST_RECORD(Blackout);
VELTO_TEST_RECORD(ClearLayer);
VELTO_TEST_RECORD(CommandRequest);
VELTO_TEST_RECORD(Reply);
#undef VELTO_TEST_RECORD

template <>
struct velto::json::Describe<velto::json::testing::Layer> {
  static const EnumTable<velto::json::testing::Layer>& table() {
    // The order must match the enumerators: index 1 is "media" and Layer::media is 1.
    static const EnumTable<velto::json::testing::Layer> t{"slide", "media", "all"};
    return t;
  }
};
template <>
struct velto::json::Describe<velto::json::testing::Fit> {
  static const EnumTable<velto::json::testing::Fit>& table() {
    static const EnumTable<velto::json::testing::Fit> t{"cover", "contain"};
    return t;
  }
};
template <>
struct velto::json::Describe<velto::json::testing::Command> {
  static const TaggedTable<velto::json::testing::Command>& table();
};

// Tables (inline so that every test file can include them).
namespace velto::json {
namespace t = testing;
inline const RecordTable<t::Reply>& Describe<t::Reply>::table() {
  // Built on the first call and returned by reference ever after, as in the other table functions.
  // Because the function is inline, the test files of one program share a single table, and the
  // language makes its first construction happen once even with several threads.
  static const RecordTable<t::Reply> table{
      "Reply",
      {field<&t::Reply::token>("token", kDefault), field<&t::Reply::message>("message", kDefault)},
      kObjectFormOnly};
  return table;
}
inline const RecordTable<t::GetSong>& Describe<t::GetSong>::table() {
  static const RecordTable<t::GetSong> table{
      "GetSongRequest", {field<&t::GetSong::id>("id")}, kDenyUnknownFields};
  return table;
}
inline const RecordTable<t::CreateSong>& Describe<t::CreateSong>::table() {
  using R = t::CreateSong;
  // Only linesPerSlide has the kDefault flag. The unknown-field flag applies to the record as a
  // whole, so it stands after the row list.
  static const RecordTable<R> table{
      "CreateSongRequest",
      {field<&R::title>("title"), field<&R::artist>("artist"), field<&R::lyrics>("lyrics"),
       field<&R::linesPerSlide>("linesPerSlide", kDefault)},
      kDenyUnknownFields};
  return table;
}
inline const RecordTable<t::CustomSave>& Describe<t::CustomSave>::table() {
  using R = t::CustomSave;
  static const RecordTable<R> table{
      "CustomSlideSaveRequest",
      {field<&R::id>("id", kDefault), field<&R::title>("title"), field<&R::slides>("slides")}};
  return table;
}
inline const RecordTable<t::Numbers>& Describe<t::Numbers>::table() {
  using R = t::Numbers;
  static const RecordTable<R> table{
      "Numbers",
      {field<&R::u8>("u8"), field<&R::u16>("u16"), field<&R::u32>("u32"), field<&R::u64>("u64"),
       field<&R::i32>("i32"), field<&R::i64>("i64"), field<&R::f32>("f32"), field<&R::f64>("f64")}};
  return table;
}
inline const RecordTable<t::Inner>& Describe<t::Inner>::table() {
  using R = t::Inner;
  static const RecordTable<R> table{"Inner", {field<&R::name>("name"), field<&R::fit>("fit")}};
  return table;
}
// Rows put together by code; the base's rows reach their members through the record.
inline const RecordTable<t::Labelled>& Describe<t::Labelled>::table() {
  using R = t::Labelled;
  // The rows come from a lambda called on the spot, since a vector that must be edited cannot be
  // written as a plain brace list. It runs once, while the static table is being built.
  static const RecordTable<R> table{"Labelled", [] {
                                      // A pointer to an inherited member has a type that names
                                      // Inner, not Labelled, so the record type is passed as a
                                      // second template argument.
                                      std::vector<FieldEntry> rows{
                                          field<&t::Inner::name, R>("name"),
                                          field<&t::Inner::fit, R>("fit")};
                                      // Position 1 lies between the two base rows: name, fit
                                      // becomes name, label, fit. Appending instead would put
                                      // label last and lose the interleaved order this record is
                                      // there to test.
                                      rows.insert(rows.begin() + 1, field<&R::label>("label"));
                                      return rows;
                                    }()};
  return table;
}
inline const RecordTable<t::Outer>& Describe<t::Outer>::table() {
  using R = t::Outer;
  // Mixes the row kinds in one record: id, note and items have no flag, counts and extra use
  // kDefault, and active uses kSkipIfAbsent. The note and active members have the same type, so
  // only the flag tells their handling apart.
  static const RecordTable<R> table{
      "Outer",
      {field<&R::id>("id"), field<&R::note>("note"), field<&R::items>("items"),
       field<&R::counts>("counts", kDefault), field<&R::active>("active", kSkipIfAbsent),
       field<&R::extra>("extra", kDefault)}};
  return table;
}
inline const RecordTable<t::GoTo>& Describe<t::GoTo>::table() {
  using R = t::GoTo;
  // GoTo, Blackout and ClearLayer are alternatives of Command that have fields, and their tables
  // carry kStructVariant; ordinary records such as CommandRequest do not.
  static const RecordTable<R> table{
      "LiveCommandPayload::GoTo",
      {field<&R::entry_index>("entry_index"), field<&R::slide_index>("slide_index")},
      kStructVariant};
  return table;
}
inline const RecordTable<t::Blackout>& Describe<t::Blackout>::table() {
  static const RecordTable<t::Blackout> table{
      "LiveCommandPayload::Blackout", {field<&t::Blackout::on>("on")}, kStructVariant};
  return table;
}
inline const RecordTable<t::ClearLayer>& Describe<t::ClearLayer>::table() {
  static const RecordTable<t::ClearLayer> table{
      "LiveCommandPayload::ClearLayer", {field<&t::ClearLayer::layer>("layer")}, kStructVariant};
  return table;
}
inline const TaggedTable<t::Command>& Describe<t::Command>::table() {
  // Names the tag key "type" and pairs each alternative with its tag, such as "go_to" for GoTo.
  // The rows follow the order of the alternatives in Command; a new alternative needs a row here
  // and, if it has fields, a record table too.
  static const TaggedTable<t::Command> table{
      "LiveCommandPayload",
      "type",
      {variant<t::Next, t::Command>("next"), variant<t::GoTo, t::Command>("go_to"),
       variant<t::Blackout, t::Command>("blackout"),
       variant<t::ClearLayer, t::Command>("clear_layer")}};
  return table;
}
inline const RecordTable<t::CommandRequest>& Describe<t::CommandRequest>::table() {
  static const RecordTable<t::CommandRequest> table{
      "LiveCommandRequest", {field<&t::CommandRequest::command>("command")}};
  return table;
}
}  // namespace velto::json
