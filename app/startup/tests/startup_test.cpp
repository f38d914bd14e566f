// Start-up over the headless shell with temporary XDG folders: boot status, the start-up thread
// and its hand-back, the ready and boot-error events, and the application state it registers.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app_test_support.hpp"
#include "log_capture.hpp"
#include "velto/app/commands/dispatcher.hpp"
#include "velto/app/media/media_store.hpp"
#include "velto/app/online/lyrics_cache.hpp"
#include "velto/app/startup/bootstrap.hpp"
#include "velto/app/startup/startup.hpp"
#include "velto/db/repo/settings.hpp"
#include "velto/db/statement.hpp"
#include "velto/shell/logging.hpp"

namespace velto::app {
namespace {

using testing::count_rows;
using testing::LogCapture;
using testing::TempHome;

// The data folder that a launch in this home uses. Tests plant files here before a launch and open
// velto.db here after it, so the last component has to match the folder the shell derives from
// kIdentifier.
std::filesystem::path data_dir(const TempHome& home) {
  return home.root() / "data" / "app.velto.desktop";
}

// Creates missing parent folders and replaces a file that is already there. The stream is a
// temporary, so the text is flushed and the file closed before the function returns and a launch
// can read it.
void write_file(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// One launch of the application over the headless shell, in the home's folders.
struct Launch {
  // The shell's folders are worked out here from the identifier alone, so a TempHome has to be in
  // place before a Launch is constructed. The declaration order matters too: app is built from
  // shell and runtime, and members are destroyed in reverse, so app goes first.
  shell::HeadlessShell shell{shell::ShellPaths::for_identifier(kIdentifier)};
  shell::Runtime runtime{1, 1};
  App app{shell, runtime, testing::fixture_context(), {}, {}, {}};

  // Set at construction, so the filter is in place before setup_app looks at any saved window
  // state.
  Launch() { shell.window_state().set_label_filter(window_state_label_filter); }
  // Runs before the members are destroyed, so the runtime is stopped while the app and the shell
  // that its work may use still exist.
  ~Launch() { runtime.stop(); }

  // The window is hidden unless asked otherwise, which the visibility tests rely on. The downcast
  // holds because the shell here is a HeadlessShell.
  shell::HeadlessWindow* open_operator(bool visible = false) {
    shell::WindowConfig c = operator_window_config();
    c.visible = visible;
    return static_cast<shell::HeadlessWindow*>(shell.create_window(c).value());
  }
  // Before setup_app has registered a boot state this gives "no boot state", which equals none of
  // the JSON statuses, so a failed comparison shows what was missing.
  std::string status() {
    auto boot = managed_boot_state(app);
    return boot ? serialize_boot_status(boot_status(*boot)) : "no boot state";
  }
  // Pumps the main-thread queue until start-up has handed its result back.
  void wait_for_boot() {
    // The minute is only an upper bound against a hang. Running out of time is not reported here;
    // the caller's own check of the status then fails with "pending". Without a boot state the
    // loop ends at once, because the status is not the pending text.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (status() == R"({"kind":"pending"})" && std::chrono::steady_clock::now() < deadline) {
      shell.pump_for(std::chrono::milliseconds(20));
    }
    // Work may still be queued when the status changes, so one more pump delivers it before a test
    // reads the recorded emits.
    shell.pump();
  }
  // Returns copies in the order they were recorded, so the result stays valid when later pumping
  // adds to shell.emits.
  std::vector<shell::HeadlessShell::RecordedEmit> emits_of(const std::string& event) const {
    std::vector<shell::HeadlessShell::RecordedEmit> out;
    for (const auto& e : shell.emits) {
      if (e.event == event) out.push_back(e);
    }
    return out;
  }
};

// Gives the payload as compact JSON text. An explicit null yields "null" while a missing member
// yields "absent", so a test can tell the two apart. An envelope that does not parse records a
// failure and yields an empty string.
std::string payload_of(const std::string& envelope) {
  auto v = json::parse_value(envelope);
  EXPECT_TRUE(v.has_value()) << envelope;
  if (!v) return "";
  const json::Value* p = v->find("payload");
  return p ? json::write_compact(*p) : "absent";
}

// A first launch that boots to the end, then `sql` run on the library it left.
void boot_once_then_run(const TempHome& home, const std::string& sql) {
  {
    // The inner scope ends this launch before the library is opened again below, so the SQL is not
    // run beside a live application.
    Launch first;
    // A failed ASSERT returns from this helper alone, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop their test as well.
    ASSERT_TRUE(setup_app(first.app).has_value());
    first.wait_for_boot();
  }
  auto db = db::open_library_database(data_dir(home) / "velto.db");
  ASSERT_TRUE(db.has_value());
  // Holds the connection's lock while the raw connection is in use. It is declared after db, so it
  // is released before the database goes.
  auto guard = db::lock_connection(*db);
  ASSERT_TRUE(db::execute_batch(guard.connection(), sql).has_value()) << sql;
}

// ---- the whole start-up ----

TEST(Startup, FreshStartIsPendingThenReadyAndSeedsTheLibrary) {
  TempHome home;
  // Capturing starts before the launch so that the first marker, startup_begin, is not missed.
  LogCapture log({"velto_lib::startup", "velto_lib::bootstrap"});
  Launch l;
  l.open_operator();
  ASSERT_TRUE(setup_app(l.app).has_value());
  // Pending is certain here however fast the start-up thread is: its result is handed back through
  // the main-thread queue, and nothing has pumped that queue yet.
  EXPECT_EQ(l.status(), R"({"kind":"pending"})");
  EXPECT_EQ(managed_app_state(l.app), nullptr);

  l.wait_for_boot();
  EXPECT_EQ(l.status(), R"({"kind":"ready","serviceInProgress":false})");
  std::shared_ptr<AppState> state = managed_app_state(l.app);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->media_root(), data_dir(home) / "media");
  EXPECT_TRUE(std::filesystem::is_directory(state->media_root()));
  EXPECT_TRUE(std::filesystem::exists(data_dir(home) / "velto.db"));
  EXPECT_FALSE(state->workspace_id.empty());
  ASSERT_TRUE(state->current_program().has_value());
  // The live state must have loaded the same program that the application state calls current, not
  // merely some program.
  EXPECT_EQ(state->live.program_id(), state->current_program());
  EXPECT_EQ(state->ping_count(), 0u);
  EXPECT_EQ(state->lan_state.borrow(), LanRemoteState{});
  EXPECT_EQ(state->lyrics.get().config, default_lyrics_config());
  EXPECT_EQ(state->lyrics.get().fetched_at, std::nullopt);
  EXPECT_EQ(count_rows(state->db, "SELECT COUNT(*) FROM songs"), 1);
  EXPECT_EQ(count_rows(state->db, "SELECT COUNT(*) FROM program_entries"), 1);
  // A lower bound rather than an exact count: it shows that the built-in translations were
  // imported without tying the test to their exact size.
  EXPECT_GT(count_rows(state->db, "SELECT COUNT(*) FROM bible_verses"), 30000);
  EXPECT_EQ(count_rows(state->db, "SELECT COUNT(*) FROM live_state"), 1);

