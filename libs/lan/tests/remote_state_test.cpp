/*
 * Compares outgoing messages with complete expected strings and parses incoming text into an
 * optional command. Because whole strings are compared, key order, explicit nulls and the lack of
 * spaces are part of the format: state messages sort their keys, while the echo message keeps the
 * order v, type, payload. The cases share no state and can run in any order.
 */
#include "velto/lan/remote_state.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velto::lan {
namespace {

TEST(StateMessage, EmptyStateWritesEveryKeySortedWithNulls) {
  // An unset field is written as null rather than left out, and the flags as false, so the set of
  // keys is the same in each state message. The adjacent raw literals join into one string without
  // a line break.
  EXPECT_EQ(state_message(LanRemoteState{}),
            R"({"payload":{"audienceJson":null,"bgKind":null,"bgRef":null,"blackout":false,)"
            R"("liveText":null,"nextGroup":null,"nextText":null,"slideCleared":false},)"
            R"("type":"state","v":1})");
}

TEST(StateMessage, NestedAudienceObjectsAreWrittenWithSortedKeys) {
  LanRemoteState s;
  s.liveText = "Amazing grace\nhow sweet";
  s.blackout = true;
  s.bgKind = "media";
  s.bgRef = "media:42";
  // The input has its keys out of order on two levels. The expected text has them sorted at each
  // depth, and the audience value stands there as a nested object, not as a quoted string.
  auto audience = json::parse_value(
      R"({"text":"x","background":{"mediaUrl":"/lan-media/42","background":{"ref":"r","kind":"media"}},"seq":7})");
  ASSERT_TRUE(audience.has_value());
  s.audienceJson = *audience;
  EXPECT_EQ(
      state_message(s),
      R"({"payload":{"audienceJson":{"background":{"background":{"kind":"media","ref":"r"},)"
      R"("mediaUrl":"/lan-media/42"},"seq":7,"text":"x"},"bgKind":"media","bgRef":"media:42",)"
      R"("blackout":true,"liveText":"Amazing grace\nhow sweet","nextGroup":null,)"
      R"("nextText":null,"slideCleared":false},"type":"state","v":1})");
}

TEST(FixedMessages, TooLargeIsTheFixed77ByteText) {
  EXPECT_EQ(kTooLargeMessage.size(), 77u);
  EXPECT_EQ(kTooLargeText, 8193u);
}

TEST(FixedMessages, EchoEscapesQuotesBackslashesAndControlCharactersOnly) {
  struct Case {
    std::string in;
    std::string escaped;
  };
  const std::vector<Case> cases = {
      {"", R"("")"},
      {R"({"type":"NEXT"})", R"("{\"type\":\"NEXT\"}")"},
      {"a\\b/c", R"("a\\b/c")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\x01\x1f", 2), R"("\u0001\u001f")"},
      {"h\xc3\xa9llo \xe2\x80\x8b", "\"h\xc3\xa9llo \xe2\x80\x8b\""},
  };
  const std::string prefix = R"({"v":1,"type":"echo","payload":{"text":)";
  EXPECT_EQ(prefix.size(), 39u);
  for (const Case& c : cases) {
    // The two closing braces end the payload and the message. For `{"type":"NEXT"}`, 15 characters
    // become 19 because of four quotes, and the whole message has 39 + 2 + 19 + 2 = 62 bytes.
    EXPECT_EQ(echo_message(c.in), prefix + c.escaped + "}}") << c.in;
  }
}

TEST(WsInbound, OnlyTheThreeCommandTypesAreCommands) {
  struct Case {
    std::string text;
    std::optional<LanCommand> command;
  };
  // The version is not checked, so 99 or none at all is accepted, and unknown keys are ignored.
  // The text must be one complete JSON object with exactly one `type`, matched with case: anything
  // after the object or a repeated `type` makes it no command, even if the first value was valid.
  const std::vector<Case> cases = {
      {R"({"v":1,"type":"next"})", LanCommand::Next},
      {R"({"type":"prev","v":99})", LanCommand::Prev},
      {R"({"type":"blackout"})", LanCommand::Blackout},
      {" \n\t{\"type\":\"next\"}  \r\n", LanCommand::Next},
      {R"({"type":"next","extra":{"deep":[1,2,{"x":null}]}})", LanCommand::Next},
      {R"({"type":"NEXT"})", std::nullopt},
      {R"({"v":1})", std::nullopt},
      {R"("next")", std::nullopt},
      {R"({"type":"next"}x)", std::nullopt},
      {R"({"type":"next"}{})", std::nullopt},
      {R"({"type":5})", std::nullopt},
      {R"({"type":null})", std::nullopt},
      {R"({"type":"next","type":"prev"})", std::nullopt},
      {"", std::nullopt},
      {"not json", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_ws_inbound(c.text), c.command) << c.text;
}

}  // namespace
}  // namespace velto::lan
