/*
 * Exports the open program to a package file and imports one from a file, each as a command that
 * returns a `Later` at once and settles it afterwards. Both take the same path: a file dialog, its
 * answer reduced to one path, a progress event, then a job on the blocking pool that does the
 * archive work. Copies of the `Later` travel through the callbacks, and whichever step ends the
 * command settles it with a value or with the text of the failure.
 */
#include "velto/app/commands/package_commands.hpp"

#include <memory>
#include <utility>

#include "velto/app/commands/command_table.hpp"
#include "velto/app/commands/program_commands.hpp"
#include "velto/app/live/live_engine.hpp"
#include "velto/app/packages/package_export.hpp"
#include "velto/app/packages/package_import.hpp"
#include "velto/db/repo/programs.hpp"
#include "velto/json/json.hpp"
#include "velto/version.hpp"

namespace velto::app::commands {
namespace {

constexpr std::string_view kExportCancelled = "export cancelled";
constexpr std::string_view kImportCancelled = "import cancelled";
constexpr const char* kOperatorLabel = "operator";

// The length of the UTF-8 sequence `lead` starts; 1 for a byte that starts none.
std::size_t sequence_length(unsigned char lead) {
  // Bytes from 0xF5 up fail this test, reach the next one and come out as 1. Continuation bytes,
  // and 0xC0 and 0xC1, which could start only overlong forms, fall through to the last line.
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

// The dialog's outcome as one path, or the text the command ends with.
velto::Result<std::filesystem::path, std::string> picked_path(
    shell::ShellResult<std::vector<std::filesystem::path>> picked, std::string_view cancelled) {
  if (!picked) {
    if (picked.error().is_cancelled()) return velto::unexpected(std::string(cancelled));
    return velto::unexpected(std::move(picked).error().text);
  }
  // Guards the `front()` below: an answer without paths counts as a cancel, with the same text.
  if (picked->empty()) return velto::unexpected(std::string(cancelled));
  return picked->front();
}

}  // namespace

// Sends the phase to the operator window alone. The result of the emit is dropped, so an event
// that can't be delivered doesn't stop an export or import.
void emit_package_progress(shell::Shell& shell, std::string_view phase,
                           std::optional<std::string_view> detail) {
  protocol::ProgramPackageEvent event{std::string(phase), std::nullopt};
  if (detail) event.detail = std::string(*detail);
  (void)shell.emit_to(kOperatorLabel, std::string(kProgramPackageEvent), json::to_compact(event));
}

// Keeps ASCII letters, digits and '-' and turns each other character into one '_', however many
// bytes it has: "Été 1" becomes "_t__1". An empty text gives an empty stem.
std::string sanitize_file_stem(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-') {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    std::size_t length = sequence_length(c);
    // A sequence cut short counts byte by byte.
    for (std::size_t k = 1; k < length; ++k) {
      // The bounds test comes first, so no byte past the end is read. With 0xE2 0x82 as the last
      // two bytes, the expected length 3 drops to 1, and the text ends in two underscores, one for
      // each byte.
      if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
        length = 1;
        break;
      }
    }
    out.push_back('_');
    // `length` is at least 1 here, which guarantees that the loop moves on even over malformed
    // bytes.
    i += length;
  }
  return out;
}

shell::FileDialogOptions program_package_dialog_options(shell::FileDialogKind kind,
                                                        std::string default_name) {
  shell::FileDialogOptions options;
  options.kind = kind;
  options.parent_label = kOperatorLabel;
  // The pattern matches the suffix that the export adds to its suggested name.
  options.filters = {shell::FileFilter{"Velto program", {"*.velto"}}};
  options.default_name = std::move(default_name);
  return options;
}

