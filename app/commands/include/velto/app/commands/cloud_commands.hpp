// The cloud commands: account (sign-up, sign-in, sign-out, state, realtime session data),
// workspaces and their members, backups (upload by hand and automatic, catalogue, deletion) and
// restore. Their bodies are in app/cloud; here they meet the program packages, and the restore
// loads the imported program live, tells every window and brings the operator console forward.
//
// Thread-safety: cloud_sign_out runs on the main thread; every other command runs as a task on
// the asynchronous runtime. The commands keep no state of their own.
#pragma once

#include <memory>
#include <string>

#include "velto/app/cloud/backups.hpp"
#include "velto/app/context/app.hpp"
#include "velto/app/context/state.hpp"
#include "velto/app/protocol/service_requests.hpp"
#include "velto/app/protocol/service_views.hpp"
#include "velto/base/result.hpp"
#include "velto/shell/runtime.hpp"

namespace velto::app::commands {

// Replaces the package export and import the backup commands use (tests); nullptr puts the
// library's own back.
void set_backup_packages_for_tests(std::shared_ptr<cloud::BackupPackages> packages);

// The restore: download, verify and import (app/cloud), then the imported program becomes the
// current one, is loaded live and shown ("live://state", "live://audience"), and the operator
// console comes to the front.
shell::Task<Result<protocol::ProgramImportedView, std::string>> cloud_restore_backup(
    App& app, AppState& state, protocol::CloudRestoreBackupRequest request);

}  // namespace velto::app::commands
