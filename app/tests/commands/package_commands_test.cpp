// The program package commands through the whole back end: the save and open dialogs (answered
// by the test), the "program://package" phases the operator window receives, the imported
// program made current and loaded live, and the texts of every way they end.
#include "velto/app/commands/package_commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "library_commands_test_support.hpp"
#include "package_test_support.hpp"
#include "velto/app/live/live_engine.hpp"
#include "velto/app/packages/package_export.hpp"

namespace velto::app {
namespace {

namespace fs = std::filesystem;
using test_support::CommandTest;
using test_support::text_at;
using Picked = shell::ShellResult<std::vector<fs::path>>;

// A title becomes a file name by keeping ASCII letters and digits, "-" and "_", and turning each
// other character into one underscore. Characters are counted, not UTF-8 bytes: the four signs of
// "日曜礼拝" take twelve bytes but give four underscores. In "a/../b" both slashes and both dots are
// replaced, so no path separator is left in the name. An empty title stays empty; no substitute
// name is put in here.
TEST(SanitizeFileStem, KeepsLettersDigitsAndDashesOneUnderscorePerCharacter) {
  struct Case {
    std::string title;
    std::string stem;
  };
  const Case cases[] = {
      {"Sunday Service", "Sunday_Service"},
      {"Gottesdienst 24.12.", "Gottesdienst_24_12_"},
      {"Été-Fest", "_t_-Fest"},
      {"my_set", "my_set"},
      {"", ""},
      {"日曜礼拝", "____"},
      {"a/../b", "a____b"},
  };
  for (const Case& c : cases) EXPECT_EQ(commands::sanitize_file_stem(c.title), c.stem) << c.title;
}

class PackageCommandsTest : public CommandTest {
 protected:
  // The answer has to be queued before the call, because the command asks its dialog while it
  // runs. Clearing the events in between means package_events() afterwards holds just what this
  // one call sent.
  testing::Reply with_answer(std::string_view command, Picked answer) {
    h.shell().dialog_answers.push_back(std::move(answer));
    h.clear_events();
    return call0(command);
  }
  // The "program://package" events, as "{window} {payload}".
  std::vector<std::string> package_events() {
    std::vector<std::string> out;
    for (const testing::Event& e : h.events()) {
      // Filtering by name keeps events of other kinds out of the exact comparisons in the tests;
      // the order of sending is kept.
      if (e.name == commands::kProgramPackageEvent)
        out.push_back(e.window_label + " " + e.payload_json);
    }
    return out;
  }

  test_support::TempDir files_;
};

TEST_F(PackageCommandsTest, ExportWritesTheCurrentProgramAndReportsItsPhases) {
  // The chosen name differs from the suggested one, so finding the file here shows that the
  // dialog's answer decides the path.
  const fs::path out = files_.path() / "Sunday.velto";
  const testing::Reply r = with_answer("program_export_dialog", std::vector<fs::path>{out});
  ASSERT_TRUE(r.ok) << r.json;
  EXPECT_EQ(r.json, "null");
  EXPECT_TRUE(fs::is_regular_file(out));
  EXPECT_EQ(package_events(),
            (std::vector<std::string>{
                R"(operator {"phase":"exporting","detail":"Writing program archive"})",
                R"(operator {"phase":"idle","detail":null})"}));
  ASSERT_EQ(h.shell().dialogs.size(), 1u);
  const shell::FileDialogOptions& options = h.shell().dialogs[0].options;
  EXPECT_EQ(options.kind, shell::FileDialogKind::kSave);
  // The suggestion is the sanitized title plus the extension: "Sunday Service" gives
  // "Sunday_Service", then ".velto".
  EXPECT_EQ(options.default_name, "Sunday_Service.velto");
  ASSERT_EQ(options.filters.size(), 1u);
  EXPECT_EQ(options.filters[0].name, "Velto program");
  EXPECT_EQ(options.filters[0].patterns, std::vector<std::string>{"*.velto"});
}

TEST_F(PackageCommandsTest, DismissedDialogsAndFailuresAnswerTheirTexts) {
  // A cancelled dialog and, below, an empty selection both count as a dismissal. No phase is sent
  // for either, since phases start once there is a path to work on.
  EXPECT_EQ(error(with_answer("program_export_dialog",
                              velto::unexpected(shell::ShellError::cancelled()))),
            "export cancelled");
  EXPECT_TRUE(package_events().empty());
  EXPECT_EQ(error(with_answer("program_import_dialog", std::vector<fs::path>{})),
            "import cancelled");
  EXPECT_TRUE(package_events().empty());
  EXPECT_EQ(error(with_answer("program_import_dialog",
                              velto::unexpected(std::string("portal: no file chooser")))),
            "portal: no file chooser");
  EXPECT_TRUE(package_events().empty());

  // The directory "gone" does not exist, so the archive cannot be written. "exporting" is then the
  // last phase sent: "idle" follows success, and a failure is reported by the command's reply.
  EXPECT_EQ(error(with_answer("program_export_dialog",
                              std::vector<fs::path>{files_.path() / "gone" / "x.velto"})),
            "No such file or directory");
  EXPECT_EQ(package_events(),
            std::vector<std::string>{
                R"(operator {"phase":"exporting","detail":"Writing program archive"})"});

  test_support::write_file(files_.path() / "junk.velto", "not a zip");
  const std::string junk = error(
      with_answer("program_import_dialog", std::vector<fs::path>{files_.path() / "junk.velto"}));
  // Just the prefix is compared, because the rest is the archive reader's own wording.
  EXPECT_TRUE(junk.starts_with("invalid archive: ")) << junk;
  EXPECT_EQ(package_events(),
            std::vector<std::string>{
                R"(operator {"phase":"importing","detail":"Reading program archive"})"});
}

TEST_F(PackageCommandsTest, ImportMakesTheProgramCurrentAndLoadsItLive) {
  // Another library's "Sunday Service", with a song of its own: the title clashes.
  test_support::PackageLibrary other;
  auto song = other.add_song("Be Thou My Vision");
  auto program = other.add_program("Sunday Service", {song.id});
  const fs::path package = files_.path() / "other.velto";
  // Exporting by a direct call leaves the library under test untouched, so the import command
  // below is the first to change it.
  ASSERT_TRUE(packages::export_program_package(other.db(), other.root(), other.workspace(),
                                               program.id, "0.1.6", std::nullopt, package));

  const testing::Reply r = with_answer("program_import_dialog", std::vector<fs::path>{package});
  ASSERT_TRUE(r.ok) << r.json;
  const json::Value view = test_support::parse_json(r.json);
  const std::string id = text_at(view, {"programId"});
  // The open library already has a "Sunday Service", so the imported program gets a suffix instead
  // of replacing it.
  EXPECT_EQ(text_at(view, {"title"}), "Sunday Service (imported)");
  // The id in the reply must match in three places: the state, the live engine and, below, what
  // program_get_current answers.
  EXPECT_EQ(state->current_program(), id);
  EXPECT_EQ(live_program_id(state->live).value(), id);
  EXPECT_EQ(package_events(),
            (std::vector<std::string>{
                R"(operator {"phase":"importing","detail":"Reading program archive"})",
                R"(operator {"phase":"idle","detail":null})"}));
  const json::Value current = ok(call0("program_get_current"));
  EXPECT_EQ(text_at(current, {"programId"}), id);
}

}  // namespace
}  // namespace velto::app