// With no open program, or when its row can't be read, the returned `Later` is already settled
// with the error and no dialog opens.
Later<void> program_export_dialog(App& app, AppState& state) {
  Later<void> later;
  auto program_id = read_current_program_id(state);
  if (!program_id) {
    later.settle(velto::unexpected(std::move(program_id).error()));
    return later;
  }
  auto program = db::get_program(state.db, *program_id);
  if (!program) {
    later.settle(velto::unexpected(db::db_error_display(program.error())));
    return later;
  }
  // What the export needs is copied: the dialog answers later, the export runs on the blocking
  // pool.
  auto job = [later, &shell = app.shell, db = state.db, root = state.media_root(),
              workspace = state.workspace_id, id = *program_id](const std::filesystem::path& out) {
    auto exported = packages::export_program_package(
        db, root, workspace, id, std::string(velto::kVersion), std::nullopt, out);
    if (!exported) return later.settle(velto::unexpected(std::move(exported).error().message));
    emit_package_progress(shell, "idle", std::nullopt);
    later.settle({});
  };
  // The callback captures these two references instead of `app`. Both objects must outlive the
  // dialog and the job, because neither is kept alive by the capture.
  shell::Runtime& runtime = app.runtime;
  shell::Shell& shell = app.shell;
  app.shell.show_file_dialog(
      program_package_dialog_options(shell::FileDialogKind::kSave,
                                     sanitize_file_stem(program->title) + ".velto"),
      [later, job = std::move(job), &runtime,
       &shell](shell::ShellResult<std::vector<std::filesystem::path>> picked) {
        auto path = picked_path(std::move(picked), kExportCancelled);
        // A cancelled dialog settles as an error and sends no progress event, since none has
        // announced a start yet.
        if (!path) return later.settle(velto::unexpected(std::move(path).error()));
        emit_package_progress(shell, "exporting", "Writing program archive");
        // The task owns its own copy of the job and the path, so both outlast this callback.
        runtime.spawn_blocking([job, file = std::move(*path)] { job(file); });
      });
  return later;
}

Later<protocol::ProgramImportedView> program_import_dialog(App& app, AppState& /*state*/) {
  Later<protocol::ProgramImportedView> later;
  // The import ends on the blocking pool: it holds the state it updates.
  std::shared_ptr<AppState> shared = app.states.get<AppState>();
  auto job = [later, &shell = app.shell, shared](const std::filesystem::path& file) {
    AppState& st = *shared;
    auto imported = packages::import_program_package(st.db, st.media_root(), st.workspace_id, file);
    if (!imported) return later.settle(velto::unexpected(std::move(imported).error().message));
    st.set_current_program(imported->program_id);
    // The slot already names the imported program at this point. If the live load fails, the
    // caller gets that error instead of the imported view.
    if (auto live = load_live_program(st.live, st.db, imported->program_id); !live) {
      return later.settle(velto::unexpected(std::move(live).error()));
    }
    emit_package_progress(shell, "idle", std::nullopt);
    later.settle(protocol::ProgramImportedView{imported->program_id, imported->title});
  };
  shell::Runtime& runtime = app.runtime;
  shell::Shell& shell = app.shell;
  app.shell.show_file_dialog(
      program_package_dialog_options(shell::FileDialogKind::kOpen, ""),
      [later, job = std::move(job), &runtime,
       &shell](shell::ShellResult<std::vector<std::filesystem::path>> picked) {
        auto path = picked_path(std::move(picked), kImportCancelled);
        if (!path) return later.settle(velto::unexpected(std::move(path).error()));
        emit_package_progress(shell, "importing", "Reading program archive");
        runtime.spawn_blocking([job, file = std::move(*path)] { job(file); });
      });
  return later;
}

// --- Program packages ---
std::span<const CommandRow> package_commands() {
  // The import carries the data notice because it brings in a program; the export has none.
  static const CommandRow rows[] = {
      command<Route::kSync, &program_export_dialog, AppArg, StateArg>("program_export_dialog",
                                                                      kOperator),
      command<Route::kSync, &program_import_dialog, AppArg, StateArg>(
          "program_import_dialog", kOperator, ChangeNotice::kData),
  };
  // The rows are static, so the span stays valid after the return.
  return rows;
}

}  // namespace velto::app::commands
