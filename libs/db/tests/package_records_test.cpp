/*
 * Fixes the JSON format of the package manifest, programs, media index and stage look, and the
 * reading of slide group and arrangement rows from SQLite. The JSON tests feed text to a reader
 * and compare the struct or the refusal message, then write structs and compare the text, often
 * reading it back as well. The row tests run literal SELECT statements on an in-memory database,
 * so no tables are needed, and pass the statement, already on its row, to the row reader. JSON
 * readers refuse a bad value outright, whereas the arrangement row reader tolerates a group list
 * that does not parse.
 */
#include "velto/db/package_records.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <string_view>

namespace velto::db {
namespace {

// Dim, blur and fit differ from the default background, so an override that was replaced by
// defaults would be noticed.
constexpr std::string_view kBackground =
    R"({"kind":"color","ref":"#112233","dim":10,"blur":2,"fit":"contain"})";

// Views the text without copying it, so the string behind it has to outlive the call that reads
// the span.
std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Works for the result of any of the JSON readers because it touches only the error. Success gives
// "(read)", which lets a table of refusals also hold a case that is meant to be accepted.
template <class T>
std::string message_of(const json::JsonResult<T>& r) {
  return r ? std::string("(read)") : r.error().message;
}

TEST(PackageManifest, ActiveThemeMayBeAbsentOrNull) {
  // Three spellings of one manifest: the key left out, the key set to null with the others in a
  // different order, and the array form, where null holds the fourth place.
  for (
      std::string_view text :
      {R"({"formatVersion":1,"appVersion":"0.1.6","exportedAt":1700000000000})",
       R"({"exportedAt":1700000000000,"activeStageThemeId":null,"appVersion":"0.1.6","formatVersion":1})",
       R"([1,"0.1.6",1700000000000,null])"}) {
    auto manifest = read_package_manifest(bytes(text));
    ASSERT_TRUE(manifest) << text << ": " << manifest.error().to_string();
    EXPECT_EQ(*manifest, (PackageManifest{1, "0.1.6", 1700000000000, std::nullopt})) << text;
  }
}

// Unlike the other records here, which write null for an absent value, the manifest omits the key
// altogether, and no comma may remain after exportedAt. The negative time shows that the number is
// signed and not range checked.
TEST(PackageManifest, WriterLeavesOutAnAbsentActiveTheme) {
  EXPECT_EQ(write_package_manifest(PackageManifest{1, "0.1.6", 1700000000000, std::nullopt}),
            "{\n  \"formatVersion\": 1,\n  \"appVersion\": \"0.1.6\",\n  \"exportedAt\": "
            "1700000000000\n}");
  EXPECT_EQ(write_package_manifest(PackageManifest{1, "0.1.6", -5, "theme-1"}),
            "{\n  \"formatVersion\": 1,\n  \"appVersion\": \"0.1.6\",\n  \"exportedAt\": -5,\n"
            "  \"activeStageThemeId\": \"theme-1\"\n}");
  // 4294967295 is the largest u32. It has to come back unchanged, so the version must not pass
  // through a signed 32-bit value.
  auto back = read_package_manifest(
      bytes(write_package_manifest(PackageManifest{4294967295u, "x", 0, "t"})));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->format_version, 4294967295u);
}

TEST(PackageManifest, RefusalsNameTheProblem) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  // An array of three is refused even though the object form may omit the theme. The numbers sit
  // at the edges: 4294967296 is one past the largest u32 and 9223372036854775808 one past the
  // largest i64. 1e3 is a whole number, but its exponent makes it floating point, and the message
  // prints it as 1000.0. With appVersion and exportedAt both missing, appVersion is the one named.
  const Case cases[] = {
      {R"([1,"0.1.6",1700000000000])",
       "invalid length 3, expected struct PackageManifest with 4 elements"},
      {R"([1,"0.1.6",1700000000000,null,5])", "trailing characters"},
      {R"([1,"0.1.6",1700000000000,null,])", "trailing comma"},
      {R"({"formatVersion":-1,"appVersion":"v","exportedAt":0})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"formatVersion":4294967296,"appVersion":"v","exportedAt":0})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"formatVersion":1.5,"appVersion":"v","exportedAt":0})",
       "invalid type: floating point `1.5`, expected u32"},
      {R"({"formatVersion":1,"appVersion":"v","exportedAt":1e3})",
       "invalid type: floating point `1000.0`, expected i64"},
      {R"({"formatVersion":1,"appVersion":"v","exportedAt":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"formatVersion":1})", "missing field `appVersion`"},
      {R"({"formatVersion":1,"appVersion":null,"exportedAt":0})",
       "invalid type: null, expected a string"},
      {R"({"formatVersion":1,"appVersion":"v","exportedAt":0,"activeStageThemeId":7})",
       "invalid type: integer `7`, expected a string"},
      {R"("manifest")", "invalid type: string \"manifest\", expected struct PackageManifest"},
      {"", "EOF while parsing a value"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(message_of(read_package_manifest(bytes(c.text))), c.message) << c.text;
}

TEST(PackageManifest, MessagesEndWithThePosition) {
  auto manifest = read_package_manifest(bytes("{\n  \"formatVersion\": -1\n}"));
  ASSERT_FALSE(manifest);
  EXPECT_EQ(manifest.error().to_string(),
            "invalid value: integer `-1`, expected u32 at line 2 column 21");
}

TEST(PackageProgram, ObjectAndArrayFormsRead) {
  // The second entry has its keys in a different order and entries comes before title, so fields
  // must be matched by name. The unknown key is skipped along with everything nested in it.
  auto object = read_package_program(bytes(
      R"({"entries":[{"songId":"s1","position":0,"arrangementId":null},{"position":3,"songId":"s2","arrangementId":"a"}],)"
      R"("title":"Sunday","extra":{"deep":[[[{"x":1}]]]}})"));
  ASSERT_TRUE(object) << object.error().to_string();
  const PackageProgram expected{"Sunday", {{0, "s1", std::nullopt}, {3, "s2", "a"}}};
  EXPECT_EQ(*object, expected);
  // Arrays may be nested in arrays: the program is [title, entries], and each entry is [position,
  // songId, arrangementId]. The result must equal that of the object form.
  auto array = read_package_program(bytes(R"(["Sunday",[[0,"s1",null],[3,"s2","a"]]])"));
  ASSERT_TRUE(array) << array.error().to_string();
  EXPECT_EQ(*array, expected);
}

TEST(PackageProgram, ExtraMembersNestedBeyondTheLimitAreSkipped) {
  const std::string deep_arrays = std::string(300, '[') + std::string(300, ']');
  // Repeats an opening {"k": 300 times around a null and closes it as often, giving the object
  // counterpart of the 300 nested arrays. The required entries key comes after both, so the reader
  // has to find the exact end of the skipped values.
  const std::string deep_objects = [] {
    std::string s;
    for (int i = 0; i < 300; ++i) s += "{\"k\":";
    s += "null";
    for (int i = 0; i < 300; ++i) s += "}";
    return s;
  }();
  auto program = read_package_program(bytes(R"({"title":"T","a":)" + deep_arrays + R"(,"o":)" +
                                            deep_objects + R"(,"entries":[]})"));
  ASSERT_TRUE(program) << program.error().to_string();
  EXPECT_EQ(program->title, "T");
}

TEST(PackageProgram, RefusalsNameTheProblem) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  // One case is expected to succeed: an entry object without arrangementId reads. The array form
  // of the same entry, with two elements, is refused. A second object after the first counts as
  // trailing characters. The byte 0xff in the last case can't occur in UTF-8, so the title is
  // refused and not repaired.
  const Case cases[] = {
      {R"({"title":"a","title":"b","entries":[]})", "duplicate field `title`"},
      {R"({"title":"a","entries":[{"position":0,"songId":"s","arrangementId":null,"arrangementId":null}]})",
       "duplicate field `arrangementId`"},
      {R"({"title":"a","entries":[{"position":2147483648,"songId":"s","arrangementId":null}]})",
       "invalid value: integer `2147483648`, expected i32"},
      {R"({"title":"a","entries":[{"position":0,"songId":"s"}]})", "(read)"},
      {R"({"title":"a","entries":[{"position":0,"arrangementId":"x"}]})", "missing field `songId`"},
      {R"({"title":"a","entries":[[0,"s"]]})",
       "invalid length 2, expected struct PackageProgramEntry with 3 elements"},
      {R"({"title":"a"})", "missing field `entries`"},
      {R"({"title":"a","entries":null})", "invalid type: null, expected a sequence"},
      {R"({"title":"a","entries":[5]})",
       "invalid type: integer `5`, expected struct PackageProgramEntry"},
      {R"(["a"])", "invalid length 1, expected struct PackageProgram with 2 elements"},
      {R"(["a",[],1])", "trailing characters"},
      {R"(null)", "invalid type: null, expected struct PackageProgram"},
      {R"({"title":"a","entries":[]} {})", "trailing characters"},
      {"{\"title\":\"\xff\",\"entries\":[]}", "invalid unicode code point"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(message_of(read_package_program(bytes(c.text))), c.message) << c.text;
}

TEST(PackageProgram, IndentedLayout) {
  const PackageProgram program{"Sunday \"AM\"", {{0, "s1", std::nullopt}, {1, "s2", "a2"}}};
  // An entry without an arrangement still writes the key with null, so both entries have the same
  // three keys.
  EXPECT_EQ(serialize_package_program(program), R"({
  "title": "Sunday \"AM\"",
  "entries": [
    {
      "position": 0,
      "songId": "s1",
      "arrangementId": null
    },
    {
      "position": 1,
      "songId": "s2",
      "arrangementId": "a2"
    }
  ]
})");
  // An empty list stays on one line as [], with no line break between the brackets.
  EXPECT_EQ(serialize_package_program(PackageProgram{"Empty", {}}),
            "{\n  \"title\": \"Empty\",\n  \"entries\": []\n}");
  auto back = read_package_program(bytes(serialize_package_program(program)));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, program);
}

TEST(PackagePrograms, ListIsAnArrayOfPrograms) {
  EXPECT_EQ(write_package_programs({}), "[]");
  const std::vector<PackageProgram> programs{{"A", {}}, {"B", {{2, "s", std::nullopt}}}};
  const std::string text = write_package_programs(programs);
  // Inside the list each program moves one level to the right compared with the text of a program
  // written alone, so the writer has to take account of the depth.
  EXPECT_EQ(text, R"([
  {
    "title": "A",
    "entries": []
  },
  {
    "title": "B",
    "entries": [
      {
        "position": 2,
        "songId": "s",
        "arrangementId": null
      }
    ]
  }
])");
  auto back = read_package_programs(bytes(text));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, programs);
  EXPECT_TRUE(read_package_programs(bytes("[]"))->empty());
  EXPECT_EQ(message_of(read_package_programs(bytes(R"({"title":"A","entries":[]})"))),
            "invalid type: map, expected a sequence");
  // The first program is valid, but the fault in the second makes the whole read fail.
  EXPECT_EQ(
      message_of(read_package_programs(bytes(R"([{"title":"A","entries":[]},{"entries":[]}])"))),
      "missing field `title`");
}

