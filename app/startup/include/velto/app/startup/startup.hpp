// Start-up: the setup hook, the start-up thread that builds the AppState off the main thread,
// the hand-back to the main thread that registers it (or records the failure) and emits
// "velto://ready" or "velto://boot-error" (boot_state.hpp). Log target "velto_lib::startup".
//
// Sequence: setup_app (main thread) restores the operator window's geometry, registers a pending
// BootState, resolves the data directory, logs "startup_begin", starts the start-up thread (the
// App owns it) and the 3-second watchdog. The thread runs build_app_state, lists what unfinished
// imports of an earlier run left, and posts finish_startup to the main thread, which registers
// the AppState, then marks the boot status ready and emits the event, and hands the removal of
// those leftovers to the blocking pool.
//
// Thread-safety: setup_app, begin_startup and finish_startup run on the main thread;
// run_startup_thread and build_app_state on the start-up thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "velto/app/context/app.hpp"
#include "velto/app/context/boot_state.hpp"
#include "velto/app/context/state.hpp"
#include "velto/base/result.hpp"
#include "velto/json/json.hpp"
#include "velto/shell/runtime.hpp"

namespace velto::app {

// The setup hook: restore_operator_window_geometry, then begin_startup. An error is fatal for
// the process.
shell::ShellResult<void> setup_app(App& app);

// Registers a pending BootState, resolves the data directory ("resolve app data dir: {error}"),
// logs "startup_begin", starts the start-up thread (owned by the App, joined before it goes)
// and spawns startup_watchdog.
shell::ShellResult<void> begin_startup(App& app);

// The start-up thread's body: build_app_state, then finish_startup posted to the main thread
// (dropped silently when the event loop has ended).
void run_startup_thread(App& app, std::filesystem::path app_data_dir);

using AppStateResult = velto::Result<std::unique_ptr<AppState>, std::string>;

// Builds the AppState in the data directory: the directory, "velto.db" (opened and migrated),
// first-run seeding, the built-in Bible translations, the live engine loaded with the current
// program, the cached lyrics configuration, the media directory and the LAN state channel. The
// first failure ends it with its text: "create app data dir: ", "database open failed: ",
// "bootstrap failed: ", "bible seed failed: ", "live load failed: ", "create media dir: ".
AppStateResult build_app_state(const std::filesystem::path& app_data_dir);

// What media, presentation and video imports of an earlier run may have left in the media store
// (import_leftovers.hpp): the temporary files (".import-…"), the download work folders
// (".tmp-yt-…") and the picture folders ("pptx/<id>") there when this run began.
struct ImportLeftovers {
  std::vector<std::filesystem::path> temp_files;
  std::vector<std::filesystem::path> download_folders;
  std::vector<std::filesystem::path> picture_folders;
};
ImportLeftovers find_import_leftovers(const std::filesystem::path& media_root);

// Removes of `leftovers` what no import of this process works on and nothing refers to, then
// logs "import_leftovers_removed temp_files={n} picture_folders={n} download_folders={n}".
void remove_import_leftovers(const db::Database& db, const ImportLeftovers& leftovers);

// On the main thread: registers the AppState, then records the outcome in the BootState (so a
// reader on any thread that sees ready finds the state), installs the output-window services and
// the "velto-media" responder and emits "velto://ready" (payload null), or logs
// "startup failed: {error}" and emits "velto://boot-error" with the error. Once ready it hands
// remove_import_leftovers of `leftovers` (found by the start-up thread) to the runtime's
// blocking pool.
void finish_startup(App& app, AppStateResult result, ImportLeftovers leftovers = {});

// The live output's progress as start-up reads it.
struct LiveProgress {
  std::uint64_t seq = 0;
  std::uint64_t entry_index = 0;
  std::uint64_t slide_index = 0;
  bool slide_cleared = false;
  std::optional<std::string> live_text;
};

// Whether the live output was already showing something when the application started (a restart
// during a service): a live position other than the start, a live text that is not blank, or a
// change counter above 0 while the slide layer is shown. A state that a program load has just
// reset (slide layer cleared at the start, nothing live) is no service, whatever its counter.
bool service_in_progress_of(const LiveProgress& progress);
// The same for the live snapshot of the state's engine; false when the snapshot cannot be built
// (no program loaded, a failed read).
bool service_in_progress(AppState& state);

}  // namespace velto::app
