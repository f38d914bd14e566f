// The program package commands of the operator console: `program_export_dialog` writes the
// program open in the console into a package the operator names in a save dialog;
// `program_import_dialog` reads a package the operator picks, adds it to the library, makes its
// program the open one and loads it live. While a package is written or read, "program://package"
// tells the operator window the phase ("exporting" / "importing", then "idle" on success).
//
// Error texts: "export cancelled" / "import cancelled" when the dialog is dismissed (no event is
// sent), "no program", the library's error text with its prefix, the dialog's own text, the
// package code's message alone, the live engine's text.
//
// Thread-safety: the bodies start on the main thread and return at once; the dialog answers on
// the main thread, and the export or import itself runs on the runtime's blocking pool, so the
// window stays responsive and keeps drawing the progress. The commands answer when the work ends.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "velto/app/commands/glue.hpp"
#include "velto/app/context/app.hpp"
#include "velto/app/context/state.hpp"
#include "velto/app/protocol/service_views.hpp"
#include "velto/shell/shell.hpp"
#include "velto/shell/types.hpp"

namespace velto::app::commands {

inline constexpr std::string_view kProgramPackageEvent = "program://package";

// Sends "program://package" {phase, detail} to the operator window; a failed send is dropped.
void emit_package_progress(shell::Shell& shell, std::string_view phase,
                           std::optional<std::string_view> detail);

// The same number of characters: ASCII letters, digits and "-" kept, every other character
// (whatever its length in bytes) one "_".
std::string sanitize_file_stem(std::string_view text);

// The dialogs' filter "Velto program" (*.velto); the save dialog proposes `default_name`.
shell::FileDialogOptions program_package_dialog_options(shell::FileDialogKind kind,
                                                        std::string default_name);

Later<void> program_export_dialog(App& app, AppState& state);
Later<protocol::ProgramImportedView> program_import_dialog(App& app, AppState& state);

std::span<const CommandRow> package_commands();

}  // namespace velto::app::commands
