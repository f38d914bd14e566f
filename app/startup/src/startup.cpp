#include "velto/app/startup/startup.hpp"

#include <malloc.h>

#include <system_error>
#include <thread>

#include "velto/app/live/live_engine.hpp"
#include "velto/app/media/import_leftovers.hpp"
#include "velto/app/media/media_import.hpp"
#include "velto/app/media/media_scheme.hpp"
#include "velto/app/media/media_store.hpp"
#include "velto/app/online/desktop_config.hpp"
#include "velto/app/online/lyrics_cache.hpp"
#include "velto/app/packages/package_import.hpp"
#include "velto/app/secrets/user_key_store.hpp"
#include "velto/app/startup/bootstrap.hpp"
#include "velto/app/startup/run.hpp"
#include "velto/app/windows/live_fanout.hpp"
#include "velto/app/windows/output_windows.hpp"
#include "velto/app/youtube/youtube_import.hpp"
#include "velto/core/unicode_text.hpp"
#include "velto/db/repo/bible.hpp"
#include "velto/shell/logging.hpp"

namespace velto::app {
namespace {

auto log() { return shell::logger("velto_lib::startup"); }

// The start-up refresh of the desktop configuration. The task owns the state it works on: it may
// end after the application has gone.
shell::Task<void> desktop_config_refresh_task(std::shared_ptr<AppState> state) {
  co_await fetch_desktop_config(state->db, state->lyrics, state->http());
}

constexpr std::chrono::seconds kWatchdogDelay{3};

}  // namespace

shell::ShellResult<void> setup_app(App& app) {
  VELTO_TRY_VOID(restore_operator_window_geometry(app));
  VELTO_TRY_VOID(begin_startup(app));
  return {};
}

shell::ShellResult<void> begin_startup(App& app) {
  app.states.manage(std::make_shared<BootState>());
  std::filesystem::path dir = app.shell.paths().app_data_dir;
  if (dir.empty()) {
    return velto::unexpected(std::string("resolve app data dir: no per-user data directory"));
  }
  log()->info("startup_begin");
  // The thread hands its result to the main thread and ends; the App owns it and joins it before
  // anything it uses is destroyed (a window closed during a first run's seeding ends the event
  // loop while the thread still works). A failure to start it throws out of the setup hook,
  // which ends the process.
  app.startup_thread = std::jthread([&app, dir] { run_startup_thread(app, dir); });
  app.runtime.spawn(startup_watchdog(app, kWatchdogDelay));
  return {};
}

void run_startup_thread(App& app, std::filesystem::path app_data_dir) {
  auto result = std::make_shared<AppStateResult>(build_app_state(app_data_dir));
  // A first run's seeding (the bundled Bible above all) leaves some 20 MB freed in this thread's
  // malloc arena, which the allocator would keep for the rest of the process's life.
  (void)malloc_trim(0);
  // Listed before anything of this run can import: whatever is there now, an earlier run left.
  auto leftovers = std::make_shared<ImportLeftovers>();
  if (*result) *leftovers = find_import_leftovers((**result)->media_root());
  App* a = &app;
  (void)app.shell.post_to_main(
      [a, result, leftovers] { finish_startup(*a, std::move(*result), std::move(*leftovers)); });
}

AppStateResult build_app_state(const std::filesystem::path& app_data_dir) {
  std::error_code ec;
  std::filesystem::create_directories(app_data_dir, ec);
  if (ec) return velto::unexpected("create app data dir: " + ec.message());

  std::filesystem::path path = app_data_dir / "velto.db";
  log()->info("db_open_begin path={}", path.string());
  auto opened = db::open_library_database(path);
  if (!opened)
    return velto::unexpected("database open failed: " + db::db_error_display(opened.error()));
  db::Database database = std::move(*opened);
  log()->info("db_ready");

  auto seeded = seed_first_run_data(database);
  if (!seeded) return velto::unexpected("bootstrap failed: " + seeded.error());

  if (auto bibles = db::seed_bundled_bibles(database); !bibles) {
    return velto::unexpected("bible seed failed: " + db::db_error_display(bibles.error()));
  }
  // A first run has just written the whole bundled Bible through the page cache; a session
  // reads a chapter at a time, so those pages need not stay cached.
  db::release_cache_memory(database);
  log()->info("seed_done");

  auto state = std::make_unique<AppState>(seeded->workspace_id, database,
                                          shell::Watch<LanRemoteState>(LanRemoteState{}),
                                          seeded->program_id);
  if (auto live = load_live_program(state->live, database, seeded->program_id); !live) {
    return velto::unexpected("live load failed: " + live.error());
  }
  log()->info("live_ready");

  state->lyrics.set(load_cached_lyrics_config(database));

  auto media = ensure_media_dir(app_data_dir);
  if (!media) return velto::unexpected(media.error());
  // A package import that the last run did not finish leaves its staging folder: what it placed
  // in the store and no committed row refers to goes now.
  packages::recover_interrupted_package_imports(database, *media);
  state->set_media_root(std::move(*media));
  return state;
}

void finish_startup(App& app, AppStateResult result, ImportLeftovers leftovers) {
  std::shared_ptr<BootState> boot = managed_boot_state(app);
  if (result) {
    std::shared_ptr<AppState> state(std::move(*result));
    state->set_http(app.http);
    state->set_keys(app.keys);
    const bool in_progress = service_in_progress(*state);
    app.states.manage(state);
    // Output windows now take their first audience state and the stage-look state from the live
    // engine.
    install_output_window_services(app, live_output_window_services());
    // The "velto-media" scheme answers from the media store from now on.
    app.serve_media_request = serve_media_request;
    // Marked last: whoever sees the boot status ready, on any thread, finds the state registered
    // and the output services and media scheme in place.
    if (boot) boot->mark_ready(in_progress);
    log()->info("app_state_ready");
    // In the background: start-up and "velto://ready" never wait for the network.
    app.runtime.spawn(desktop_config_refresh_task(state));
    // What imports of the last run left when the process ended before they did goes now, off
    // the main thread.
    app.runtime.spawn_blocking([state, leftovers = std::move(leftovers)] {
      remove_import_leftovers(state->db, leftovers);
    });
    if (auto r = app.shell.emit(kReadyEvent, "null"); !r) {
      log()->warn("emit boot ready failed: {}", r.error());
    }
    return;
  }
  const std::string& error = result.error();
  if (boot) boot->set_error(error);
  log()->error("startup failed: {}", error);
  if (auto r = app.shell.emit(kBootErrorEvent, serialize_boot_error_event({error})); !r) {
    log()->warn("emit boot error failed: {}", r.error());
  }
}

ImportLeftovers find_import_leftovers(const std::filesystem::path& media_root) {
  ImportLeftovers found;
  found.temp_files = list_work_entries(media_root, kImportTempPrefix);
  found.download_folders = list_work_entries(media_root, kWorkDirPrefix);
  found.picture_folders = list_picture_folders(media_root);
  return found;
}

void remove_import_leftovers(const db::Database& db, const ImportLeftovers& leftovers) {
  const std::size_t temp_files = remove_unclaimed_work(leftovers.temp_files);
  const std::size_t downloads = remove_unclaimed_work(leftovers.download_folders);
  const std::size_t pictures = remove_unreferenced_picture_folders(db, leftovers.picture_folders);
  log()->info("import_leftovers_removed temp_files={} picture_folders={} download_folders={}",
              temp_files, pictures, downloads);
}

bool service_in_progress_of(const LiveProgress& p) {
  if (p.entry_index != 0 || p.slide_index != 0) return true;
  if (p.live_text && !core::is_blank(*p.live_text)) return true;
  return p.seq != 0 && !p.slide_cleared;
}

bool service_in_progress(AppState& state) {
  auto snapshot = current_live_snapshot(state.live, state.db);
  if (!snapshot) return false;  // "no program loaded", a failed read: no service to resume
  LiveProgress p;
  p.seq = snapshot->state.seq;
  p.entry_index = snapshot->state.entryIndex;
  p.slide_index = snapshot->state.slideIndex;
  p.slide_cleared = snapshot->state.slideCleared;
  p.live_text = std::move(snapshot->cues.liveText);
  return service_in_progress_of(p);
}

}  // namespace velto::app
