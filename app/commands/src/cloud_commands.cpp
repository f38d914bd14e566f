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

// The library's own program packages (app/packages). A backup's package names no stage theme in
// its manifest.
class LibraryPackages final : public cloud::BackupPackages {
 public:
  Result<void, std::string> export_to_file(AppState& state, const Export& request,
                                           const std::filesystem::path& output) override {
    packages::PackageExportRequest r;
    r.workspace_id = state.workspace_id;
    r.program_id = request.program_id;
    r.app_version = cloud::kAppVersion;
    r.whole_library = request.whole_library;
    r.include_videos = request.include_videos;
    auto written = packages::write_program_package(state.db, state.media_root(), r, output);
    if (!written) return unexpected(packages::package_error_display(written.error()));
    return {};
  }
  Result<protocol::ProgramImportedView, std::string> import_from_file(
      AppState& state, const std::filesystem::path& archive) override {
    auto imported =
        packages::import_program_package(state.db, state.media_root(), state.workspace_id, archive);
    if (!imported) return unexpected(packages::package_error_display(imported.error()));
    return protocol::ProgramImportedView{imported->program_id, imported->title};
  }
};

Mutex g_packages_mu;
std::shared_ptr<cloud::BackupPackages> g_packages_override GUARDED_BY(g_packages_mu);

std::shared_ptr<cloud::BackupPackages> packages_in_use() {
  MutexLock lock(g_packages_mu);
  if (g_packages_override) return g_packages_override;
  static const std::shared_ptr<cloud::BackupPackages> own = std::make_shared<LibraryPackages>();
  return own;
}

shell::Task<Result<protocol::CloudBackupView, std::string>> save_backup(
    AppState& state, protocol::CloudSaveBackupRequest request) {
  auto packages = packages_in_use();
  auto saved = co_await cloud::cloud_save_backup(state, *packages, std::move(request));
  co_return saved;
}

shell::Task<Result<protocol::CloudBackupView, std::string>> autosync_upload(
    AppState& state, protocol::CloudAutosyncRequest request) {
  auto packages = packages_in_use();
  auto saved = co_await cloud::cloud_autosync_upload(state, *packages, std::move(request));
  co_return saved;
}

}  // namespace

cloud::BackupPackages& backup_packages() { return *packages_in_use(); }

void set_backup_packages_for_tests(std::shared_ptr<cloud::BackupPackages> packages) {
  MutexLock lock(g_packages_mu);
  g_packages_override = std::move(packages);
}

shell::Task<Result<protocol::ProgramImportedView, std::string>> cloud_restore_backup(
    App& app, AppState& state, protocol::CloudRestoreBackupRequest request) {
  using R = Result<protocol::ProgramImportedView, std::string>;
  auto packages = packages_in_use();
  auto imported = co_await cloud::restore_cloud_backup(state, *packages, std::move(request));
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
  static const CommandRow rows[] = {
      command<Route::kAsync, &cloud::cloud_sign_in, StateArg, Request<protocol::CloudAuthRequest>>(
          "cloud_sign_in"),
      command<Route::kAsync, &cloud::cloud_sign_up, StateArg, Request<protocol::CloudAuthRequest>>(
          "cloud_sign_up"),
      command<Route::kSync, &cloud::cloud_sign_out, StateArg>("cloud_sign_out"),
      command<Route::kAsync, &cloud::cloud_auth_status, StateArg>("cloud_auth_status"),
      command<Route::kAsync, &cloud::cloud_realtime_session, StateArg>("cloud_realtime_session"),
      command<Route::kAsync, &cloud::cloud_list_backups, StateArg,
              OptionalRequest<protocol::CloudListBackupsRequest>>("cloud_list_backups"),
      command<Route::kAsync, &save_backup, StateArg, Request<protocol::CloudSaveBackupRequest>>(
          "cloud_save_backup"),
      command<Route::kAsync, &autosync_upload, StateArg, Request<protocol::CloudAutosyncRequest>>(
          "cloud_autosync_upload"),
      command<Route::kAsync, &cloud_restore_backup, AppArg, StateArg,
              Request<protocol::CloudRestoreBackupRequest>>("cloud_restore_backup"),
      command<Route::kAsync, &cloud::cloud_delete_backup, StateArg,
              Request<protocol::CloudDeleteBackupRequest>>("cloud_delete_backup"),
      command<Route::kAsync, &cloud::cloud_list_workspaces, StateArg>("cloud_list_workspaces"),
      command<Route::kAsync, &cloud::cloud_create_workspace, StateArg,
              Request<protocol::CloudCreateWorkspaceRequest>>("cloud_create_workspace"),
      command<Route::kAsync, &cloud::cloud_list_workspace_members, StateArg,
              Request<protocol::CloudWorkspaceIdRequest>>("cloud_list_workspace_members"),
      command<Route::kAsync, &cloud::cloud_invite_workspace_member, StateArg,
              Request<protocol::CloudInviteMemberRequest>>("cloud_invite_workspace_member"),
      command<Route::kAsync, &cloud::cloud_remove_workspace_member, StateArg,
              Request<protocol::CloudRemoveMemberRequest>>("cloud_remove_workspace_member"),
  };
  return rows;
}

}  // namespace velto::app::commands
