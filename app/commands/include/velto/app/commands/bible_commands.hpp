// The Bible commands: browse the translations kept in the library, read a chapter, search the
// text, parse a typed reference, put a passage on the live output as a scripture run and take it
// off again, and save a passage as a library song of custom slides (one scripture scene per
// slide, background "#0f172a") so that a program can hold it.
//
// The request words are compared byte for byte: splitMode "one_per_slide" lays one verse per
// slide, "combined" all verses on one, anything else packs them; referencePosition "top" puts the
// reference above the text, anything else below; fontSize "s", "m", "xl", "xxl" are the classes
// 0, 1, 3, 4, anything else class 2.
//
// Error texts: library errors keep their prefix ("not found: …", "sqlite: …"); "no matching
// verses found" when a passage selects nothing; the live engine's text ("no program loaded") for
// the two live commands, which then emit nothing. bible_send_live and bible_clear_live push the
// new snapshot to every window and bring the operator window forward; the others emit nothing.
//
// Thread-safety: the bodies run on the main thread; the live engine's locks and the database lock
// are taken inside their calls only and never across an emit.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "velto/app/commands/glue.hpp"
#include "velto/app/commands/library_commands.hpp"
#include "velto/app/context/app.hpp"
#include "velto/app/context/state.hpp"
#include "velto/app/protocol/live_views.hpp"
#include "velto/app/protocol/program_requests.hpp"
#include "velto/app/protocol/result_views.hpp"
#include "velto/core/scripture_layout.hpp"

namespace velto::app::commands {

// The layout mode, reference-at-bottom flag and font-size class a request's words ask for.
std::uint8_t scripture_layout_mode(std::string_view split_mode);
bool scripture_reference_at_bottom(std::string_view reference_position);
std::uint8_t scripture_font_size_class(std::string_view font_size);

// The selected verses of the request's chapter in the chapter's order (all of them when
// `verses` is empty; numbers the chapter lacks are skipped), or "no matching verses found".
TextResult<std::vector<core::ScriptureVerse>> lookup_bible_verses(
    AppState& state, const protocol::BibleSendRequest& request);

TextResult<std::vector<protocol::BibleTranslationView>> bible_list_translations(AppState& state);
TextResult<std::vector<protocol::BibleBookView>> bible_list_books(AppState& state);
// The chapter by book slug ("jo" for John); an unknown chapter gives an empty list.
TextResult<std::vector<protocol::BibleVerseView>> bible_chapter_verses(
    AppState& state, const protocol::BibleChapterRequest& request);
// At most `limit` hits (50 when absent; the library keeps it within 1 to 200).
TextResult<std::vector<protocol::BibleVerseView>> bible_search(
    AppState& state, const protocol::BibleSearchRequest& request);
// The reference typed in `input` (names, aliases and abbreviations of the book table), or none
// for text that names no book. Needs no application state.
std::optional<protocol::BibleReferenceView> bible_parse_ref(
    const protocol::BibleParseRefRequest& request);
TextResult<protocol::LiveSnapshotView> bible_send_live(App& app, AppState& state,
                                                       const protocol::BibleSendRequest& request);
// Runs even when no scripture run is on (seq still rises and the snapshot is emitted).
TextResult<protocol::LiveSnapshotView> bible_clear_live(App& app, AppState& state);
// Always a new song, titled "{book} {chapter}:{verse} ({translation})" or
// "{book} {chapter}:{first}-{last} ({translation})".
TextResult<protocol::SongSummaryView> bible_add_to_playlist(
    AppState& state, const protocol::BibleSendRequest& request);

// The rows of the Bible family.
std::span<const CommandRow> bible_commands();

}  // namespace velto::app::commands