  auto ready = l.emits_of(kReadyEvent);
  ASSERT_EQ(ready.size(), 1u);
  // An empty label marks an event sent to all windows rather than to one.
  EXPECT_EQ(ready[0].label, "");
  EXPECT_EQ(payload_of(ready[0].envelope), "null");
  EXPECT_TRUE(l.emits_of(kBootErrorEvent).empty());

  const std::string db_path = (data_dir(home) / "velto.db").string();
  const std::vector<std::string> markers = {
      "velto_lib::startup|info|startup_begin",
      "velto_lib::startup|info|db_open_begin path=" + db_path,
      "velto_lib::startup|info|db_ready",
      "velto_lib::bootstrap|info|seed_songs_list_done has_songs=false",
      "velto_lib::bootstrap|info|seed_entries_load_done entry_count=0",
      "velto_lib::bootstrap|info|seed_complete",
      "velto_lib::startup|info|seed_done",
      "velto_lib::startup|info|live_ready",
      "velto_lib::startup|info|app_state_ready",
  };
  // Kept in a local because the iterators below point into it for the whole loop.
  auto lines = log.lines();
  auto at = lines.begin();
  for (const auto& m : markers) {
    // Each search starts at the previous hit, so unrelated lines may lie between two markers, but
    // a marker logged before its predecessor is not found. For example, if db_ready came before
    // db_open_begin, the search for db_ready would start after it and reach the end. Starting on
    // the hit itself does no harm because the markers all differ.
    at = std::find(at, lines.end(), m);
    ASSERT_NE(at, lines.end()) << "missing or out of order: " << m;
  }
}

// Two launches share one home. Equal row counts before and after the second show that it added
// nothing, and the log shows that it found the existing song and entry instead of creating them.
TEST(Startup, SecondStartSeedsNothingAndReportsOneSongAndOneEntry) {
  TempHome home;
  {
    Launch first;
    first.open_operator();
    ASSERT_TRUE(setup_app(first.app).has_value());
    first.wait_for_boot();
    ASSERT_EQ(first.status(), R"({"kind":"ready","serviceInProgress":false})");
  }
  // This connection stays open through the second launch, so both sets of counts are read through
  // the same one.
  auto db = db::open_library_database(data_dir(home) / "velto.db");
  ASSERT_TRUE(db.has_value());
  const char* kTables[] = {"workspace", "songs",           "slide_groups", "arrangements",
                           "programs",  "program_entries", "bible_verses", "settings"};
  std::vector<std::int64_t> before;
  for (const char* t : kTables)
    before.push_back(count_rows(*db, std::string("SELECT COUNT(*) FROM ") + t));

  // Created after the first launch has ended, so the lines of its seeding are not captured and the
  // checks for missing "begin" lines concern the second launch alone.
  LogCapture log({"velto_lib::startup", "velto_lib::bootstrap"});
  Launch second;
  second.open_operator();
  ASSERT_TRUE(setup_app(second.app).has_value());
  second.wait_for_boot();
  EXPECT_EQ(second.status(), R"({"kind":"ready","serviceInProgress":false})");
  EXPECT_TRUE(log.contains("velto_lib::bootstrap|info|seed_songs_list_done has_songs=true"));
  EXPECT_TRUE(log.contains("velto_lib::bootstrap|info|seed_entries_load_done entry_count=1"));
  EXPECT_FALSE(log.contains("velto_lib::bootstrap|info|seed_song_create_begin"));
  EXPECT_FALSE(log.contains("velto_lib::bootstrap|info|seed_entry_add_begin"));
  std::vector<std::int64_t> after;
  for (const char* t : kTables)
    after.push_back(count_rows(*db, std::string("SELECT COUNT(*) FROM ") + t));
  EXPECT_EQ(after, before);
}

TEST(Startup, RestartDuringAServiceReportsServiceInProgress) {
  TempHome home;
  // The edit leaves the stored row as a service would that was interrupted on its second slide:
  // index 1, the slide not cleared, the counter at 7. A slide index other than 0 is enough for the
  // service to count as in progress.
  ASSERT_NO_FATAL_FAILURE(
      boot_once_then_run(home,
                         "UPDATE live_state SET slide_index = 1, slide_cleared = 0, "
                         "seq = 7 WHERE id = 1"));
  Launch second;
  ASSERT_TRUE(setup_app(second.app).has_value());
  second.wait_for_boot();
  EXPECT_EQ(second.status(), R"({"kind":"ready","serviceInProgress":true})");
  auto state = managed_app_state(second.app);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->live.state().slide_index, 1u);
  EXPECT_EQ(state->live.state().seq, 7u);  // a load of the stored program keeps the counter
}

