#include "velto/app/startup/bootstrap.hpp"

#include <optional>

#include "velto/db/repo/programs.hpp"
#include "velto/db/repo/settings.hpp"
#include "velto/db/repo/songs.hpp"
#include "velto/db/repo/workspace.hpp"
#include "velto/shell/logging.hpp"

namespace velto::app {
namespace {

auto log() { return shell::logger("velto_lib::bootstrap"); }

// Runs a repository call; its error becomes the seeding failure text.
template <class T>
velto::Result<T, std::string> seeded(db::DbResult<T> r) {
  return velto::map_error(std::move(r), bootstrap_db_error_message);
}

}  // namespace

std::string bootstrap_db_error_message(const db::DbError& error) {
  return db::db_error_display(error);
}

velto::Result<SeededLibrary, std::string> seed_first_run_data(const db::Database& database) {
  log()->info("seed_workspace_begin");
  VELTO_TRY(db::LocalWorkspace workspace, seeded(db::ensure_workspace(database)));
  log()->info("seed_workspace_done workspace_id={}", workspace.id);

  log()->info("seed_settings_begin");
  VELTO_TRY(std::size_t lines, seeded(db::read_max_lines_per_slide(database)));
  log()->info("seed_settings_done max_lines_per_slide={}", lines);

  // One row tells whether the library is empty; the whole list would cost a large library most
  // of its start-up time.
  log()->info("seed_songs_list_begin");
  VELTO_TRY(const bool has_songs, seeded(db::has_live_songs(database, workspace.id)));
  log()->info("seed_songs_list_done has_songs={}", has_songs);

  if (!has_songs) {
    log()->info("seed_song_create_begin");
    VELTO_TRY_VOID(seeded(db::create_song(database, workspace.id, kSampleSongTitle,
                                          std::string(kSampleSongArtist), kSampleSongLyrics, lines,
                                          std::nullopt)));
    log()->info("seed_song_create_done");
  }

  // A clash with a live "Sunday Service" while the setting names no live program adopts that
  // program as the current one (ensure_current_program), so seeding never stops on it.
  log()->info("seed_program_begin");
  VELTO_TRY(db::ProgramRow program,
            seeded(db::ensure_current_program(database, workspace.id, kDefaultProgramTitle)));
  log()->info("seed_program_done program_id={}", program.id);

  log()->info("seed_entries_load_begin");
  VELTO_TRY(db::ProgramWithEntries loaded, seeded(db::load_program(database, program.id)));
  log()->info("seed_entries_load_done entry_count={}", loaded.entries.size());

  if (loaded.entries.empty()) {
    log()->info("seed_entry_add_begin");
    VELTO_TRY(std::vector<db::SongRow> now, seeded(db::list_songs(database, workspace.id)));
    if (!now.empty()) {
      VELTO_TRY_VOID(seeded(
          db::add_program_entry(database, program.id, workspace.id, now.front().id, std::nullopt)));
    }
    log()->info("seed_entry_add_done");
  }

  log()->info("seed_complete");
  return SeededLibrary{std::move(workspace.id), std::move(program.id)};
}

}  // namespace velto::app
