/*
 * Runs the stage theme repository against the database that LibraryTest supplies, checking
 * returned rows, list order and exact error texts. Tests add rows through the fixture's create(),
 * which gives them one shared look, so a row read back can be compared with the members it was
 * made from. Where a test needs a state the repository calls would not give, such as a chosen
 * timestamp or unreadable JSON, it edits stage_themes with raw SQL after the rows exist, since
 * those updates need the generated ids.
 */
#include <gtest/gtest.h>

#include "db_test_support.hpp"
#include "velto/db/repo/stage_themes.hpp"

namespace velto::db {
namespace {

using testing::LibraryTest;

// Workspaces "w" and "w2" must exist before a test body runs, because a theme row has a foreign
// key to its workspace.
class StageThemesTest : public LibraryTest {
 protected:
  DbResult<StageThemeRow> create(const std::string& name, const std::string& workspace = "w") {
    return create_stage_theme(db_, workspace, name, background_, style_);
  }
  std::vector<std::string> names(const std::string& workspace = "w") {
    std::vector<std::string> out;
    auto list = list_stage_themes(db_, workspace);
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value; the check below then keeps a failed list from being dereferenced.
    EXPECT_TRUE(list.has_value()) << (list ? "" : list.error().to_string());
    if (list) {
      for (const auto& t : *list) out.push_back(t.name);
    }
    return out;
  }
  core::SongBackground background_{core::BackgroundKind::media, "media:abc", 30, 4,
                                   core::BackgroundFit::contain};
  // The lambda runs at once, so the member starts from the default style with just the colour and
  // size replaced.
  core::SlideTextStyle style_ = [] {
    core::SlideTextStyle s = core::default_text_style();
    s.color = "#ff0000";
    s.sizeRem = 5.5f;
    return s;
  }();
};

TEST_F(StageThemesTest, CreateTrimsTheNameAndStoresTheLook) {
  auto theme = create("  Evening  ");
  ASSERT_TRUE(theme.has_value()) << theme.error().to_string();
  EXPECT_EQ(theme->name, "Evening");
  EXPECT_EQ(theme->id.size(), 36u);
  EXPECT_EQ(theme->background, background_);
  EXPECT_EQ(theme->text_style, style_);
  EXPECT_EQ(theme->created_at, theme->updated_at);
  auto list = list_stage_themes(db_, "w");
  ASSERT_EQ(list->size(), 1u);
  // Whole-row equality shows that create returns the same row that a later list reads.
  EXPECT_EQ(list->front(), *theme);
}

TEST_F(StageThemesTest, NameRule) {
  std::string three_byte_80;
  // The euro sign takes three bytes in UTF-8, so 80 of them are 240 bytes; the name passes because
  // the limit counts characters, not bytes.
  for (int i = 0; i < 80; ++i) three_byte_80 += "€";
  EXPECT_TRUE(create(three_byte_80).has_value());
  // Covers both ends of the range: white space that trims to nothing, then 81 characters in
  // multi-byte and in single-byte form.
  for (const std::string& bad :
       {std::string(" \t\n "), three_byte_80 + "€", std::string(81, 'x')}) {
    auto theme = create(bad);
    ASSERT_FALSE(theme.has_value());
    EXPECT_EQ(theme.error().to_string(), "validation: theme name must be 1 to 80 characters");
  }
  EXPECT_EQ(*validate_theme_name("  x "), "x");
}

TEST_F(StageThemesTest, NamesAreUniquePerWorkspaceByteForByte) {
  ASSERT_TRUE(create("Evening").has_value());
  // Trimming comes before the uniqueness check, so the padded name collides and the message shows
  // the trimmed one.
  auto dup = create(" Evening ");
  ASSERT_FALSE(dup.has_value());
  EXPECT_EQ(dup.error().to_string(), "validation: a theme named \"Evening\" already exists");
  EXPECT_TRUE(create("evening").has_value());
  EXPECT_TRUE(create("Evening", "w2").has_value());
  // An unknown workspace is refused by the foreign key, so the error is of the sqlite kind, not
  // validation.
  EXPECT_EQ(create("Evening", "nope").error().to_string(), "sqlite: FOREIGN KEY constraint failed");
}

TEST_F(StageThemesTest, DeletedThemeFreesItsName) {
  auto theme = create("Evening");
  ASSERT_TRUE(delete_stage_theme(db_, theme->id).has_value());
  EXPECT_TRUE(names().empty());
  EXPECT_TRUE(create("Evening").has_value());
  // The old id stays dead although a new theme now holds the same name.
  const std::string missing = "theme " + theme->id + " not found";
  EXPECT_EQ(delete_stage_theme(db_, theme->id).error().to_string(), "not found: " + missing);
  EXPECT_EQ(rename_stage_theme(db_, theme->id, "New").error().to_string(), "not found: " + missing);
}

TEST_F(StageThemesTest, RenameChecksTheNameAndReadsBack) {
  auto a = create("A");
  auto b = create("B");
  // Pushes the stamp far into the past, so the check after the rename does not depend on clock
  // resolution.
  exec("UPDATE stage_themes SET updated_at = 1");
  // " A " trims to the row's own name, so the duplicate check must leave out the row being
  // renamed.
  auto same = rename_stage_theme(db_, a->id, " A ");
  ASSERT_TRUE(same.has_value()) << same.error().to_string();
  EXPECT_EQ(same->name, "A");
  EXPECT_GT(same->updated_at, 1);
  EXPECT_EQ(same->created_at, a->created_at);
  EXPECT_EQ(same->background, background_);
  EXPECT_EQ(rename_stage_theme(db_, b->id, "A").error().to_string(),
            "validation: a theme named \"A\" already exists");
  EXPECT_EQ(rename_stage_theme(db_, b->id, "").error().to_string(),
            "validation: theme name must be 1 to 80 characters");
  EXPECT_EQ(rename_stage_theme(db_, "nope", "C").error().to_string(),
            "not found: theme nope not found");
  EXPECT_EQ(rename_stage_theme(db_, b->id, "C")->name, "C");
}

TEST_F(StageThemesTest, ListIsOldestFirstAndScoped) {
  auto first = create("First");
  auto second = create("Second");
  auto third = create("Third");
  ASSERT_TRUE(create("Other", "w2").has_value());
  // Stamps 10, 20 and 30 give Second, Third, First, which differs from both insertion order and
  // alphabetical order, so neither can pass by chance.
  exec("UPDATE stage_themes SET created_at = 30 WHERE id = '" + first->id +
       "';"
       "UPDATE stage_themes SET created_at = 10 WHERE id = '" +
       second->id +
       "';"
       "UPDATE stage_themes SET created_at = 20 WHERE id = '" +
       third->id + "';");
  EXPECT_EQ(names(), (std::vector<std::string>{"Second", "Third", "First"}));
}

TEST_F(StageThemesTest, ListSkipsARowWhoseLookNoLongerReads) {
  auto good = create("Good");
  auto bad_style = create("Bad style");
  auto bad_background = create("Bad background");
  // One column is not JSON at all; the other parses but is no usable background. Both rows are
  // left out while the list call itself still succeeds.
  exec("UPDATE stage_themes SET text_style_json = '{broken' WHERE id = '" + bad_style->id +
       "';"
       "UPDATE stage_themes SET background_json = '[]' WHERE id = '" +
       bad_background->id + "'");
  EXPECT_EQ(names(), (std::vector<std::string>{"Good"}));
}

TEST_F(StageThemesTest, StoredJsonThatDoesNotReadGivesItsMessage) {
  // The background here is readable, so the error has to come from the style.
  auto style = validate_theme_json(
      "id", "n", "{\"kind\":\"preset\",\"ref\":\"void\",\"dim\":0,\"blur\":0,\"fit\":\"cover\"}",
      "{broken", 1, 2);
  ASSERT_FALSE(style.has_value());
  // rfind with position 0 is a prefix test; the parser's own text after the prefix is left open.
  EXPECT_EQ(style.error().to_string().rfind("validation: invalid theme text style: ", 0), 0u)
      << style.error().to_string();
  auto background = validate_theme_json("id", "n", "not json", "{}", 1, 2);
  ASSERT_FALSE(background.has_value());
  EXPECT_EQ(background.error().to_string().rfind("validation: invalid theme background: ", 0), 0u);
  // A rename of such a row stores the name and then reports the read-back.
  auto theme = create("Broken");
  exec("UPDATE stage_themes SET background_json = 'x' WHERE id = '" + theme->id + "'");
  auto renamed = rename_stage_theme(db_, theme->id, "Renamed");
  ASSERT_FALSE(renamed.has_value());
  EXPECT_EQ(renamed.error().to_string().rfind("validation: invalid theme background: ", 0), 0u);
  // Reads the column directly, because a list would skip this row.
  EXPECT_EQ(text("SELECT name FROM stage_themes WHERE id = '" + theme->id + "'"), "Renamed");
}

}  // namespace
}  // namespace velto::db