// ---- failures ----

TEST(Startup, DatabaseThatCannotBeOpenedEndsInTheErrorStatusAndTheBootErrorEvent) {
  TempHome home;
  // The file needs content: SQLite takes an empty file for a new database, whereas 4096 bytes
  // without its header are refused as not a database.
  write_file(data_dir(home) / "velto.db", std::string(4096, 'x'));
  LogCapture log({"velto_lib::startup"});
  Launch l;
  l.open_operator();
  ASSERT_TRUE(setup_app(l.app).has_value());
  l.wait_for_boot();

  // The same text has to reach the status, the event and the log. It contains nothing that JSON
  // escapes, so it can be spliced into the expected strings as it is.
  const std::string message = "database open failed: sqlite: file is not a database";
  EXPECT_EQ(l.status(), R"({"kind":"error","message":")" + message + R"("})");
  auto errors = l.emits_of(kBootErrorEvent);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(payload_of(errors[0].envelope), R"({"message":")" + message + R"("})");
  EXPECT_TRUE(l.emits_of(kReadyEvent).empty());
  // After a failure the boot state is there but no application state is, so commands that need the
  // latter cannot find a half-built one.
  EXPECT_EQ(managed_app_state(l.app), nullptr);
  EXPECT_TRUE(log.contains("velto_lib::startup|error|startup failed: " + message));
  EXPECT_FALSE(log.contains("velto_lib::startup|info|app_state_ready"));

  // The status stays error.
  l.shell.pump_for(std::chrono::milliseconds(50));
  EXPECT_EQ(l.status(), R"({"kind":"error","message":")" + message + R"("})");
}