TEST(MediaIndex, ReadsWritesAndRefuses) {
  // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. Passing the size
  // through a double would turn it into 9007199254740992 and fail the checks below.
  const std::vector<ExportedMediaMeta> media{
      {"m1", "image", "ab/abcd.png", "abcd", "image/png", 1234},
      {"m2", "video", "cd/cdef.mp4", "cdef", "video/mp4", 9007199254740993}};
  const std::string text = write_media_index(media);
  const std::string head = R"([
  {
    "id": "m1",
    "kind": "image",
    "relPath": "ab/abcd.png",
    "sha256": "abcd",
    "mime": "image/png",
    "bytes": 1234
  },
  {
    "id": "m2",)";
  EXPECT_EQ(text.substr(0, head.size()), head);
  // The expected ending is 31 characters long: 25 for the key, colon, space and 16 digits, then
  // six for the closing lines. The number must change whenever that literal does.
  EXPECT_EQ(text.substr(text.size() - 31), "\"bytes\": 9007199254740993\n  }\n]");
  auto back = read_media_index(bytes(text));
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, media);
  EXPECT_EQ(write_media_index({}), "[]");

  struct Case {
    std::string_view text;
    std::string_view message;
  };
  // 1.0 is refused for bytes although it is a whole number, because the fraction makes it floating
  // point. In the second case id and kind are both missing, and id is the one reported.
  const Case cases[] = {
      {R"([{"id":"m","kind":"image","relPath":"p","sha256":"s","bytes":1}])",
       "missing field `mime`"},
      {R"([{"relPath":"p","sha256":"s","mime":"m","bytes":1}])", "missing field `id`"},
      {R"([{"id":"m","kind":"image","relPath":"p","sha256":"s","mime":"m","bytes":1.0}])",
       "invalid type: floating point `1.0`, expected i64"},
      {R"([["m","image","p","s","m"]])",
       "invalid length 5, expected struct ExportedMediaMeta with 6 elements"},
      {R"({})", "invalid type: map, expected a sequence"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(message_of(read_media_index(bytes(c.text))), c.message) << c.text;
}

TEST(StageLook, EmptyObjectReadsAllNoneAndWritesThreeNulls) {
  auto look = read_stage_look(bytes("{}"));
  ASSERT_TRUE(look);
  EXPECT_EQ(*look, ExportedStageLook{});
  EXPECT_EQ(
      write_stage_look(*look),
      "{\n  \"backgroundOverride\": null,\n  \"textOverride\": null,\n  \"overlaysJson\": null\n}");
  // The third place of the array form may be left off, so two nulls read as an empty look. One
  // null is too short and four are too many, and the two refusals have different messages.
  auto two_nulls = read_stage_look(bytes("[null, null]"));
  ASSERT_TRUE(two_nulls) << two_nulls.error().to_string();
  EXPECT_EQ(*two_nulls, ExportedStageLook{});
  EXPECT_EQ(message_of(read_stage_look(bytes("[null]"))),
            "invalid length 1, expected struct ExportedStageLook with 3 elements");
  EXPECT_EQ(message_of(read_stage_look(bytes("[null,null,null,null]"))), "trailing characters");
}

TEST(StageLook, OverridesNestAsObjects) {
  const std::string text = R"({"overlaysJson":"[{\"kind\":\"clock\"}]","backgroundOverride":)" +
                           std::string(kBackground) + "}";
  auto look = read_stage_look(bytes(text));
  ASSERT_TRUE(look) << look.error().to_string();
  ASSERT_TRUE(look->background_override.has_value());
  EXPECT_EQ(look->background_override->ref, "#112233");
  EXPECT_FALSE(look->text_override.has_value());
  // The overlays are held as text with one level of escaping removed. They are not turned into a
  // structure, and writing escapes the quotes again, whereas the background is written as a nested
  // object.
  EXPECT_EQ(look->overlays_json, R"([{"kind":"clock"}])");
  EXPECT_EQ(write_stage_look(*look), R"({
  "backgroundOverride": {
    "kind": "color",
    "ref": "#112233",
    "dim": 10,
    "blur": 2,
    "fit": "contain"
  },
  "textOverride": null,
  "overlaysJson": "[{\"kind\":\"clock\"}]"
})");
  // A style made up entirely of defaults is still a present override. It must come back as a value
  // and not collapse into null, which would mean no override.
  ExportedStageLook with_style;
  with_style.text_override = core::SlideTextStyle{};
  auto back = read_stage_look(bytes(write_stage_look(with_style)));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, with_style);
  // An override is either null or a complete background. The error comes from the nested object
  // and names its first missing field, ref. The overlays must likewise be a string, so a bare JSON
  // array is refused.
  EXPECT_EQ(message_of(read_stage_look(bytes(R"({"backgroundOverride":{"kind":"preset"}})"))),
            "missing field `ref`");
  EXPECT_EQ(message_of(read_stage_look(bytes(R"({"overlaysJson":[]})"))),
            "invalid type: sequence, expected a string");
}

