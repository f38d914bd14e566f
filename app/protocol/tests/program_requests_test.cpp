/*
 * Checks how JSON bodies become typed request records, and the exact text produced when they do
 * not. Each record can be given as an object, matched by key, or as an array, matched by position.
 * The tree helpers read the bare record, while request_error wraps it in command arguments and so
 * also shows the framing with the command name. The readers check shape and type; ranges such as a
 * real chapter number or a known mode pass through unchecked.
 */
#include "velto/app/protocol/program_requests.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.hpp"

namespace velto::app::protocol {
namespace {

using testing::request_error;
using testing::tree_error;
using testing::tree_read;

// One body and the error text it must give; an empty expected text means the read succeeds.
struct Case {
  std::string json;
  std::string expected;
};

TEST(ProgramRequests, ReadOrFailWithExactText) {
  EXPECT_EQ(tree_error<ProgramCreateRequest>(R"({"title":"Sunday"})"), "");
  EXPECT_EQ(tree_error<ProgramCreateRequest>(R"({})"), "missing field `title`");
  // The object and array forms must give the same record. The extra songId shows that unknown keys
  // are skipped without an error.
  for (const char* body : {R"({"programId":"p","songId":"x"})", R"(["p"])"}) {
    EXPECT_EQ(tree_read<ProgramOpenRequest>(body).programId, "p");
    EXPECT_EQ(tree_read<ProgramDuplicateRequest>(body).programId, "p");
    EXPECT_EQ(tree_read<ProgramDeleteRequest>(body).programId, "p");
  }
  // A bare number is neither form, and the error quotes the record's own type name, so each of the
  // three types needs its own check.
  EXPECT_EQ(tree_error<ProgramOpenRequest>("1"),
            "invalid type: integer `1`, expected struct ProgramOpenRequest");
  EXPECT_EQ(tree_error<ProgramDuplicateRequest>("1"),
            "invalid type: integer `1`, expected struct ProgramDuplicateRequest");
  EXPECT_EQ(tree_error<ProgramDeleteRequest>("1"),
            "invalid type: integer `1`, expected struct ProgramDeleteRequest");

  // Length errors differ by direction: too few elements names the record and its size, too many
  // does not. Elements are read in turn, so ["p",1,"u"] fails on the 1 before the surplus "u" is
  // noticed. With two bad values in an object, the programId error wins although title is written
  // first. When both keys are absent, programId is the one reported.
  const Case rename[] = {
      {R"(["p"])", "invalid length 1, expected struct ProgramRenameRequest with 2 elements"},
      {R"(["p","t","u"])", "invalid length 3, expected fewer elements in array"},
      {R"(["p",1,"u"])", "invalid type: integer `1`, expected a string"},
      {R"({"title":1,"programId":2})", "invalid type: integer `2`, expected a string"},
      {R"({"title":"t"})", "missing field `programId`"},
      {R"({})", "missing field `programId`"},
      {R"({"programId":"p","title":"t","extra":{"a":[1]}})", ""},
  };
  for (const auto& c : rename)
    EXPECT_EQ(tree_error<ProgramRenameRequest>(c.json), c.expected) << c.json;

  EXPECT_EQ(tree_error<RemoveProgramEntryRequest>(R"({"entryId":"e"})"), "");
  // An empty list is a valid value and differs from a missing entryIds.
  EXPECT_EQ(tree_read<ReorderProgramRequest>(R"({"entryIds":[]})").entryIds,
            std::vector<std::string>{});
  // The outer array is the record and the inner one its single field. Order and the repeated "b"
  // are kept, so whoever uses the list has to deal with duplicates.
  EXPECT_EQ(tree_read<ReorderProgramRequest>(R"([["b","a","b"]])").entryIds,
            (std::vector<std::string>{"b", "a", "b"}));
  EXPECT_EQ(tree_error<ReorderProgramRequest>(R"({"entryIds":"a"})"),
            "invalid type: string \"a\", expected a sequence");
  // An element of the wrong type fails the whole record, and the text does not say at which
  // position it stood.
  EXPECT_EQ(tree_error<ReorderProgramRequest>(R"({"entryIds":["a",1]})"),
            "invalid type: integer `1`, expected a string");
}

TEST(MediaRequests, ReadOrFailWithExactText) {
  // An absent title and a null title both read as no title, while a title of three spaces is kept
  // untrimmed as a real value.
  EXPECT_FALSE(tree_read<MediaAddToProgramRequest>(R"({"mediaId":"m"})").title.has_value());
  EXPECT_FALSE(
      tree_read<MediaAddToProgramRequest>(R"({"mediaId":"m","title":null})").title.has_value());
  EXPECT_EQ(tree_read<MediaAddToProgramRequest>(R"({"mediaId":"m","title":"   "})").title, "   ");
  // Being optional excuses title in an object but not in an array, where its place must still be
  // filled.
  EXPECT_EQ(tree_error<MediaAddToProgramRequest>(R"(["m"])"),
            "invalid length 1, expected struct MediaAddToProgramRequest with 2 elements");
  EXPECT_EQ(tree_error<MediaAddToProgramRequest>(R"({"title":"t"})"), "missing field `mediaId`");
  EXPECT_EQ(tree_error<MediaYoutubeImportRequest>(R"({"url":"https://youtu.be/x"})"), "");
  // For a required string, null counts as a value of the wrong type, so the text differs from that
  // of a missing field.
  EXPECT_EQ(tree_error<MediaYoutubeImportRequest>(R"({"url":null})"),
            "invalid type: null, expected a string");
}

TEST(BibleRequests, ReadOrFailWithExactText) {
  // The chapter must be an integer that fits 32 signed bits. 2147483647 passes and 2147483648 is
  // an invalid value, with the same split just below the negative limit. Zero and -1 pass, since
  // no chapter range is checked here. Values of another kind, such as 3.0 or "3", are an invalid
  // type even when they stand for a whole number. Missing fields are reported in the order
  // translation, bookSlug, chapter.
  const Case chapter[] = {
      {R"({"translation":"KJV","bookSlug":"gn","chapter":2147483647})", ""},
      {R"({"translation":"KJV","bookSlug":"gn","chapter":0})", ""},
      {R"({"translation":"KJV","bookSlug":"gn","chapter":-1})", ""},
      {R"({"translation":"KJV","bookSlug":"gn","chapter":2147483648})",
       "invalid value: integer `2147483648`, expected i32"},
      {R"({"translation":"KJV","bookSlug":"gn","chapter":-2147483649})",
       "invalid value: integer `-2147483649`, expected i32"},
      {R"({"translation":"KJV","bookSlug":"gn","chapter":3.0})",
       "invalid type: floating point `3.0`, expected i32"},
      {R"({"translation":"KJV","bookSlug":"gn","chapter":"3"})",
       "invalid type: string \"3\", expected i32"},
      {R"(["KJV","gn",3000000000])", "invalid value: integer `3000000000`, expected i32"},
      {R"(["KJV","gn",3])", ""},
      {R"({"chapter":1})", "missing field `translation`"},
      {R"({"translation":"KJV","chapter":1})", "missing field `bookSlug`"},
      {R"({"translation":"KJV","bookSlug":"gn"})", "missing field `chapter`"},
  };
  for (const auto& c : chapter)
    EXPECT_EQ(tree_error<BibleChapterRequest>(c.json), c.expected) << c.json;

  // The reader supplies no default for limit and puts no cap on it: absent and null stay empty,
  // and 1000 arrives as 1000.
  EXPECT_FALSE(
      tree_read<BibleSearchRequest>(R"({"translation":"KJV","query":"love"})").limit.has_value());
  EXPECT_FALSE(
      tree_read<BibleSearchRequest>(R"({"translation":"KJV","query":"love","limit":null})").limit);
  EXPECT_EQ(
      tree_read<BibleSearchRequest>(R"({"translation":"KJV","query":"love","limit":1000})").limit,
      1000);
  EXPECT_EQ(tree_error<BibleSearchRequest>(R"({"query":"love"})"), "missing field `translation`");
  // Limit may be left out of an object, but the array form counts it as the third element.
  EXPECT_EQ(tree_error<BibleSearchRequest>(R"(["KJV","love"])"),
            "invalid length 2, expected struct BibleSearchRequest with 3 elements");
  EXPECT_EQ(tree_error<BibleParseRefRequest>(R"({"input":"Jn 3:16"})"), "");

  const std::string send =
      R"({"translation":"KJV","bookSlug":"jn","chapter":3,"verses":[17,16,16],"splitMode":"ONE_PER_SLIDE",)"
      R"("referencePosition":"top","fontSize":"XL"})";
  const auto r = tree_read<BibleSendRequest>(send);
  // Verses keep the caller's order and repeats; nothing is sorted or merged while reading.
  EXPECT_EQ(r.verses, (std::vector<std::int32_t>{17, 16, 16}));
  EXPECT_EQ(r.splitMode, "ONE_PER_SLIDE");
  EXPECT_EQ(r.fontSize, "XL");
  // Empty texts and an empty verse list are accepted as present, so the one complaint left is the
  // absent fontSize.
  EXPECT_EQ(
      tree_error<BibleSendRequest>(
          R"({"translation":"KJV","bookSlug":"jn","chapter":3,"verses":[],"splitMode":"","referencePosition":""})"),
      "missing field `fontSize`");
  // Values are checked as they are met and missing fields only afterwards, so the bad verse is
  // reported although translation and others are absent too.
  EXPECT_EQ(tree_error<BibleSendRequest>(R"({"verses":[1,"2"]})"),
            "invalid type: string \"2\", expected i32");
  EXPECT_EQ(tree_error<BibleSendRequest>(R"({})"), "missing field `translation`");
  // Seven elements fill the record in order. Texts such as "a" for the split mode pass, because
  // these fields are read as plain strings.
  EXPECT_EQ(tree_error<BibleSendRequest>(R"(["KJV","jn",3,[],"a","b","c"])"), "");

  // Both commands read the same record; their texts differ only in the name.
  EXPECT_EQ(request_error<BibleSendRequest>("bible_send_live", R"({"request":{}})"),
            "invalid args `request` for command `bible_send_live`: missing field `translation`");
  EXPECT_EQ(
      request_error<BibleSendRequest>("bible_add_to_playlist", R"({"request":{}})"),
      "invalid args `request` for command `bible_add_to_playlist`: missing field `translation`");
}

TEST(PingCommandRequest, ReadsItsMessage) {
  EXPECT_EQ(tree_read<PingCommandRequest>(R"({"message":"hi"})").message, "hi");
  // Through the command path the same type error gains the prefix that names the argument and the
  // command.
  EXPECT_EQ(request_error<PingCommandRequest>("system_ping", R"({"request":{"message":1}})"),
            "invalid args `request` for command `system_ping`: invalid type: integer `1`, expected "
            "a string");
}

}  // namespace
}  // namespace velto::app::protocol
