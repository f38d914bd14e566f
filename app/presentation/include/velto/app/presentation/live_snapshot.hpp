// The live snapshot: one LiveState of the live program resolved into what is
// on air: the program and its entries, the live and next cues (texts, groups,
// the live entry's slides and the live scene), the effective background and
// text style with where each came from, the stage overlays and the state.
// It is the only place these are resolved; the audience view and the LAN
// remote copy from its result.
//
// Only reads; nothing is cached between snapshots. A snapshot reads the
// program once, builds at most two song presentations (one when the live and
// next entries show the same song in the same arrangement), then a few single
// rows and the overlays setting, so the number of statements grows with the
// program's entries only through the program read.
//
// Thread-safety: free functions; run on the caller's thread with no lock of
// the live engine held; each library read takes and releases the database
// connection lock on its own. Two snapshots may be built at once.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "velto/app/protocol/live_views.hpp"
#include "velto/base/result.hpp"
#include "velto/core/background.hpp"
#include "velto/core/live.hpp"
#include "velto/core/text_style.hpp"
#include "velto/db/database.hpp"
#include "velto/db/repo/programs.hpp"

namespace velto::app {

inline constexpr std::string_view kScriptureGroupName = "Scripture";

// `source` is "override", "song" or "void". mediaUrl is the media address of
// the ref for a media background; mediaKind is left none.
protocol::EffectiveBackgroundView effective_background_view(const core::SongBackground& background,
                                                            std::string_view source);
// The default background (the void preset) with source "void".
protocol::EffectiveBackgroundView void_background_view();
// For a media background, mediaKind := the stored kind of the live media item
// the ref names; unchanged when there is none or the read fails.
protocol::EffectiveBackgroundView resolve_background_media(const db::Database& db,
                                                           protocol::EffectiveBackgroundView view);

// `source` is "override", "song" or "default".
protocol::EffectiveTextStyleView effective_text_style_view(const core::SlideTextStyle& style,
                                                           std::string_view source);
// The default text style with source "default".
protocol::EffectiveTextStyleView default_text_style_view();

// One view per entry row, in order; the arrangement id is not carried.
std::vector<protocol::ProgramEntryView> program_entry_views(
    const std::vector<db::ProgramEntryRow>& entries);

// The snapshot of `state` in program `program_id`. Errors: the text form,
// prefix included, of a failed read of the program ("not found: program"),
// of either song presentation, or of the live song's slide background, song
// background or text style. `state` is not changed.
Result<protocol::LiveSnapshotView, std::string> build_live_snapshot(const db::Database& db,
                                                                    const std::string& program_id,
                                                                    const core::LiveState& state);

// The same, over a program the caller has just read (the live engine reads it
// once per command for the slide counts and reuses it here).
Result<protocol::LiveSnapshotView, std::string> build_live_snapshot(
    const db::Database& db, const db::ProgramWithEntries& program, const core::LiveState& state);

}  // namespace velto::app