// An in-memory connection and one row of `select`.
class PackageRowTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK); }
  // sqlite3_close refuses to close a connection that still has unfinalized statements, so a
  // statement from row() should not outlive the test body. The tests pass it on as a temporary,
  // which ends with the expression.
  void TearDown() override { sqlite3_close(db_); }

  // Steps once, so the statement returned already stands on its first row and the readers can take
  // the columns directly. EXPECT is used because the ASSERT macros return without a value, which a
  // function returning a Statement cannot do. The select therefore has to be valid and yield a
  // row.
  Statement row(std::string_view select) {
    auto stmt = Statement::prepare(db_, select);
    EXPECT_TRUE(stmt) << stmt.error().to_string();
    auto has_row = stmt->step();
    EXPECT_TRUE(has_row && *has_row);
    return std::move(*stmt);
  }

  sqlite3* db_ = nullptr;
};

TEST_F(PackageRowTest, SlideGroupRowReadsSixColumns) {
  // The columns are read by place: id, name, color, kind, position, slide count. Only the kind is
  // shown here as NULL, and it becomes an empty optional.
  auto group = read_package_slide_group_row(row("SELECT 'g1', 'Verse 1', '#fff', 'verse', 0, 2"));
  ASSERT_TRUE(group) << group.error().to_string();
  EXPECT_EQ(*group, (SlideGroupRow{"g1", "Verse 1", "#fff", "verse", 0, 2}));
  auto no_kind = read_package_slide_group_row(row("SELECT 'g1', 'Verse 1', '#fff', NULL, -4, 2"));
  ASSERT_TRUE(no_kind);
  EXPECT_FALSE(no_kind->kind.has_value());
  EXPECT_EQ(no_kind->position, -4);
}

