/*
 * Covers the step that takes one named argument out of a command's payload and reads it as a typed
 * value. The required form fails when the key is absent; the optional form turns absence or null
 * into an empty result. Both return either a value or an error text framed with the key and the
 * command name, so a caller can pass that text on as it is.
 */
#include "velto/app/protocol/request_args.hpp"

#include <gtest/gtest.h>

#include "test_support.hpp"
#include "velto/app/protocol/live_requests.hpp"

namespace velto::app::protocol {
namespace {

using testing::args;

TEST(ParseRequest, MissingOrMisspeltKeyIsFramedWithTheCommandName) {
  // Keys match exactly, so "Request" and "request2" do not count. An array or null as the whole
  // payload has no keys and gives the same missing-key text, not a type error.
  const char* const bodies[] = {R"({})", R"({"Request":{"command":{"type":"next"}}})", R"([])",
                                R"(null)", R"({"request2":1})"};
  for (const char* body : bodies) {
    auto r = parse_request<LiveCommandRequest>("live_command", "request", args(body));
    ASSERT_FALSE(r.has_value()) << body;
    EXPECT_EQ(r.error(),
              "invalid args `request` for command `live_command`: command live_command missing "
              "required key request")
        << body;
  }
}

TEST(ParseRequest, BytesPayloadIsRefused) {
  // A raw byte payload cannot hold named arguments, so it is refused with its own text whatever
  // the bytes are. The command name in the text is simply the one passed in, here not the command
  // that normally goes with this record.
  auto r = parse_request<LiveCommandRequest>("library_get_song", "request",
                                             InvokeBody{RawBytesBody{{1, 2, 3}}});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(),
            "invalid args `request` for command `library_get_song`: command library_get_song "
            "expected a value for "
            "key request but the IPC call used a bytes payload");
}

TEST(ParseRequest, PlainValueArgumentsAreFramedWithTheirOwnKey) {
  // The target type need not be a record; a string or a number can be read straight from its key.
  auto label = parse_request<std::string>("windows_move_audience", "label",
                                          args(R"({"label":"audience-1"})"));
  ASSERT_TRUE(label.has_value());
  EXPECT_EQ(*label, "audience-1");

  auto bad = parse_request<std::string>("windows_move_audience", "label", args(R"({"label":5})"));
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error(),
            "invalid args `label` for command `windows_move_audience`: invalid type: integer `5`, "
            "expected a string");

  // The payload has a label but no monitorIndex. The key asked for appears twice in the text, once
  // in the frame and once in the reason.
  auto missing = parse_request<std::uint64_t>("windows_move_audience", "monitorIndex",
                                              args(R"({"label":"x"})"));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(),
            "invalid args `monitorIndex` for command `windows_move_audience`: command "
            "windows_move_audience missing required key monitorIndex");

  // A negative integer has the right kind but lies outside the unsigned range, hence "invalid
  // value" and not "invalid type".
  auto negative = parse_request<std::uint64_t>("windows_close_audience", "monitorIndex",
                                               args(R"({"monitorIndex":-2})"));
  ASSERT_FALSE(negative.has_value());
  EXPECT_EQ(negative.error(),
            "invalid args `monitorIndex` for command `windows_close_audience`: invalid value: "
            "integer `-2`, expected u64");

  // An integer is accepted where a double is wanted, so a page may send 2 for 2.0. The reverse
  // does not hold for integer fields.
  auto scale =
      parse_request<double>("system_stage_look_preview_ready", "scale", args(R"({"scale":2})"));
  ASSERT_TRUE(scale.has_value());
  EXPECT_EQ(*scale, 2.0);
}

// The result has two layers: the outer tells whether reading worked, the inner whether a record
// was given. Code that tests just the outer one would dereference an empty record for {} or null.
TEST(ParseOptionalRequest, AbsentOrNullGivesNoRecordAndOtherValuesAreRead) {
  for (const char* body : {R"({})", R"({"request":null})", R"([])"}) {
    auto r = parse_optional_request<LiveCommandRequest>("x", "request", args(body));
    ASSERT_TRUE(r.has_value()) << body;
    EXPECT_FALSE(r->has_value()) << body;
  }
  // The command inside is given in array form, which nested values accept as well.
  auto given = parse_optional_request<LiveCommandRequest>(
      "x", "request", args(R"({"request":{"command":["next"]}})"));
  ASSERT_TRUE(given.has_value());
  ASSERT_TRUE(given->has_value());

  // Optional covers absence and null only; a value of the wrong type is still an error.
  auto bad = parse_optional_request<LiveCommandRequest>("x", "request", args(R"({"request":5})"));
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error(),
            "invalid args `request` for command `x`: invalid type: integer `5`, expected struct "
            "LiveCommandRequest");

  // Even an empty byte payload is an error here and is not treated as an absent argument.
  auto bytes =
      parse_optional_request<LiveCommandRequest>("x", "request", InvokeBody{RawBytesBody{}});
  ASSERT_FALSE(bytes.has_value());
}

}  // namespace
}  // namespace velto::app::protocol
