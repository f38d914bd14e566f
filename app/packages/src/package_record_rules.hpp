// The library's own rules, applied to the records a package brings by the very checks of the
// commands that create such records: a song's title, artist and lyrics (create_song), its own
// lines per slide (the song commands), a stage theme's name (the theme commands), a program's
// title (the program commands). The import applies them to each record as soon as it is read,
// so a record that breaks one fails the import before the next is read. A name or title that
// clashes in the library is still stored with " (imported)" after the check, as the import's
// naming rule has it (a theme's name cut to fit, a song's or program's title left whole).
//
// A refusal names the record and the rule: Invalid "invalid {record}: {the rule's text}", where
// {record} is the archive entry ("songs/{id}.json", "program.json") or a record's place in a
// list entry ("stage_themes.json, theme 2", "programs.json, program 1").
//
// Thread-safety: pure functions.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "velto/app/packages/package_error.hpp"
#include "velto/db/package_records_songs.hpp"

namespace velto::app::packages {

// The record's name as messages give it: a name taken from the archive is cut to its first 80
// characters (then "…"), so that a hostile name cannot swell the message.
std::string record_name(std::string_view name);
// "{list entry}, {kind} {place}" with `place` counted from 1.
std::string list_record_name(std::string_view entry, std::string_view kind, std::size_t place);

// Invalid "invalid {record}: {rule}".
PackageError refused_record(std::string_view record, std::string_view rule);

// The song's title, artist and lyrics by the songs repository's field checks, and its own lines
// per slide, when it has one, by the lines-per-slide rule.
PackageResult<void> check_packaged_song(std::string_view record, const db::ExportedSong& song);
// A stage theme's name by the theme name rule.
PackageResult<void> check_theme_name(std::string_view record, std::string_view name);
// A program's title by the program title rule.
PackageResult<void> check_program_title(std::string_view record, std::string_view title);

}  // namespace velto::app::packages
