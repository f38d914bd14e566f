/*
 * Runs the cloud commands on the application state and lists their rows. Bodies that need only the
 * cloud services and the request are wrapped by WithCloud, which builds those services from the
 * state. Saving, autosync and restoring also need a way to write or read program packages, so they
 * have coroutines of their own that get one from packages_for. A restore goes on after the import:
 * it makes the imported program current, loads it into the live engine and emits the new state.
 */
#include "velto/app/commands/cloud_commands.hpp"

#include <optional>
#include <utility>
#include <vector>

#include "velto/app/cloud/account.hpp"
#include "velto/app/cloud/workspaces.hpp"
#include "velto/app/commands/command_table.hpp"
#include "velto/app/packages/package_export.hpp"
#include "velto/app/packages/package_import.hpp"
#include "velto/app/windows/live_fanout.hpp"
#include "velto/app/windows/operator_window.hpp"
#include "velto/base/mutex.hpp"

namespace velto::app::commands {
namespace {

// The library's own program packages (app/packages), on the state's library. A backup's package
// names no stage theme in its manifest.
class LibraryPackages final : public cloud::BackupPackages {
 public:
  explicit LibraryPackages(AppState& state) : state_(state) {}

  // Fills a package request from the state and the backup's own choices, then writes the package
  // to `output`. The package error is turned into text here, since the backup interface carries
  // errors as strings.
  Result<void, std::string> export_to_file(const Export& request,
                                           const std::filesystem::path& output) override {
    packages::PackageExportRequest r;
    r.workspace_id = state_.workspace_id;
    r.program_id = request.program_id;
    r.app_version = cloud::kAppVersion;
    r.whole_library = request.whole_library;
    r.include_videos = request.include_videos;
    auto written = packages::write_program_package(state_.db, state_.media_root(), r, output);
    if (!written) return unexpected(packages::package_error_display(written.error()));
    return {};
  }
  // Imports into the state's workspace and keeps only the program's id and title from the result.
  Result<protocol::ProgramImportedView, std::string> import_from_file(
      const std::filesystem::path& archive) override {
    auto imported = packages::import_program_package(state_.db, state_.media_root(),
                                                     state_.workspace_id, archive);
    if (!imported) return unexpected(packages::package_error_display(imported.error()));
    return protocol::ProgramImportedView{imported->program_id, imported->title};
  }

