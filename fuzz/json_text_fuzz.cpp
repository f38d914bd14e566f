// Fuzzes the JSON text reader: the value parser, the two stored look records
// and a record with every field kind (optional, default, list, map, nested
// record, enumeration, tagged enum, raw value). Whatever reads must write and
// read back equal, in the compact and the indented layout and through the
// tree; a text error always carries a position inside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "velto/db/look_json.hpp"
#include "velto/json/json.hpp"

namespace fuzzrec {

struct Step {
  // An unsigned 64-bit and a signed 32-bit field give the integer reader two ranges and both kinds
  // of sign to get right.
  std::uint64_t entry_index = 0;
  std::int32_t delta = 0;
  bool operator==(const Step&) const = default;
};
// With no fields, two Stops are equal by definition, so comparing Actions that hold one comes down
// to which alternative each holds.
struct Stop {
  bool operator==(const Stop&) const = default;
};
using Action = std::variant<Stop, Step>;

// The defaulted comparison goes member by member, so a field lost or altered on the way out or
// back makes round_trip abort.
struct Everything {
  std::string name;
  std::optional<std::string> note;
  std::vector<velto::core::SongBackground> backgrounds;
  std::map<std::string, double> weights;
  std::optional<velto::core::SlideTextStyle> style;
  velto::core::TextAlign align = velto::core::TextAlign::left;
  Action action;
  velto::json::Value extra;
  std::optional<std::int64_t> tail;
  bool operator==(const Everything&) const = default;
};

}  // namespace fuzzrec

template <>
struct velto::json::Describe<fuzzrec::Step> {
  static const RecordTable<fuzzrec::Step>& table() {
    // Built on the first call and shared by later ones; the returned reference stays valid because
    // the table is static.
    static const RecordTable<fuzzrec::Step> t{
        "Action::Step",
        {field<&fuzzrec::Step::entry_index>("entry_index"), field<&fuzzrec::Step::delta>("delta")},
        kStructVariant};
    return t;
  }
};
template <>
struct velto::json::Describe<fuzzrec::Action> {
  static const TaggedTable<fuzzrec::Action>& table() {
    static const TaggedTable<fuzzrec::Action> t{"Action",
                                                "type",
                                                {variant<fuzzrec::Stop, fuzzrec::Action>("stop"),
                                                 variant<fuzzrec::Step, fuzzrec::Action>("step")}};
    return t;
  }
};
template <>
struct velto::json::Describe<fuzzrec::Everything> {
  static const RecordTable<fuzzrec::Everything>& table() {
    using R = fuzzrec::Everything;
    // The three optionals are described differently: note has no flag, tail has kDefault and style
    // has kDefault with kSkipIfAbsent, so each treatment is exercised.
    static const RecordTable<R> t{
        "Everything",
        {field<&R::name>("name"), field<&R::note>("note"),
         field<&R::backgrounds>("backgrounds", kDefault), field<&R::weights>("weights"),
         field<&R::style>("style", kDefault | kSkipIfAbsent), field<&R::align>("align"),
         field<&R::action>("action"), field<&R::extra>("extra", kDefault),
         field<&R::tail>("tail", kDefault)}};
    return t;
  }
};

namespace {

using velto::json::JsonError;

// Aborts instead of using assert, so a broken promise also stops the fuzzer in builds that define
// NDEBUG.
void check(bool ok) {
  if (!ok) std::abort();
}

void check_position(const JsonError& e, std::string_view text) {
  check(e.has_position());
  std::size_t lines = 1;
  for (char c : text) lines += c == '\n';
  check(e.line <= lines);
  check(e.column <= text.size());
}

// Text that T rejects is a normal outcome and ends here once its error position is checked. For
// accepted text, the value first read is the reference that each later reading is compared with.
template <class T>
void round_trip(std::string_view text) {
  auto r = velto::json::from_text<T>(text);
  if (!r) {
    check_position(r.error(), text);
    return;
  }
  const T& value = *r;
  auto compact = velto::json::from_text<T>(velto::json::to_compact(value));
  check(compact.has_value() && *compact == value);
  auto indented = velto::json::from_text<T>(velto::json::to_indented(value, 1));
  check(indented.has_value() && *indented == value);
  auto tree = velto::json::from_value<T>(velto::json::to_value(value));
  check(tree.has_value() && *tree == value);
  // The sorted form only has to parse; its content is not compared with the value.
  auto sorted = velto::json::parse_value(velto::json::to_sorted(value));
  check(sorted.has_value());
  // Whatever text mode reads, tree mode reads the same (when the tree parses).
  auto parsed = velto::json::parse_value(text);
  // The test runs one way: a text that T accepts but parse_value rejects is passed over, while one
  // that both accept must give equal values.
  if (parsed) {
    auto from_tree = velto::json::from_value<T>(*parsed);
    check(from_tree.has_value() && *from_tree == value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Both views share the fuzzer's buffer without copying, and the size bounds them because the
  // input has no terminating zero. Empty input is not filtered out.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::span<const std::uint8_t> bytes(data, size);

  auto value = velto::json::parse_value(bytes);
  if (value) {
    auto compact = velto::json::parse_value(velto::json::write_compact(*value));
    check(compact.has_value() && *compact == *value);
    auto indented = velto::json::parse_value(velto::json::write_indented(*value, 2));
    check(indented.has_value() && *indented == *value);
  } else {
    check_position(value.error(), text);
  }

  // A failed read is ignored here; error positions for the same two types are checked by the
  // round_trip calls below.
  auto background = velto::db::deserialize_song_background(bytes);
  if (background) {
    auto back =
        velto::db::deserialize_song_background(velto::db::serialize_song_background(*background));
    check(back.has_value() && *back == *background);
  }
  auto style = velto::db::deserialize_text_style(bytes);
  if (style) {
    auto back = velto::db::deserialize_text_style(velto::db::serialize_text_style(*style));
    check(back.has_value() && *back == *style);
  }
  round_trip<velto::core::SongBackground>(text);
  round_trip<velto::core::SlideTextStyle>(text);
  round_trip<fuzzrec::Everything>(text);
  // A list at the top level lets one input hold several actions, mixing both alternatives.
  round_trip<std::vector<fuzzrec::Action>>(text);
  return 0;
}