TEST_F(PackageRowTest, SlideGroupRowFailsOnAColumnThatDoesNotRead) {
  // Each row spoils one column: a position beyond the i32 range, a NULL id, a number where the
  // color text belongs, text for the slide count and a fraction for the position. SQLite's usual
  // conversions between types must not hide these, so each has to give an error.
  for (std::string_view select :
       {"SELECT 'g', 'n', 'c', NULL, 3000000000, 1", "SELECT NULL, 'n', 'c', NULL, 0, 1",
        "SELECT 'g', 'n', 5, NULL, 0, 1", "SELECT 'g', 'n', 'c', NULL, 0, 'x'",
        "SELECT 'g', 'n', 'c', NULL, 1.5, 1"}) {
    auto group = read_package_slide_group_row(row(select));
    ASSERT_FALSE(group) << select;
    EXPECT_EQ(group.error().kind, DbError::Kind::Sqlite) << select;
  }
}

TEST_F(PackageRowTest, ArrangementRowDropsAnUnreadableGroupList) {
  struct Case {
    std::string_view select;
    ArrangementRow expected;
  };
  // The flag counts as true for a value other than 1 as well, as 7 shows. The group list is all or
  // nothing: in '["g1",2]' the valid g1 is dropped with the rest, and text after a complete list
  // empties it too. The row itself still reads, so an empty list can mean either no groups or a
  // list that did not parse.
  const Case cases[] = {
      {R"(SELECT 'a', 'Default', 1, '["g1","g2"]')", {"a", "Default", true, {"g1", "g2"}}},
      {R"(SELECT 'a', 'Other', 0, ' [ ] ')", {"a", "Other", false, {}}},
      {R"(SELECT 'a', 'Other', 7, 'not json')", {"a", "Other", true, {}}},
      {R"(SELECT 'a', 'Other', 0, '["g1",2]')", {"a", "Other", false, {}}},
      {R"(SELECT 'a', 'Other', 0, '{"g":1}')", {"a", "Other", false, {}}},
      {R"(SELECT 'a', 'Other', 0, '["g1"] x')", {"a", "Other", false, {}}},
  };
  for (const Case& c : cases) {
    auto arrangement = read_package_arrangement_row(row(c.select));
    ASSERT_TRUE(arrangement) << c.select << ": " << arrangement.error().to_string();
    EXPECT_EQ(*arrangement, c.expected) << c.select;
  }
}

TEST_F(PackageRowTest, ArrangementRowFailsOnAColumnOfTheWrongType) {
  // The leniency ends at the column type. A group list that is NULL or a number is an error, while
  // text that is not valid JSON only gives an empty list. The flag must be an integer within the
  // i32 range, so 'yes' and 3000000000 fail.
  for (std::string_view select :
       {"SELECT 'a', 'n', 1, NULL", "SELECT 'a', 'n', 1, 5", "SELECT NULL, 'n', 1, '[]'",
        "SELECT 'a', 'n', 'yes', '[]'", "SELECT 'a', 'n', 3000000000, '[]'"}) {
    auto arrangement = read_package_arrangement_row(row(select));
    ASSERT_FALSE(arrangement) << select;
    EXPECT_EQ(arrangement.error().kind, DbError::Kind::Sqlite) << select;
  }
}

}  // namespace
}  // namespace velto::db
