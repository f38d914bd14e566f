// The LAN remote commands and the pump that carries the phones' commands to the live engine.
//
// lan_start stops a running server, publishes the current live state for the new one, binds
// every private IPv4 address on port 17890 (127.0.0.1 when there is none), draws the session
// PIN and the two link keys (the remote link's and the audience link's, pin_gate.hpp), starts
// the server and its remote-command pump and keeps the handle in the LAN slot. The
// pump applies each phone's command through the live engine and sends the result everywhere a
// console command's result goes (without bringing the operator window forward). lan_stop takes
// the handle out and waits until the server has ended: its port is free, its sessions closed,
// and no more of its commands reach the engine.
//
// Log targets: "velto_lib::commands::lan" ("lan_ready"), "velto_lan::binding",
// "velto_lan::server". The PIN and the keys are never logged.
//
// Thread-safety: the bodies run as tasks on the asynchronous runtime; two may overlap (the LAN
// slot serialises only the swap of the handle). The pump runs on a runtime worker.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "velto/app/context/app.hpp"
#include "velto/app/context/state.hpp"
#include "velto/app/protocol/service_views.hpp"
#include "velto/base/result.hpp"
#include "velto/core/live.hpp"
#include "velto/db/database.hpp"
#include "velto/lan/command_queue.hpp"
#include "velto/lan/media.hpp"
#include "velto/lan/server.hpp"
#include "velto/shell/runtime.hpp"

namespace velto::app::commands {

// Errors: "io: no private interface could bind", "io: " and the system's text when only the
// loopback address was tried and failed, "io: secure random source failed".
shell::Task<velto::Result<protocol::LanStatusView, std::string>> lan_start(App& app,
                                                                           AppState& state);

// The pages the server answers "/" and "/audience" with: the remote-control and LAN audience
// pages of the embedded web UI ("/lan/remote.html", "/lan/audience.html"), each one
// self-contained document. A page the embedded files lack is replaced by a short notice
// (logged at Warn as "lan_pages_missing").
lan::LanPages lan_pages(const App& app);

// Never fails; does nothing when no server runs.
shell::Task<void> lan_stop(AppState& state);

// Takes the running server out of the LAN slot and waits for its end.
shell::Task<void> stop_lan_server(AppState& state);

// The shortest time between two states the pump sends: one frame.
inline constexpr std::chrono::microseconds kRemoteStateFrame{16'667};

// Applies the queue's commands one at a time until the queue closes. The state each one makes
// goes to the windows and the LAN at once, unless a state went out within the last frame: then
// the commands that arrive until that frame ends are applied too and only the newest state is
// sent, so a flood of commands costs the windows at most one state a frame.
shell::Task<void> run_remote_command_pump(App& app, std::shared_ptr<lan::CommandQueue> commands);

// The live command for a phone's command: Next and Prev as they are; Blackout toggles the
// current blackout (blacks out when the current snapshot cannot be read).
core::LiveCommand live_command_for_remote(lan::LanCommand command, AppState& state);

// The one place where a "/lan-media/" path meets the file system: the file that `rel_path`
// names under the media root `root`, or nothing when the path is refused or no such file exists.
using MediaPathCheck = std::function<std::optional<std::filesystem::path>(
    const std::filesystem::path& root, std::string_view rel_path)>;

// The media store's path check (resolve_media_path): the existing file `rel_path` names strictly
// below `root`, reached through no symbolic link; nothing when it is refused or missing.
std::optional<std::filesystem::path> media_store_file(const std::filesystem::path& root,
                                                      std::string_view rel_path);

// "/lan-media/" paths (leading "/" dropped) to files of the media store:
//  - "pptx/{song}/{file}": an image of an imported presentation, the whole path checked by
//    `check`, served with the image type of its extension;
//  - anything else: the live media item whose identifier is the text before the first "/"
//    (white space trimmed), its stored path checked by `check`, served with its stored type.
std::optional<lan::MediaFile> resolve_lan_media(const std::filesystem::path& media_root,
                                                const db::Database& db, std::string_view media_path,
                                                const MediaPathCheck& check = media_store_file);

}  // namespace velto::app::commands
