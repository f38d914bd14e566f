// Shared helpers of the package tests: a library of its own (database, workspace, media root) in
// a temporary folder, filled with songs, stage themes, media and a PowerPoint deck; counts of
// every table an import writes; and the files of a media root.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "media_test_support.hpp"
#include "velto/app/media/media_import.hpp"
#include "velto/app/media/pptx_import.hpp"
#include "velto/core/background.hpp"
#include "velto/core/text_style.hpp"
#include "velto/db/database.hpp"
#include "velto/db/repo/programs.hpp"
#include "velto/db/repo/song_looks.hpp"
#include "velto/db/repo/songs.hpp"
#include "velto/db/repo/stage_themes.hpp"
#include "velto/db/repo/workspace.hpp"
#include "velto/db/statement.hpp"
#include "zip_writer.hpp"

namespace velto::app::test_support {

// Builds a small library on disk and fills it with content for a test to export, import or
// compare. The constructor opens the database, then gets the workspace, then makes the media root;
// the add methods all work on those three, some by writing rows directly and some by running the
// media and PowerPoint importers. Rows they return feed later calls: a media id goes into
// media_background, which add_theme takes, and song ids go into add_program. A failed step is
// recorded as a test failure and gives back an empty row, so the test carries on.
inline const std::vector<std::string> kImportTables = {
    "songs",        "slide_groups", "arrangements", "slide_backgrounds", "slide_scenes",
    "stage_themes", "media_items",  "programs",     "program_entries"};

// A library of its own under a temporary folder: "velto.db", the workspace, "media".
class PackageLibrary {
 public:
  // A constructor can't use the ASSERT macros, which return a value-less result from the function,
  // so failures are added by hand. After an early return workspace_ is still empty and the media
  // root has not been made.
  PackageLibrary() {
    auto opened = db::open_library_database(dir_.path() / "velto.db");
    if (!opened) {
      ADD_FAILURE() << db::db_error_display(opened.error());
      return;
    }
    db_ = std::move(*opened);
    auto ws = db::ensure_workspace(db_);
    if (!ws) {
      ADD_FAILURE() << db::db_error_display(ws.error());
      return;
    }
    workspace_ = ws->id;
    fs::create_directories(root());
  }
  // Const here does not bar writing: tests pass this reference to repository calls that change
  // rows.
  const db::Database& db() const { return db_; }
  const std::string& workspace() const { return workspace_; }
  fs::path root() const { return dir_.path() / "media"; }
  const fs::path& dir() const { return dir_.path(); }

  // Rows of each table an import writes, deleted rows included.
  std::map<std::string, std::int64_t> counts() const {
    std::map<std::string, std::int64_t> out;
    auto guard = db::lock_connection(db_);
    for (const std::string& table : kImportTables) {
      // SQL can't bind a table name as a parameter, so it is joined into the text; the names come
      // only from kImportTables.
      auto stmt = db::prepare(guard.connection(), "SELECT count(*) FROM " + table);
      EXPECT_TRUE(stmt);
      // A table that can't be queried gets no key in the result, while a count that can't be read
      // is stored as -1, which no real count equals.
      if (!stmt) continue;
      auto row = stmt->step();
      EXPECT_TRUE(row && *row);
      out[table] = stmt->column_int64(0).value_or(-1);
    }
    return out;
  }

  // A song with two verses and a chorus.
  db::SongRow add_song(const std::string& title, const std::string& lyrics = "") {
    // With no lyrics given, the title is worked into the first verse: "Grace" gives "Grace one",
    // then the chorus "Sing" and the second verse "Two".
    const std::string text =
        lyrics.empty() ? "[Verse 1]\n" + title + " one\n\n[Chorus]\nSing\n\n[Verse 2]\nTwo"
                       : lyrics;
    auto song =
        db::create_song(db_, workspace_, title, std::string("Artist"), text, 2, std::nullopt);
    EXPECT_TRUE(song) << (song ? "" : db::db_error_display(song.error()));
    return song ? *song : db::SongRow{};
  }