 private:
  // Not owned: the state must outlive this object, which a task may hold across suspensions.
  AppState& state_;
};

Mutex g_packages_mu;
std::shared_ptr<cloud::BackupPackages> g_packages_override GUARDED_BY(g_packages_mu);

// The stand-in a test put in place, else the state's library's own packages.
std::shared_ptr<cloud::BackupPackages> packages_for(AppState& state) {
  {
    MutexLock lock(g_packages_mu);
    if (g_packages_override) return g_packages_override;
  }
  // Made anew on each call; it holds no more than a reference to the state.
  return std::make_shared<LibraryPackages>(state);
}

// What the cloud bodies take from the state.
cloud::CloudServices cloud_services(AppState& state) {
  return cloud::CloudServices{state.db, state.http(), state.keys(), state.cloud_refresh};
}

// A cloud body as a command body: WithCloud<&body>::run takes the state where the body takes the
// cloud services, and passes the other arguments on.
template <auto Body>
struct WithCloud;
// Splits the body's type into its result and the parameters after the services. A body taking
// CloudServices and CloudAuthRequest gives run(AppState&, CloudAuthRequest), which command<> can
// take like any other body.
template <class Out, class... A, Out (*Body)(cloud::CloudServices, A...)>
struct WithCloud<Body> {
  static Out run(AppState& state, A... args) {
    // Not a coroutine itself: it hands back whatever the body returns, so it fits both the
    // asynchronous rows and the synchronous sign-out.
    return Body(cloud_services(state), std::move(args)...);
  }
};

// The packages live as long as the task that uses them.
shell::Task<Result<protocol::CloudBackupView, std::string>> save_backup(
    AppState& state, protocol::CloudSaveBackupRequest request) {
  auto packages = packages_for(state);
  // Awaited here rather than handing the inner task back, because this frame owns `packages`. The
  // current program is read when this line runs, not when the command was sent.
  auto saved = co_await cloud::cloud_save_backup(cloud_services(state), *packages,
                                                 state.current_program(), std::move(request));
  co_return saved;
}

// Takes the same path as save_backup; only the request type and the cloud body differ.
shell::Task<Result<protocol::CloudBackupView, std::string>> autosync_upload(
    AppState& state, protocol::CloudAutosyncRequest request) {
  auto packages = packages_for(state);
  auto saved = co_await cloud::cloud_autosync_upload(cloud_services(state), *packages,
                                                     state.current_program(), std::move(request));
  co_return saved;
}

}  // namespace

void set_backup_packages_for_tests(std::shared_ptr<cloud::BackupPackages> packages) {
  MutexLock lock(g_packages_mu);
  g_packages_override = std::move(packages);
}

// The order after the import matters: the live engine must load the imported program before the
// snapshot is read, or the state sent out would not be that of the restored program. An error at
// any step returns before the emit and the focus.
shell::Task<Result<protocol::ProgramImportedView, std::string>> cloud_restore_backup(
    App& app, AppState& state, protocol::CloudRestoreBackupRequest request) {
  using R = Result<protocol::ProgramImportedView, std::string>;
  auto packages = packages_for(state);
  auto imported =
      co_await cloud::restore_cloud_backup(cloud_services(state), *packages, std::move(request));
  if (!imported) co_return imported;
  state.set_current_program(imported->programId);
  if (auto loaded = load_live_program(state.live, state.db, imported->programId); !loaded) {
    co_return R(unexpected(std::move(loaded).error()));
  }
  auto snapshot = current_live_snapshot(state.live, state.db);
  if (!snapshot) co_return R(unexpected(std::move(snapshot).error()));
  emit_live_state(app, *snapshot);
  focus_operator_window(app);
  co_return imported;
}

// --- Cloud ---
std::span<const CommandRow> cloud_commands() {
  // Only the sign-in, sign-up and sign-out rows carry the cloud notice. Sign-out is also the only
  // row run synchronously.
  static const CommandRow rows[] = {
      command<Route::kAsync, &WithCloud<&cloud::cloud_sign_in>::run, StateArg,
              Request<protocol::CloudAuthRequest>>("cloud_sign_in", kOperator,
                                                   ChangeNotice::kCloud),
      command<Route::kAsync, &WithCloud<&cloud::cloud_sign_up>::run, StateArg,
              Request<protocol::CloudAuthRequest>>("cloud_sign_up", kOperator,
                                                   ChangeNotice::kCloud),
      command<Route::kSync, &WithCloud<&cloud::cloud_sign_out>::run, StateArg>(
          "cloud_sign_out", kOperator, ChangeNotice::kCloud),
      command<Route::kAsync, &WithCloud<&cloud::cloud_auth_status>::run, StateArg>(
          "cloud_auth_status", kOperator),
      command<Route::kAsync, &WithCloud<&cloud::cloud_realtime_session>::run, StateArg>(
          "cloud_realtime_session", kOperator),
      command<Route::kAsync, &WithCloud<&cloud::cloud_list_backups>::run, StateArg,
              OptionalRequest<protocol::CloudListBackupsRequest>>("cloud_list_backups", kOperator),
      command<Route::kAsync, &save_backup, StateArg, Request<protocol::CloudSaveBackupRequest>>(
          "cloud_save_backup", kOperator),
      command<Route::kAsync, &autosync_upload, StateArg, Request<protocol::CloudAutosyncRequest>>(
          "cloud_autosync_upload", kOperator),
      command<Route::kAsync, &cloud_restore_backup, AppArg, StateArg,
              Request<protocol::CloudRestoreBackupRequest>>("cloud_restore_backup", kOperator),
      command<Route::kAsync, &WithCloud<&cloud::cloud_delete_backup>::run, StateArg,
              Request<protocol::CloudDeleteBackupRequest>>("cloud_delete_backup", kOperator),
      command<Route::kAsync, &WithCloud<&cloud::cloud_list_workspaces>::run, StateArg>(
          "cloud_list_workspaces", kOperator),
      command<Route::kAsync, &WithCloud<&cloud::cloud_create_workspace>::run, StateArg,
              Request<protocol::CloudCreateWorkspaceRequest>>("cloud_create_workspace", kOperator),
      command<Route::kAsync, &WithCloud<&cloud::cloud_list_workspace_members>::run, StateArg,
              Request<protocol::CloudWorkspaceIdRequest>>("cloud_list_workspace_members",
                                                          kOperator),
      command<Route::kAsync, &WithCloud<&cloud::cloud_invite_workspace_member>::run, StateArg,
              Request<protocol::CloudInviteMemberRequest>>("cloud_invite_workspace_member",
                                                           kOperator),
      command<Route::kAsync, &WithCloud<&cloud::cloud_remove_workspace_member>::run, StateArg,
              Request<protocol::CloudRemoveMemberRequest>>("cloud_remove_workspace_member",
                                                           kOperator),
  };
  return rows;
}

}  // namespace velto::app::commands