TEST(Startup, DataDirectoryThatCannotBeCreatedFailsWithItsOwnText) {
  TempHome home;
  // A plain file in the folder's place makes creation fail for any user, even root, which taking
  // away permissions would not.
  write_file(home.root() / "data", "a file where the data folder should be");
  Launch l;
  ASSERT_TRUE(setup_app(l.app).has_value());
  l.wait_for_boot();
  auto boot = managed_boot_state(l.app);
  ASSERT_NE(boot, nullptr);
  // Kept in a local because the error pointer below points into it.
  BootStatus status = boot_status(*boot);
  auto* error = std::get_if<BootStatus::Error>(&status.value);
  ASSERT_NE(error, nullptr);
  // rfind with position 0 tests for a prefix. What follows the prefix comes from the system and
  // may vary, so it is not compared.
  EXPECT_EQ(error->message.rfind("create app data dir: ", 0), 0u) << error->message;
  auto events = l.emits_of(kBootErrorEvent);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(payload_of(events[0].envelope), serialize_boot_error_event({error->message}));
}

TEST(Startup, MediaDirectoryThatCannotBeCreatedFailsWithItsOwnText) {
  TempHome home;
  // Writing this file also creates the data folder, so start-up gets past that step and fails at
  // the media folder instead.
  write_file(data_dir(home) / "media", "a file where the media folder should be");
  Launch l;
  ASSERT_TRUE(setup_app(l.app).has_value());
  l.wait_for_boot();
  auto boot = managed_boot_state(l.app);
  ASSERT_NE(boot, nullptr);
  BootStatus status = boot_status(*boot);
  auto* error = std::get_if<BootStatus::Error>(&status.value);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->message.rfind("create media dir: ", 0), 0u) << error->message;
}

TEST(Startup, UnreadableLiveStateFailsWithTheLiveLoadText) {
  TempHome home;
  // The file is still a valid database without this table, so opening it succeeds and the failure
  // comes from the later live load.
  ASSERT_NO_FATAL_FAILURE(boot_once_then_run(home, "DROP TABLE live_state"));
  Launch second;
  ASSERT_TRUE(setup_app(second.app).has_value());
  second.wait_for_boot();
  auto boot = managed_boot_state(second.app);
  ASSERT_NE(boot, nullptr);
  BootStatus status = boot_status(*boot);
  auto* error = std::get_if<BootStatus::Error>(&status.value);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->message, "live load failed: sqlite: no such table: live_state");
}

// ---- set-up and the operator window ----

