/*
 * Checks the rules for which window label may call which command. Most of the grant checks go
 * through a small helper that asks the fixture context's table as one of the application's own
 * pages; the others call the table directly to vary the page's origin or to read the capability
 * names behind a grant. One test builds its own table to see bad input rejected at build time, and
 * the last covers the label patterns by themselves.
 */
#include "velto/app/context/acl.hpp"

#include <gtest/gtest.h>

#include "test_names.hpp"

#include <set>

#include "app_test_support.hpp"

namespace velto::app {
namespace {

using testing::test_name;

const AccessTable& table() { return testing::fixture_context().access; }

// Passes true for the page being the application's own, so a false result here comes from the key
// or the label. The names of the granting capabilities are dropped.
bool allowed(std::string_view key, std::string_view label) {
  return table().check(key, label, true).has_value();
}

TEST(Acl, ApplicationCommandsAreDistinct) {
  const auto& names = application_commands();
  // The set folds equal names together, so the sizes differ as soon as one name is listed twice.
  EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), names.size());
}

TEST(Acl, PermissionIdentifiersFollowTheCommandNames) {
  // Each underscore turns into a hyphen behind the fixed prefix. A capability has to spell the
  // identifier in this form, since an unknown one stops the table from being built.
  EXPECT_EQ(command_permission_id("bible_add_to_playlist"), "allow-commands-bible-add-to-playlist");
  EXPECT_EQ(command_permission_id("windows_toggle_audience_fullscreen"),
            "allow-commands-windows-toggle-audience-fullscreen");
}

// The console may call every command but the audience page's ready notice; the stage-look
// window its 23, an audience window its 2.
TEST(Acl, EachWindowIsGrantedExactlyItsCommands) {
  // A grant adds 1 to its counter. Granting or withdrawing a command for either window changes the
  // totals expected below, even when no row in the case table mentions it.
  int stage = 0, audience = 0;
  for (auto name : application_commands()) {
    EXPECT_EQ(allowed(name, "operator"), name != "system_audience_ready") << name;
    stage += allowed(name, "stage-look");
    audience += allowed(name, "audience-0");
  }
  EXPECT_EQ(stage, 23);
  EXPECT_EQ(audience, 2);
}

struct Case {
  const char* key;
  const char* label;
  bool granted;
};

class AclCases : public ::testing::TestWithParam<Case> {};

TEST_P(AclCases, GrantFollowsTheCapabilityOfTheWindowLabel) {
  const Case& c = GetParam();
  EXPECT_EQ(allowed(c.key, c.label), c.granted) << c.key << " from " << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Table, AclCases,
    ::testing::Values(
        Case{"system_audience_ready", "operator", false},
        Case{"system_audience_ready", "audience-0", true}, Case{"boot_status", "stage-look", true},
        Case{"live_command", "stage-look", false}, Case{"live_command", "operator", true},
        Case{"windows_toggle_audience_fullscreen", "audience-12", true},
        Case{"windows_toggle_audience_fullscreen", "operator", true},
        Case{"windows_toggle_audience_fullscreen", "stage-look", false},
        Case{"plugin:event|listen", "audience-12", true},
        Case{"plugin:event|listen", "Audience-1", false},
        Case{"plugin:event|listen", "audience", false},
        Case{"plugin:event|unlisten", "audience-0", false},
        Case{"plugin:event|emit", "audience-0", false}, Case{"plugin:event|emit", "operator", true},
        Case{"plugin:window|set_fullscreen", "operator", false},
        Case{"plugin:window|set_focus", "operator", false},
        Case{"plugin:window|close", "operator", true},
        Case{"plugin:window|show", "stage-look", false},
        Case{"plugin:window|inner_size", "stage-look", true},
        Case{"plugin:window-state|restore_state", "operator", true},
        Case{"plugin:window-state|restore_state", "stage-look", false},
        Case{"plugin:opener|open_url", "operator", true},
        Case{"plugin:opener|open_url", "stage-look", false},
        Case{"plugin:dialog|open", "operator", false}, Case{"plugin:log|log", "operator", false},
        Case{"library_list_songz", "operator", false},
        Case{"windows_stage_look_is_open", "stage-look", false},
        Case{"windows_list_audience", "operator", true},
        Case{"windows_list_audience", "audience-0", false}),
    [](const ::testing::TestParamInfo<Case>& info) {
      // GoogleTest accepts only letters, digits and underscores in these names and wants them
      // unique, so the key and label go through test_name, and a pair of key and label may appear
      // in only one row.
      return test_name(std::string(info.param.key) + "_from_" + info.param.label);
    });

TEST(Acl, PagesThatAreNotTheApplicationsOwnAreRefused) {
  EXPECT_FALSE(table().check("boot_status", "operator", false).has_value());
}

TEST(Acl, GrantedCallsNameTheCapabilities) {
  auto g = table().check("boot_status", "stage-look", true);
  // Stops the test here on a refusal, because the next line dereferences the result.
  ASSERT_TRUE(g);
  EXPECT_EQ(*g, std::vector<std::string>{"stage-look-capability"});
}

TEST(Acl, RefusalTextNamesTheKeyAsCalled) {
  EXPECT_EQ(acl_refusal("plugin:window|maximize"),
            "Command plugin:window|maximize not allowed by ACL");
}

TEST(Acl, UnknownPermissionInACapabilityFailsTheBuild) {
  // The permissions are the real ones and only the capability is made up, so the single unknown
  // identifier is what makes the build fail.
  auto t = AccessTable::build(builtin_permissions(),
                              {Capability{"x-capability", {"x"}, {"allow-commands-nothing"}}});
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error(), "capability x-capability names unknown permission allow-commands-nothing");
}

TEST(GlobMatch, MatchesWholeLabelsCaseSensitively) {
  EXPECT_TRUE(glob_match("audience-*", "audience-"));
  // The star also stands for nothing at all, as the line above shows with a bare "audience-".
  EXPECT_TRUE(glob_match("audience-*", "audience-3"));
  EXPECT_FALSE(glob_match("audience-*", "Audience-3"));
  EXPECT_FALSE(glob_match("audience-*", "xaudience-3"));
  EXPECT_TRUE(glob_match("operator", "operator"));
  EXPECT_FALSE(glob_match("operator", "operator2"));
  EXPECT_TRUE(glob_match("a*b*c", "aXXbYYc"));
  // The text has to end with the pattern's last literal: "aXXbYY" satisfies a and b but has no c
  // to finish on.
  EXPECT_FALSE(glob_match("a*b*c", "aXXbYY"));
}

}  // namespace
}  // namespace velto::app
