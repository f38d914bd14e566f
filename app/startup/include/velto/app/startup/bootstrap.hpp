// First-run seeding: makes sure the library holds what the rest of the application takes for
// granted — a workspace, a current program and, in a library that has just been created, one
// sample song placed in that program. Runs at every start-up on the start-up thread, right after
// the library database has been opened; on a library that already has these it changes nothing.
// Log target "velto_lib::bootstrap".
//
// Thread-safety: stateless; each repository call takes the database's connection lock for its
// own duration. Meant to run once per process, before any command can reach the database.
#pragma once

#include <string>
#include <string_view>

#include "velto/base/result.hpp"
#include "velto/db/database.hpp"
#include "velto/db/error.hpp"

namespace velto::app {

// The sample song created when the workspace has no live song.
inline constexpr std::string_view kSampleSongTitle = "Amazing Grace";
inline constexpr std::string_view kSampleSongArtist = "John Newton";
// 352 bytes, 18 lines in the bracketed-label form, no line feed after the last line.
inline constexpr std::string_view kSampleSongLyrics =
    "[Verse 1]\n"
    "Amazing grace! How sweet the sound\n"
    "That saved a wretch like me!\n"
    "\n"
    "I once was lost, but now am found;\n"
    "Was blind, but now I see.\n"
    "\n"
    "[Verse 2]\n"
    "'Twas grace that taught my heart to fear,\n"
    "And grace my fears relieved;\n"
    "\n"
    "How precious did that grace appear\n"
    "The hour I first believed.\n"
    "\n"
    "[Chorus]\n"
    "Amazing grace\n"
    "How sweet the sound\n"
    "That saved a wretch like me";

// The program created (and made current) when the current-program setting names no live program.
inline constexpr std::string_view kDefaultProgramTitle = "Sunday Service";

struct SeededLibrary {
  std::string workspace_id;
  std::string program_id;
};

// The error's full text form, prefix included ("validation: …", "sqlite: …").
std::string bootstrap_db_error_message(const db::DbError& error);

// Seeds the library (see the file comment) and answers the workspace and current program ids.
// The first failing repository call ends seeding with bootstrap_db_error_message of its error;
// rows written before stay. REQUIRES: `database` is open.
velto::Result<SeededLibrary, std::string> seed_first_run_data(const db::Database& database);

}  // namespace velto::app
