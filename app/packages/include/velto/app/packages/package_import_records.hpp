// How packaged stage themes, songs and programs join the library inside the import's one
// transaction: what counts as present already, how clashing names are marked (" (imported)"),
// how new rows get new identifiers and how media references are rewritten to the identifiers the
// media received in this library.
//
// Present already: a theme or song with the packaged identifier whose content fingerprint is the
// packaged one; or, failing that, a live theme or song of the workspace whose content equals the
// packaged content once identifiers are set aside (its own, its groups' and arrangements', and
// media references mapped to this library) and whose name is the packaged name, plain or marked
// as imported. That second look-up is what makes a package imported twice add nothing: the first
// import gave every record a new identifier, so the packaged identifiers are never found again.
//
// Thread-safety: every function runs on the connection that the caller holds locked, inside its
// transaction.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "velto/app/packages/package_error.hpp"
#include "velto/core/background.hpp"
#include "velto/db/package_records.hpp"
#include "velto/db/package_records_songs.hpp"
#include "velto/db/statement.hpp"

namespace velto::app::packages {

inline constexpr std::string_view kImportedSuffix = " (imported)";

using MediaIdMap = std::map<std::string, std::string>;  // packaged media id → library media id
using SongIdMap = std::map<std::string, std::string>;   // packaged song id → library song id
// (packaged song id, packaged arrangement id) → library arrangement id
using ArrangementIdMap = std::map<std::pair<std::string, std::string>, std::string>;

struct SongImportMaps {
  SongIdMap songs;
  ArrangementIdMap arrangements;
};

PackageResult<void> import_package_stage_theme(db::Transaction& tx, std::string_view workspace_id,
                                               const std::vector<db::ExportedStageTheme>& themes,
                                               const MediaIdMap& media);

PackageResult<SongImportMaps> import_package_song(
    db::Transaction& tx, std::string_view workspace_id,
    const std::map<std::string, db::ExportedSong>& songs, const MediaIdMap& media);

// The trimmed title, marked " (imported)" when a live program of the workspace has it (letter
// case folded by SQL lower()). Never fails: a failed check counts as no clash.
std::string imported_program_title(db::Transaction& tx, std::string_view workspace_id,
                                   std::string_view title);

std::optional<std::string> map_imported_entry_refs(const ArrangementIdMap& arrangements,
                                                   std::string_view song_id,
                                                   std::string_view arrangement_id);

// One pass over `text`: every "media:" followed by a whole media identifier (the longest run of
// ASCII letters, digits, "-" and "_") that the map knows is rewritten to its mapped identifier.
// An identifier is matched whole, never as the start of a longer one; "pptx:" references and
// unknown identifiers stay.
std::string remap_media_refs(std::string_view text, const MediaIdMap& media);

// A media background whose reference the map knows gets the mapped reference; anything else
// comes back unchanged.
core::SongBackground remap_background_media_ref(core::SongBackground background,
                                                const MediaIdMap& media);

}  // namespace velto::app::packages