TEST(SetupApp, DamagedWindowStateFileCountsAsNoSavedState) {
  TempHome home;
  // The JSON breaks off inside an array, so the file exists and can be read but does not parse.
  write_file(home.root() / "config" / "app.velto.desktop" / ".window-state.json",
             "{\"operator\": [1,");
  Launch l;
  l.shell.set_monitors({shell::MonitorInfo{0, "fake", 1920, 1080, 0, 0, 1.0, true}});
  auto* op = l.open_operator();
  // Taken before set-up, so the later comparison shows that the damaged file changed nothing.
  const shell::Size size = op->inner_size();
  ASSERT_TRUE(setup_app(l.app).has_value());
  EXPECT_EQ(op->inner_size(), size);
  EXPECT_FALSE(op->is_visible());
  l.wait_for_boot();
  EXPECT_EQ(l.status(), R"({"kind":"ready","serviceInProgress":false})");
}

TEST(SetupApp, RestoresSavedGeometryButNotVisibility) {
  TempHome home;
  // The file says visible is true on purpose: the window must take its size and position from here
  // and still stay hidden.
  write_file(home.root() / "config" / "app.velto.desktop" / ".window-state.json",
             R"({"operator":{"width":1400,"height":900,"x":40,"y":50,"maximized":false,)"
             R"("visible":true,"decorated":true,"fullscreen":false}})");
  LogCapture log({"velto_lib::startup"});
  Launch l;
  // The saved rectangle fits this 1920 by 1080 monitor, since 40 + 1400 = 1440 and 50 + 900 = 950,
  // so it can be restored unchanged.
  l.shell.set_monitors({shell::MonitorInfo{0, "fake", 1920, 1080, 0, 0, 1.0, true}});
  auto* op = l.open_operator();
  ASSERT_TRUE(setup_app(l.app).has_value());
  // Checked without pumping first, so the geometry has to be applied within setup_app itself and
  // not by queued work.
  EXPECT_EQ(op->inner_size(), (shell::Size{1400, 900}));
  EXPECT_EQ(op->outer_position(), (shell::Position{40, 50}));
  EXPECT_FALSE(op->is_visible());
  EXPECT_TRUE(log.contains("velto_lib::startup|info|operator_window_geometry_restored"));
  // The start-up thread uses the App until it has handed its outcome back, so the test waits for
  // that before the Launch is destroyed.
  l.wait_for_boot();
}

// Restoring geometry needs an operator window but booting does not: its absence must neither fail
// set-up nor keep the status from becoming ready.
TEST(SetupApp, WithoutAnOperatorWindowStillRegistersTheBootStateAndStarts) {
  TempHome home;
  Launch l;
  ASSERT_TRUE(setup_app(l.app).has_value());
  EXPECT_NE(managed_boot_state(l.app), nullptr);
  l.wait_for_boot();
  EXPECT_EQ(l.status(), R"({"kind":"ready","serviceInProgress":false})");
}

// The page never shows the window here (the headless shell runs no page): the watchdog that
// set-up starts shows it, with its saved geometry, and warns once.
TEST(SetupApp, WatchdogShowsTheOperatorWindowThatNoPageShows) {
  TempHome home;
  LogCapture log({"velto_lib::startup"});
  Launch l;
  auto* op = l.open_operator();
  ASSERT_TRUE(setup_app(l.app).has_value());
  l.wait_for_boot();
  // The watchdog waits 3 seconds, so 30 leaves room for a slow machine. The loop has to pump,
  // because the main-thread queue does not run by itself here.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!op->is_visible() && std::chrono::steady_clock::now() < deadline) {
    l.shell.pump_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(op->is_visible());
  // Matched by its beginning, so whatever follows on the line does not matter. The count of one
  // shows that the watchdog does not warn repeatedly.
  EXPECT_EQ(
      log.count_starting("velto_lib::startup|warning|operator still hidden after 3s; restoring "
                         "geometry then showing"),
      1u);
}

// ---- the boot_status command ----