  db::MediaItemRow add_media(const std::string& name, const std::string& bytes) {
    // The source file lies beside the media root, not in it, so a listing of root() shows only
    // what the import placed there.
    const fs::path file = dir_.path() / "sources" / name;
    write_file(file, bytes);
    auto item = import_media_file(db_, workspace_, root(), file);
    EXPECT_TRUE(item) << (item ? "" : item.error());
    return item ? *item : db::MediaItemRow{};
  }

  db::StageThemeRow add_theme(const std::string& name, const core::SongBackground& background) {
    core::SlideTextStyle style = core::default_text_style();
    style.color = "#ffeeaa";
    auto theme = db::create_stage_theme(db_, workspace_, name, background, style);
    EXPECT_TRUE(theme) << (theme ? "" : db::db_error_display(theme.error()));
    return theme ? *theme : db::StageThemeRow{};
  }

  // A deck of two slides, the first with a picture: a song with two scenes and one image.
  db::SongRow add_deck(const std::string& name, const std::string& png) {
    using pptx::testing::stored;
    // The "rA" here must match the relationship Id in slide1.xml.rels below. Its target
    // "../media/image1.png" is relative to "ppt/slides", so it leads to the entry
    // "ppt/media/image1.png".
    const std::string pic =
        R"(<p:pic><p:blipFill><a:blip r:embed="rA"/></p:blipFill><p:spPr><a:xfrm>)"
        R"(<a:off x="0" y="0"/><a:ext cx="6096000" cy="3429000"/></a:xfrm></p:spPr></p:pic>)";
    // The text goes into the XML unescaped, so it must hold no "&" or "<". Picture markup follows
    // the text shape inside the same shape tree.
    auto slide = [](const std::string& text, const std::string& pictures) {
      return "<p:sld><p:cSld><p:spTree><p:sp><p:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
             "<a:ext cx=\"1\" cy=\"1\"/></a:xfrm></p:spPr><p:txBody><a:p><a:r><a:t>" +
             text + "</a:t></a:r></a:p></p:txBody></p:sp>" + pictures +
             "</p:spTree></p:cSld></p:sld>";
    };
    const fs::path file = dir_.path() / "decks" / name;
    write_file(
        file, pptx::testing::zip_bytes({stored("ppt/slides/slide1.xml", slide("Welcome", pic)),
                                        stored("ppt/slides/_rels/slide1.xml.rels",
                                               "<Relationships><Relationship Id=\"rA\" "
                                               "Target=\"../media/image1.png\"/></Relationships>"),
                                        stored("ppt/slides/slide2.xml", slide("Announcements", "")),
                                        stored("ppt/media/image1.png", png)}));
    auto song = import_pptx_file(db_, workspace_, root(), file);
    EXPECT_TRUE(song) << (song ? "" : song.error());
    return song ? *song : db::SongRow{};
  }

  db::ProgramRow add_program(const std::string& title, const std::vector<std::string>& song_ids) {
    auto program = db::create_program(db_, workspace_, title);
    EXPECT_TRUE(program) << (program ? "" : db::db_error_display(program.error()));
    if (!program) return {};
    // Entries are added in the order of song_ids. One that fails is reported and the rest are
    // still tried.
    for (const std::string& id : song_ids) {
      auto entry = db::add_program_entry(db_, program->id, workspace_, id, std::nullopt);
      EXPECT_TRUE(entry) << (entry ? "" : db::db_error_display(entry.error()));
    }
    return *program;
  }

 private:
  // Declared before db_, so it is destroyed after it: the database object goes first, then the
  // folder object.
  TempDir dir_;
  db::Database db_;
  std::string workspace_;
};

inline core::SongBackground media_background(const std::string& media_id) {
  core::SongBackground background;
  background.kind = core::BackgroundKind::media;
  background.ref = media_id;
  background.dim = 20;
  return background;
}

}  // namespace velto::app::test_support
