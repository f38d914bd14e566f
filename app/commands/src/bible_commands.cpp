/*
 * Answers the Bible commands: reading translations, books, chapters and search hits from the
 * library, and turning chosen verses into slides. Sending live and adding to a playlist share one
 * path: lookup_bible_verses fetches and filters the chapter, layout splits it into slides, and the
 * request's words for position and size become numbers and flags. From there a send or a clear
 * goes through run_and_emit to the live engine, while an add saves a custom slide deck instead.
 * Parsing a reference needs neither the library nor the state.
 */
#include "velto/app/commands/bible_commands.hpp"

#include <algorithm>
#include <utility>

#include "velto/app/live/live_engine.hpp"
#include "velto/app/presentation/custom_slides.hpp"
#include "velto/app/presentation/scripture_scene.hpp"
#include "velto/app/windows/live_fanout.hpp"
#include "velto/app/windows/operator_window.hpp"
#include "velto/core/bible_ref.hpp"
#include "velto/db/repo/bible.hpp"

namespace velto::app::commands {
namespace {

// Used when a search request names no limit; a limit that is sent goes to the library as it
// stands.
constexpr std::int32_t kDefaultSearchLimit = 50;

// Bible commands hand on every library error with its prefix.
template <class T>
TextResult<T> displayed(db::DbResult<T>&& r) {
  return velto::map_error(std::move(r), db::db_error_display);
}

// Serves both chapter rows and search hits, which share these field names. The strings are moved
// out whatever the caller passes, so a row is spent after the call.
template <class Row>
protocol::BibleVerseView verse_view(Row&& row) {
  return protocol::BibleVerseView{std::move(row.translation),
                                  std::move(row.book),
                                  std::move(row.book_name),
                                  static_cast<std::int32_t>(row.chapter),
                                  static_cast<std::int32_t>(row.verse),
                                  std::move(row.text)};
}

std::vector<core::ScriptureSlide> layout(const std::vector<core::ScriptureVerse>& verses,
                                         const protocol::BibleSendRequest& request) {
  return core::layout_scripture_slides(verses, request.translation,
                                       scripture_layout_mode(request.splitMode));
}

// Runs one command on the live engine and hands it the publisher for the new state. A refused
// command returns its error at VELTO_TRY, so the operator window is focused only after a success.
TextResult<protocol::LiveSnapshotView> run_and_emit(App& app, AppState& state,
                                                    core::LiveCommand command) {
  VELTO_TRY(protocol::LiveSnapshotView snapshot,
            run_live_command(state.live, state.db, std::move(command), live_state_publisher(app)));
  focus_operator_window(app);
  return snapshot;
}

}  // namespace

// Any word other than the two named here, an empty one included, gives the packed layout, so an
// unknown split mode does not fail the command.
std::uint8_t scripture_layout_mode(std::string_view split_mode) {
  if (split_mode == "one_per_slide") return core::kScriptureOnePerSlide;
  if (split_mode == "combined") return core::kScriptureCombined;
  return core::kScripturePacked;
}

// Only the exact word "top" moves the reference up; anything else leaves it at the bottom.
bool scripture_reference_at_bottom(std::string_view reference_position) {
  return reference_position != "top";
}

// The classes run from 0 for "s" to 4 for "xxl"; 2 is the fallback, so "l" and any unknown word
// both give 2.
std::uint8_t scripture_font_size_class(std::string_view font_size) {
  if (font_size == "s") return 0;
  if (font_size == "m") return 1;
  if (font_size == "xl") return 3;
  if (font_size == "xxl") return 4;
  return 2;
}

// Returns the chosen verses in the order the chapter query gives them, not in the order of the
// request. An empty verse list takes the whole chapter. On success the result holds at least one
// verse, which bible_add_to_playlist relies on for front() and back().
TextResult<std::vector<core::ScriptureVerse>> lookup_bible_verses(
    AppState& state, const protocol::BibleSendRequest& request) {
  VELTO_TRY(std::vector<db::BibleVerseRow> rows,
            displayed(db::get_bible_chapter(state.db, request.translation, request.bookSlug,
                                            request.chapter)));
  // A sorted copy, because binary_search below needs sorted input: a request for 18, 16, 16
  // becomes 16, 18.
  std::vector<std::int32_t> wanted = request.verses;
  std::sort(wanted.begin(), wanted.end());
  // std::unique only closes the gaps and returns the new end, so the erase is needed to drop the
  // leftovers.
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  std::vector<core::ScriptureVerse> out;
  for (db::BibleVerseRow& row : rows) {
    // A requested number the chapter lacks is passed over without an error as long as another one
    // matches.
    if (!wanted.empty() && !std::binary_search(wanted.begin(), wanted.end(), row.verse)) continue;
    out.push_back(core::ScriptureVerse{std::move(row.book_name), std::move(row.text),
                                       static_cast<std::uint32_t>(row.chapter),
                                       static_cast<std::uint32_t>(row.verse)});
  }
  // Covers a chapter without rows as well as numbers that match none.
  if (out.empty()) return velto::unexpected(std::string("no matching verses found"));
  return out;
}

TextResult<std::vector<protocol::BibleTranslationView>> bible_list_translations(AppState& state) {
  VELTO_TRY(std::vector<db::BibleTranslationRow> rows,
            displayed(db::list_bible_translations(state.db)));
  std::vector<protocol::BibleTranslationView> out;
  out.reserve(rows.size());
  for (db::BibleTranslationRow& row : rows) {
    out.push_back(protocol::BibleTranslationView{std::move(row.abbr), std::move(row.label),
                                                 std::move(row.language), std::move(row.credits),
                                                 std::move(row.licence)});
  }
  return out;
}

TextResult<std::vector<protocol::BibleBookView>> bible_list_books(AppState& state) {
  VELTO_TRY(std::vector<db::BibleBookRow> rows, displayed(db::list_bible_books(state.db)));
  std::vector<protocol::BibleBookView> out;
  out.reserve(rows.size());
  for (db::BibleBookRow& row : rows) {
    out.push_back(protocol::BibleBookView{std::move(row.slug), static_cast<std::int32_t>(row.ord),
                                          std::move(row.category), std::move(row.name),
                                          static_cast<std::int32_t>(row.chapters)});
  }
  return out;
}

TextResult<std::vector<protocol::BibleVerseView>> bible_chapter_verses(
    AppState& state, const protocol::BibleChapterRequest& request) {
  VELTO_TRY(std::vector<db::BibleVerseRow> rows,
            displayed(db::get_bible_chapter(state.db, request.translation, request.bookSlug,
                                            request.chapter)));
  std::vector<protocol::BibleVerseView> out;
  out.reserve(rows.size());
  for (db::BibleVerseRow& row : rows) out.push_back(verse_view(std::move(row)));
  return out;
}

TextResult<std::vector<protocol::BibleVerseView>> bible_search(
    AppState& state, const protocol::BibleSearchRequest& request) {
  const std::int32_t limit = request.limit.value_or(kDefaultSearchLimit);
  VELTO_TRY(std::vector<db::BibleSearchHit> hits,
            displayed(db::search_bible(state.db, request.translation, request.query, limit)));
  std::vector<protocol::BibleVerseView> out;
  out.reserve(hits.size());
  for (db::BibleSearchHit& hit : hits) out.push_back(verse_view(std::move(hit)));
  return out;
}

std::optional<protocol::BibleReferenceView> bible_parse_ref(
    const protocol::BibleParseRefRequest& request) {
  std::optional<core::BibleReference> ref = core::parse_bible_reference(request.input);
  // Input that cannot be read as a reference gives an empty answer, not a command error.
  if (!ref) return std::nullopt;
  // A missing start or end verse stays missing in the view instead of becoming 0.
  auto verse = [](std::optional<std::uint32_t> v) -> std::optional<std::int32_t> {
    if (!v) return std::nullopt;
    return static_cast<std::int32_t>(*v);
  };
  return protocol::BibleReferenceView{std::move(ref->book_slug), std::move(ref->book_name),
                                      static_cast<std::int32_t>(ref->chapter),
                                      verse(ref->verse_start), verse(ref->verse_end)};
}

TextResult<protocol::LiveSnapshotView> bible_send_live(App& app, AppState& state,
                                                       const protocol::BibleSendRequest& request) {
  // The lookup comes first, so a request that matches nothing fails before the live engine is
  // called.
  VELTO_TRY(const std::vector<core::ScriptureVerse> verses, lookup_bible_verses(state, request));
  core::LiveCommand::ShowScripture show;
  show.slides = layout(verses, request);
  show.index = 0;
  show.reference_at_bottom = scripture_reference_at_bottom(request.referencePosition);
  show.font_size = scripture_font_size_class(request.fontSize);
  return run_and_emit(app, state, std::move(show));
}

TextResult<protocol::LiveSnapshotView> bible_clear_live(App& app, AppState& state) {
  return run_and_emit(app, state, core::LiveCommand::ClearScripture{});
}

TextResult<protocol::SongSummaryView> bible_add_to_playlist(
    AppState& state, const protocol::BibleSendRequest& request) {
  VELTO_TRY(const std::vector<core::ScriptureVerse> verses, lookup_bible_verses(state, request));
  const std::vector<core::ScriptureSlide> slides = layout(verses, request);
  const core::ScriptureVerse& first = verses.front();
  const core::ScriptureVerse& last = verses.back();
  // The title names the first and last verse: John 3, verses 16 to 18, in KJV gives "John 3:16-18
  // (KJV)", and verse 16 alone gives "John 3:16 (KJV)". The book name comes from the verse row,
  // the translation from the request as sent.
  std::string title =
      first.book_name + " " + std::to_string(first.chapter) + ":" + std::to_string(first.verse);
  // Appended piece by piece: GCC 12 at -O3 reports `"literal" + std::string` here as a
  // -Wrestrict overlap that cannot happen.
  if (last.verse != first.verse) {
    title += '-';
    title += std::to_string(last.verse);
  }
  title += " (";
  title += request.translation;
  title += ')';
  std::vector<protocol::PptxSlideScene> scenes =
      scripture_slide_scenes(slides, scripture_reference_at_bottom(request.referencePosition),
                             scripture_font_size_class(request.fontSize));
  // No deck id is passed here, whereas custom_slide_save hands on the one in its request.
  return save_custom_slide_deck(state.db, state.workspace_id, std::nullopt, title,
                                std::move(scenes));
}

// --- Bible ---
std::span<const CommandRow> bible_commands() {
  using namespace protocol;
  // Only bible_add_to_playlist, which saves a deck, carries the data notice.
  static const CommandRow rows[] = {
      command<Route::kSync, &bible_list_translations, StateArg>("bible_list_translations",
                                                                kOperator),
      command<Route::kSync, &bible_list_books, StateArg>("bible_list_books", kOperator),
      command<Route::kSync, &bible_chapter_verses, StateArg, Request<BibleChapterRequest>>(
          "bible_chapter_verses", kOperator),
      command<Route::kSync, &bible_search, StateArg, Request<BibleSearchRequest>>("bible_search",
                                                                                  kOperator),
      command<Route::kSync, &bible_parse_ref, Request<BibleParseRefRequest>>("bible_parse_ref",
                                                                             kOperator),
      command<Route::kSync, &bible_send_live, AppArg, StateArg, Request<BibleSendRequest>>(
          "bible_send_live", kOperator),
      command<Route::kSync, &bible_clear_live, AppArg, StateArg>("bible_clear_live", kOperator),
      command<Route::kSync, &bible_add_to_playlist, StateArg, Request<BibleSendRequest>>(
          "bible_add_to_playlist", kOperator, ChangeNotice::kData),
  };
  return rows;
}

}  // namespace velto::app::commands
