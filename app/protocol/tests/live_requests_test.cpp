/*
 * Checks how live commands are read from JSON and turned into core commands. Two tables, one for
 * commands written as objects and one mostly for arrays, wrap each row as the `request` argument,
 * parse it and compare either the payload or the exact framed error. The last test skips parsing
 * and converts each payload variant directly, so a reading fault and a mapping fault show up in
 * different tests.
 */
#include "velto/app/protocol/live_requests.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "test_support.hpp"

namespace velto::app::protocol {
namespace {

using testing::args;

// One table row, used by both parsing tests. An empty `expected` is what sends the row down the
// success branch.
struct LiveCase {
  std::string request;   // the value of `request`
  std::string expected;  // framed failure text, or "" for success
  // Must be set on each success row, because the loops dereference it without checking. Failure
  // rows leave it empty.
  std::optional<LiveCommandPayload> payload = std::nullopt;
};

constexpr std::string_view kFrame = "invalid args `request` for command `live_command`: ";
// Holds only the list of names, so that a row can put its own unknown name in front.
constexpr std::string_view kVariants =
    "expected one of `next`, `prev`, `go_to`, `set_next`, `blackout`, `clear_layer`";

// Builds a `std::string` because two string views cannot be joined with `+`.
std::string framed(std::string_view message) { return std::string(kFrame) + std::string(message); }

// In object form the variant is chosen by the `type` key, and its fields sit beside that key.
TEST(LiveCommandRequest, ObjectFormReadsOrFailsWithExactText) {
  // Field order in the text does not matter: entry 3 and slide 1 give `LiveGoTo{3, 1}` even with
  // the slide first. Unneeded keys are ignored, but variant names are case-sensitive and cannot be
  // given as numbers. A wrong type beats a missing field, as in `set_next` with a bad
  // `slide_index` and no `entry_index`. The index 18446744073709551615 is the largest u64 and must
  // not pass through a double. A layer is a name, or a map with exactly one key whose value is
  // null or an empty map.
  const LiveCase cases[] = {
      {R"({"command":{"type":"next"}})", "", LiveNext{}},
      {R"({"command":{"type":"prev"}})", "", LivePrev{}},
      {R"({})", framed("missing field `command`")},
      {R"({"Command":{"type":"next"}})", framed("missing field `command`")},
      {R"({"command":{"type":"next","layer":[1,2]}})", "", LiveNext{}},
      {R"({"command":{"type":"next","entry_index":3}})", "", LiveNext{}},
      {R"({"command":{"type":"Next"}})",
       framed("unknown variant `Next`, " + std::string(kVariants))},
      {R"({"command":{"type":"NEXT"}})",
       framed("unknown variant `NEXT`, " + std::string(kVariants))},
      {R"({"command":{}})", framed("missing field `type`")},
      {R"({"command":{"type":3}})",
       framed("invalid type: integer `3`, expected variant identifier")},
      {R"({"command":{"type":0}})",
       framed("invalid type: integer `0`, expected variant identifier")},
      {R"({"command":5})",
       framed("invalid type: integer `5`, expected internally tagged enum LiveCommandPayload")},
      {R"({"command":"next"})",
       framed("invalid type: string \"next\", expected internally tagged enum LiveCommandPayload")},
      {R"({"command":{"type":"go_to"}})", framed("missing field `entry_index`")},
      {R"({"command":{"type":"go_to","entry_index":2}})", framed("missing field `slide_index`")},
      {R"({"command":{"type":"go_to","slide_index":1,"entry_index":3}})", "", LiveGoTo{3, 1}},
      {R"({"command":{"type":"go_to","entry_index":2,"slide_index":0}})", "", LiveGoTo{2, 0}},
      {R"({"command":{"type":"go_to","entry_index":-1,"slide_index":0}})",
       framed("invalid value: integer `-1`, expected u64")},
      {R"({"command":{"type":"go_to","entry_index":1.0,"slide_index":0}})",
       framed("invalid type: floating point `1.0`, expected u64")},
      {R"({"command":{"type":"go_to","entry_index":18446744073709551615,"slide_index":0}})", "",
       LiveGoTo{18446744073709551615ull, 0}},
      {R"({"command":{"type":"set_next","entry_index":1,"slide_index":true}})",
       framed("invalid type: boolean `true`, expected u64")},
      {R"({"command":{"type":"set_next","slide_index":true}})",
       framed("invalid type: boolean `true`, expected u64")},
      {R"({"command":{"type":"blackout","on":1}})",
       framed("invalid type: integer `1`, expected a boolean")},
      {R"({"command":{"type":"blackout","on":null}})",
       framed("invalid type: null, expected a boolean")},
      {R"({"command":{"type":"blackout"}})", framed("missing field `on`")},
      {R"({"command":{"type":"blackout","on":false}})", "", LiveBlackout{false}},
      {R"({"command":{"type":"clear_layer","layer":"all"}})", "", LiveClearLayer{LiveLayer::all}},
      {R"({"command":{"type":"clear_layer","layer":{"media":null}}})", "",
       LiveClearLayer{LiveLayer::media}},
      {R"({"command":{"type":"clear_layer","layer":{"media":{}}}})", "",
       LiveClearLayer{LiveLayer::media}},
      {R"({"command":{"type":"clear_layer","layer":{"media":1}}})",
       framed("invalid type: integer `1`, expected unit")},
      {R"({"command":{"type":"clear_layer","layer":{}}})",
       framed("invalid value: map, expected map with a single key")},
      {R"({"command":{"type":"clear_layer","layer":{"slide":null,"media":null}}})",
       framed("invalid value: map, expected map with a single key")},
      {R"({"command":{"type":"clear_layer","layer":"Slide"}})",
       framed("unknown variant `Slide`, expected one of `slide`, `media`, `all`")},
      {R"({"command":{"type":"clear_layer","layer":"text"}})",
       framed("unknown variant `text`, expected one of `slide`, `media`, `all`")},
      {R"({"command":{"type":"clear_layer","layer":2}})",
       framed("invalid type: integer `2`, expected string or map")},
      {R"({"command":{"type":"clear_layer"}})", framed("missing field `layer`")},
  };
  for (const auto& c : cases) {
    // Goes through the full request parser and not just the command reader, because the expected
    // texts include the frame.
    auto r = parse_request<LiveCommandRequest>(
        "live_command", "request", args(std::string(R"({"request":)") + c.request + "}"));
    if (c.expected.empty()) {
      // The assertion leaves the test on failure, so the dereferences below run only on a parsed
      // request. `error()` is read only when the message is built, that is, when there is an
      // error.
      ASSERT_TRUE(r.has_value()) << c.request << " -> " << r.error();
      EXPECT_EQ(r->command, *c.payload) << c.request;
    } else {
      // Must stop here if parsing succeeded, since there would be no error to compare.
      ASSERT_FALSE(r.has_value()) << c.request;
      EXPECT_EQ(r.error(), c.expected) << c.request;
    }
  }
}

// In array form the first element is the variant name and the rest are its fields in order.
TEST(LiveCommandRequest, ArrayFormReadsOrFailsWithExactText) {
  // Lengths in the errors leave out the name: `["go_to",4]` has length 1 and `["go_to",1,2,3]` has
  // length 3. Too few values name the variant, while too many give only the expected count. A
  // surplus value is an error even for `next`, although the object form ignores extra keys. The
  // request can be an array as well; there a bad command is reported before the surplus element
  // behind it, as the `bad` row shows.
  const LiveCase cases[] = {
      {R"({"command":["go_to",4,0]})", "", LiveGoTo{4, 0}},
      {R"({"command":["set_next",1,0]})", "", LiveSetNext{1, 0}},
      {R"({"command":["blackout",true]})", "", LiveBlackout{true}},
      {R"({"command":["clear_layer","media"]})", "", LiveClearLayer{LiveLayer::media}},
      {R"({"command":["next"]})", "", LiveNext{}},
      {R"({"command":["go_to",4]})",
       framed(
           "invalid length 1, expected struct variant LiveCommandPayload::GoTo with 2 elements")},
      {R"({"command":["go_to"]})",
       framed(
           "invalid length 0, expected struct variant LiveCommandPayload::GoTo with 2 elements")},
      {R"({"command":["set_next",1]})", framed("invalid length 1, expected struct variant "
                                               "LiveCommandPayload::SetNext with 2 elements")},
      {R"({"command":["blackout"]})", framed("invalid length 0, expected struct variant "
                                             "LiveCommandPayload::Blackout with 1 element")},
      {R"({"command":["clear_layer"]})", framed("invalid length 0, expected struct variant "
                                                "LiveCommandPayload::ClearLayer with 1 element")},
      {R"({"command":["blackout",true,1]})",
       framed("invalid length 2, expected 1 element in sequence")},
      {R"({"command":["blackout",true,false]})",
       framed("invalid length 2, expected 1 element in sequence")},
      {R"({"command":["go_to",1,2,3]})",
       framed("invalid length 3, expected 2 elements in sequence")},
      {R"({"command":["prev",0]})", framed("invalid length 1, expected 0 elements in sequence")},
      {R"({"command":["next",5]})", framed("invalid length 1, expected 0 elements in sequence")},
      {R"({"command":[]})", framed("missing field `type`")},
      {R"({"command":[7]})", framed("invalid type: integer `7`, expected variant identifier")},
      {R"({"command":["go_to",-1,0]})", framed("invalid value: integer `-1`, expected u64")},
      // The request itself as an array of its one field.
      {R"([{"type":"next"}])", "", LiveNext{}},
      {R"([])", framed("invalid length 0, expected struct LiveCommandRequest with 1 element")},
      {R"([{"type":"next"},1])", framed("invalid length 2, expected fewer elements in array")},
      {R"([{"type":"bad"},1])", framed("unknown variant `bad`, " + std::string(kVariants))},
      {R"(null)", framed("invalid type: null, expected struct LiveCommandRequest")},
      {R"("next")", framed("invalid type: string \"next\", expected struct LiveCommandRequest")},
  };
  // The row is printed with each failure, since rows have no names of their own to tell them
  // apart.
  for (const auto& c : cases) {
    auto r = parse_request<LiveCommandRequest>(
        "live_command", "request", args(std::string(R"({"request":)") + c.request + "}"));
    if (c.expected.empty()) {
      // Leaving at the first unexpected failure also skips the later rows, so fix that row before
      // judging the rest.
      ASSERT_TRUE(r.has_value()) << c.request << " -> " << r.error();
      EXPECT_EQ(r->command, *c.payload) << c.request;
    } else {
      ASSERT_FALSE(r.has_value()) << c.request;
      EXPECT_EQ(r.error(), c.expected) << c.request;
    }
  }
}

// Both sides are wrapped as `LiveCommand`, so the comparison covers the chosen variant as well as
// its values.
TEST(LiveCommandPayload, MapsEveryVariantToTheCoreCommand) {
  using core::LiveCommand;
  EXPECT_EQ(to_live_command(LiveNext{}), LiveCommand(LiveCommand::Next{}));
  EXPECT_EQ(to_live_command(LivePrev{}), LiveCommand(LiveCommand::Prev{}));
  // The entry and slide numbers differ, so swapping them in the mapping would fail here.
  EXPECT_EQ(to_live_command(LiveGoTo{4, 2}), LiveCommand(LiveCommand::GoTo{4, 2}));
  EXPECT_EQ(to_live_command(LiveSetNext{1, 0}), LiveCommand(LiveCommand::SetNext{1, 0}));
  EXPECT_EQ(to_live_command(LiveBlackout{true}), LiveCommand(LiveCommand::Blackout{true}));
  // The payload and core layers are separate enums, so each of the three values is checked by
  // itself.
  EXPECT_EQ(to_live_command(LiveClearLayer{LiveLayer::slide}),
            LiveCommand(LiveCommand::ClearLayer{core::LiveLayer::slide}));
  EXPECT_EQ(to_live_command(LiveClearLayer{LiveLayer::media}),
            LiveCommand(LiveCommand::ClearLayer{core::LiveLayer::media}));
  EXPECT_EQ(to_live_command(LiveClearLayer{LiveLayer::all}),
            LiveCommand(LiveCommand::ClearLayer{core::LiveLayer::all}));
}

}  // namespace
}  // namespace velto::app::protocol