shell::Call boot_status_call(std::string* answer, bool* ok) {
  shell::Call c;
  c.window_label = "operator";
  c.command = "boot_status";
  c.args_json = "{}";
  c.own_origin = true;
  // The reply writes through the two pointers, possibly only when the queue is pumped, so the
  // caller's variables have to outlive the answer. Each test step pumps before it reads them.
  c.reply = shell::Reply("boot_status", [answer, ok](bool success, std::string json) {
    *ok = success;
    *answer = std::move(json);
  });
  return c;
}

TEST(BootStatusCommand, AnswersBeforeAndAfterStartUp) {
  TempHome home;
  Launch l;
  std::string answer;
  bool ok = false;
  {
    shell::Call c = boot_status_call(&answer, &ok);
    // True means that the command name was known, not that the command succeeded: here the handler
    // accepts the call and its answer is still an error, because no boot state is registered yet.
    EXPECT_TRUE(invoke_handler(l.app, c));
  }
  l.shell.pump();
  EXPECT_FALSE(ok);
  EXPECT_EQ(answer,
            "\"state not managed for field `boot` on command `boot_status`. You must call "
            "`.manage()` before using this command\"");

  ASSERT_TRUE(setup_app(l.app).has_value());
  {
    shell::Call c = boot_status_call(&answer, &ok);
    EXPECT_TRUE(invoke_handler(l.app, c));
  }
  l.shell.pump();
  EXPECT_TRUE(ok);
  // Both answers are right, because the pump that delivers the reply may also run the hand-back of
  // a start-up that has already finished.
  EXPECT_TRUE(answer == R"({"kind":"pending"})" ||
              answer == R"({"kind":"ready","serviceInProgress":false})")
      << answer;
  l.wait_for_boot();
  {
    shell::Call c = boot_status_call(&answer, &ok);
    EXPECT_TRUE(invoke_handler(l.app, c));
  }
  l.shell.pump();
  EXPECT_EQ(answer, R"({"kind":"ready","serviceInProgress":false})");
}

// A reader on another thread (an asynchronous command, the harness, a later LAN server) that sees
// the boot status ready must find the application state registered. Two more threads keep the
// registry's lock busy, as lookups by commands on the runtime do, so that a registration that
// came after the ready flag would be seen missing.
TEST(FinishStartup, TheStateIsRegisteredBeforeTheBootStatusSaysReady) {
  TempHome home;
  // One database serves all the rounds below, so a round costs little more than its threads and
  // its registrations.
  auto db = db::open_library_database(home.root() / "velto.db");
  ASSERT_TRUE(db) << db.error().to_string();
  Launch l;
  // The order under test can only be caught out by timing, so a single round would prove little.
  constexpr int kStarts = 300;
  // A plain int is enough: one thread per round writes it, and that thread is joined before the
  // next round starts and before the final check.
  int seen_ready_without_state = 0;
  for (int i = 0; i < kStarts; ++i) {
    // A new App for each round, because the check needs a registry that holds no application state
    // yet.
    App app{l.shell, l.runtime, testing::fixture_context(), {}, {}, {}};
    auto boot = std::make_shared<BootState>();
    app.states.manage(boot);
    auto state =
        std::make_unique<AppState>("w", *db, shell::Watch<LanRemoteState>(LanRemoteState{}), "p");
    std::atomic<bool> stop{false};
    std::atomic<int> running{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
      // The threads capture this round's locals by reference, which holds because they are all
      // joined before the round ends.
      threads.emplace_back([&] {
        ++running;
        while (!stop) (void)app.states.get<BootState>();
      });
    }
    threads.emplace_back([&] {
      ++running;
      // Spins without sleeping, so that the lookup follows the flag as closely as possible and a
      // late registration would be noticed.
      while (!boot->ready()) {
      }
      if (managed_app_state(app) == nullptr) ++seen_ready_without_state;
    });
    // Waits until all three threads are running. Otherwise finish_startup could be over before the
    // reader starts, and the round would test nothing.
    while (running < 3) {
    }
    finish_startup(app, std::move(state));
    // Ends the two lookup threads. The reader leaves its loop by itself once finish_startup has
    // marked the boot state ready.
    stop = true;
    for (auto& t : threads) t.join();
    // Runs what was queued on the main thread during this round while its App still exists.
    l.shell.pump();
  }
  EXPECT_EQ(seen_ready_without_state, 0) << "of " << kStarts << " start-ups";
}

// ---- values ----

TEST(BootStatusJson, VariantsAreTaggedByKind) {
  struct Case {
    BootStatus status;
    std::string json;
  };
  // The error case contains quotes and a newline, which must come out escaped. The expected text
  // is a raw string, so its backslashes are literal characters of the JSON.
  const Case cases[] = {
      {{BootStatus::Pending{}}, R"({"kind":"pending"})"},
      {{BootStatus::Ready{false}}, R"({"kind":"ready","serviceInProgress":false})"},
      {{BootStatus::Ready{true}}, R"({"kind":"ready","serviceInProgress":true})"},
      {{BootStatus::Error{"database open failed: sqlite: \"x\"\n"}},
       R"({"kind":"error","message":"database open failed: sqlite: \"x\"\n"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(serialize_boot_status(c.status), c.json);
  EXPECT_EQ(serialize_boot_error_event({"bootstrap failed: sqlite: no such table: songs"}),
            R"({"message":"bootstrap failed: sqlite: no such table: songs"})");
}

TEST(BootStatus, ErrorIsReportedBeforeReadiness) {
  BootState boot;
  EXPECT_EQ(serialize_boot_status(boot_status(boot)), R"({"kind":"pending"})");
  boot.mark_ready(true);
  EXPECT_EQ(serialize_boot_status(boot_status(boot)),
            R"({"kind":"ready","serviceInProgress":true})");
  // The state is already marked ready at this point, so the error has to win over readiness and
  // not just over pending.
  boot.set_error("live load failed: not found: program");
  EXPECT_EQ(serialize_boot_status(boot_status(boot)),
            R"({"kind":"error","message":"live load failed: not found: program"})");
}

TEST(ServiceInProgress, FollowsTheLivePositionTextAndShownChanges) {
  struct Case {
    LiveProgress progress;
    bool expected;
  };
  // A position other than 0 or a text that is not blank counts by itself. A raised counter counts
  // only while the slide is not cleared: 3 with false is a service, 1 with true is not. The blank
  // texts hold a no-break space, an em space and an ideographic space, so blankness has to be
  // judged by Unicode white space and not by ASCII alone.
  const Case cases[] = {
      {{0, 0, 0, false, std::nullopt}, false},
      {{0, 0, 0, false, std::string(" \n\t\u00a0\u2003")}, false},
      {{0, 0, 0, false, std::string("A")}, true},
      {{0, 0, 1, true, std::nullopt}, true},
      {{0, 2, 0, true, std::nullopt}, true},
      {{3, 0, 0, false, std::nullopt}, true},
      // A program load that reset the state raised the counter but shows nothing.
      {{1, 0, 0, true, std::nullopt}, false},
      {{9, 0, 0, true, std::string("\u3000")}, false},
      {{9, 0, 0, true, std::string("Amazing grace")}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(service_in_progress_of(c.progress), c.expected)
        << "seq=" << c.progress.seq << " entry=" << c.progress.entry_index
        << " slide=" << c.progress.slide_index << " cleared=" << c.progress.slide_cleared;
  }
}

TEST(EnsureMediaDir, CreatesMediaWithItsParents) {
  TempHome home;
  // Neither "a" nor "b" exists yet, so the whole chain has to be created and not just the last
  // folder.
  auto media = ensure_media_dir(home.root() / "a" / "b");
  ASSERT_TRUE(media.has_value()) << media.error();
  EXPECT_EQ(*media, home.root() / "a" / "b" / "media");
  EXPECT_TRUE(std::filesystem::is_directory(*media));
  EXPECT_TRUE(ensure_media_dir(home.root() / "a" / "b").has_value());  // already there
}

}  // namespace
}  // namespace velto::app
