/*
 * Stores a package's stage themes and songs in a workspace, inside the caller's transaction, and
 * reuses live rows of the same content instead of adding copies. The media map must be ready
 * first: references are mapped through it both for comparing and for storing. Each song is looked
 * up by identifier and then by title and content, and is inserted under new identifiers only when
 * neither finds it. The maps filled on the way translate the package's song and arrangement
 * identifiers, so songs must be imported before the program entries that name them. Nothing is
 * undone here after an error, so the caller must then not commit.
 */
#include "velto/app/packages/package_import_records.hpp"

#include <algorithm>
#include <set>

#include "velto/app/packages/package_format.hpp"
#include "velto/core/id.hpp"
#include "velto/core/lyrics.hpp"
#include "velto/core/unicode_text.hpp"
#include "velto/db/database.hpp"
#include "velto/db/look_json.hpp"
#include "velto/db/package_rows.hpp"
#include "velto/db/repo/arrangements.hpp"

namespace velto::app::packages {
namespace {

// Both limits are in bytes. A name cut to 60 stays within 80 as long as the suffix takes at most
// 20.
constexpr std::size_t kMaxThemeNameBytes = 80;
constexpr std::size_t kThemeNameCutBytes = 60;

// The first byte outside this set ends an identifier in remap_media_refs, so a closing quote or a
// comma after a reference is never taken into it.
bool is_media_id_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

PackageError statement_error(const db::DbError& e) { return package_error_from_statement(e); }

// Reading a stored song's packaged form: a song row without its look is an invalid package
// target, a failing statement an I/O error.
PackageError song_read_error(const db::DbError& e) {
  if (e.kind == db::DbError::Kind::Validation) return PackageError::invalid(e.message);
  return statement_error(e);
}

// The longest prefix of whole UTF-8 characters of at most `max_bytes` bytes.
std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  // text[end] is the first byte left out. If it is a continuation byte, the cut would split a
  // character, so the end moves back to that character's lead byte. With a limit of 60 and a
  // three-byte character in bytes 58 to 60, end goes 60, 59, 58 and the whole character is
  // dropped.
  std::size_t end = max_bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::string marked_theme_name(std::string_view trimmed) {
  std::string marked = std::string(trimmed) + std::string(kImportedSuffix);
  // The cut is made on the name without its suffix, so the suffix stays whole.
  // theme_present_by_content builds its search name here too, which lets a later import find a
  // theme stored under a shortened name.
  if (marked.size() > kMaxThemeNameBytes) {
    marked = std::string(utf8_prefix(trimmed, kThemeNameCutBytes)) + std::string(kImportedSuffix);
  }
  return marked;
}

std::string marked_title(std::string_view trimmed) {
  return std::string(trimmed) + std::string(kImportedSuffix);
}

// --- stage themes ---

PackageResult<db::ExportedStageTheme> parse_stored_theme(db::StoredStageThemeText stored) {
  // Text that does not parse is an Invalid error. theme_present_by_id passes it on and so fails
  // the import, while theme_present_by_content passes over such a row.
  auto background = db::deserialize_song_background(stored.background_json);
  if (!background) {
    return velto::unexpected(
        PackageError::invalid("invalid theme background: " + background.error().to_string()));
  }
  auto style = db::deserialize_text_style(stored.text_style_json);
  if (!style) {
    return velto::unexpected(
        PackageError::invalid("invalid theme text style: " + style.error().to_string()));
  }
  return db::ExportedStageTheme{std::move(stored.id), std::move(stored.name), *background, *style};
}

// Is the packaged theme there under its own identifier, with the same content? A failing
// look-up counts as no.
PackageResult<bool> theme_present_by_id(sqlite3* connection, const db::ExportedStageTheme& theme,
                                        const std::string& fingerprint) {
  auto found = db::find_live_stage_theme(connection, theme.id);
  if (!found || !*found) return false;
  VELTO_TRY(const db::ExportedStageTheme stored, parse_stored_theme(std::move(**found)));
  // The packaged theme is compared with its media references unmapped, so this matches a theme
  // that still names the same media identifiers. One whose media were stored under new identifiers
  // is left to theme_present_by_content.
  return exported_stage_theme_fingerprint(stored) == fingerprint;
}

// Is a theme of the workspace, named as the import would name it, of the same content?
bool theme_present_by_content(sqlite3* connection, std::string_view workspace_id,
                              std::string_view trimmed, const core::SongBackground& background,
                              const core::SlideTextStyle& style) {
  // An earlier import may have stored the theme under its plain or its marked name, so both are
  // searched. The background passed in must already be mapped, as stored rows name the workspace's
  // own media.
  auto rows = db::list_live_stage_themes_named(connection, workspace_id, trimmed,
                                               marked_theme_name(trimmed));
  if (!rows) return false;
  for (db::StoredStageThemeText& row : *rows) {
    auto stored = parse_stored_theme(std::move(row));
    if (stored && stored->background == background && stored->text_style == style) return true;
  }
  return false;
}

// --- songs ---

// The packaged song as the import would store it, with every identifier set aside: the song's
// and title (compared apart), groups numbered by their place, arrangements without identifiers
// and with group references by place (unknown ones dropped), media references mapped.
db::ExportedSong content_form(const db::ExportedSong& song, const MediaIdMap* media) {
  // Stored songs are passed with null media, because their references are already the workspace's
  // own; only the packaged side needs mapping before the two forms can be equal.
  db::ExportedSong out = song;
  out.id.clear();
  out.title.clear();
  std::map<std::string, std::string> places;
  for (std::size_t i = 0; i < out.groups.size(); ++i) {
    // With groups "a" and "b", an arrangement of b, a, b becomes "1", "0", "1", whatever the
    // identifiers were on either side.
    places.emplace(out.groups[i].id, std::to_string(i));
    out.groups[i].id = std::to_string(i);
    // Only the order of the groups counts: positions 0 and 5 become 0 and 1, as insert_new_song
    // would number them.
    out.groups[i].position = static_cast<std::int32_t>(i);
  }
  for (db::ArrangementRow& arrangement : out.arrangements) {
    arrangement.id.clear();
    std::vector<std::string> ids;
    for (const std::string& id : arrangement.group_ids) {
      if (auto it = places.find(id); it != places.end()) ids.push_back(it->second);
    }
    arrangement.group_ids = std::move(ids);
  }
  // Puts default arrangements first and the rest by name, so two songs do not differ merely
  // because their arrangements were listed in another order.
  std::stable_sort(out.arrangements.begin(), out.arrangements.end(),
                   [](const db::ArrangementRow& a, const db::ArrangementRow& b) {
                     if (a.is_default != b.is_default) return a.is_default;
                     return a.name < b.name;
                   });
  if (media != nullptr) {
    out.background = remap_background_media_ref(out.background, *media);
    for (db::SlidePair& pair : out.slide_backgrounds) {
      // These are the steps insert_new_song takes, so the text compared is the text that would be
      // stored. Text that does not parse is left as it is in both places.
      if (auto background = db::deserialize_song_background(pair.text)) {
        pair.text = db::serialize_song_background(remap_background_media_ref(*background, *media));
      }
    }
    for (db::SlidePair& pair : out.slide_scenes) pair.text = remap_media_refs(pair.text, *media);
  }
  // Later pairs of one slide replace earlier ones when stored.
  auto last_per_slide = [](std::vector<db::SlidePair>& pairs) {
    // The map also sorts by slide: pairs (3, A), (1, B), (3, C) become (1, B), (3, C).
    std::map<std::int32_t, std::string> by_slide;
    for (db::SlidePair& pair : pairs) by_slide[pair.slide_index] = std::move(pair.text);
    pairs.clear();
    for (auto& [index, text] : by_slide) pairs.push_back(db::SlidePair{index, std::move(text)});
  };
  last_per_slide(out.slide_backgrounds);
  last_per_slide(out.slide_scenes);
  return out;
}

// A reused song keeps its own arrangements, so the packaged ones are paired with them by name and
// default flag, the first match winning. One without a match gets no map entry, and a program
// entry naming it is then stored without an arrangement.
void map_present_arrangements(const db::ExportedSong& packaged, const db::ExportedSong& stored,
                              SongImportMaps& maps) {
  for (const db::ArrangementRow& arrangement : packaged.arrangements) {
    for (const db::ArrangementRow& candidate : stored.arrangements) {
      if (candidate.name == arrangement.name && candidate.is_default == arrangement.is_default) {
        maps.arrangements[{packaged.id, arrangement.id}] = candidate.id;
        break;
      }
    }
  }
}

struct SongLookup {
  std::optional<db::ExportedSong> present;  // a live song standing for the packaged one
  // Stays false when the song is found by its identifier, as the titles are not searched then; it
  // matters only when `present` is empty.
  bool title_taken = false;  // a live song of the workspace has the trimmed title (lower())
};

// A live song standing for the packaged one, if any (see the header), and whether its title
// clashes; one pass over the workspace's songs of that title serves both.
PackageResult<SongLookup> find_present_song(sqlite3* connection, std::string_view workspace_id,
                                            const db::ExportedSong& song, const MediaIdMap& media) {
  SongLookup out;
  const std::string fingerprint = exported_song_fingerprint(song);
  auto by_id = db::find_live_song_package_form(connection, song.id);
  // Unlike the title query below, a failure here ends the import.
  if (!by_id) return velto::unexpected(song_read_error(by_id.error()));
  if (*by_id && exported_song_fingerprint(**by_id) == fingerprint) {
    out.present = std::move(**by_id);
    return out;
  }
  const std::string trimmed(core::trim_white_space(song.title));
  const std::string marked = marked_title(trimmed);
  // A failing query counts as no clash and no song present.
  db::TitledSongs titled = db::list_live_songs_titled(connection, workspace_id, trimmed, marked);
  out.title_taken = titled.title_taken;
  std::optional<std::string> wanted;
  for (db::ExportedSong& stored : titled.songs) {
    // Built at the first candidate and kept for the others, so a song whose title nobody shares is
    // not copied and serialised for nothing. Titles are cleared in both forms, so a song stored
    // under the marked title still matches.
    if (!wanted) wanted = db::write_exported_song_compact(content_form(song, &media));
    if (db::write_exported_song_compact(content_form(stored, nullptr)) == *wanted) {
      out.present = std::move(stored);
      break;
    }
  }
  return out;
}

PackageResult<void> written(db::DbResult<void> r) {
  if (!r) return velto::unexpected(statement_error(r.error()));
  return {};
}

// Inserts the song row first, then the groups, then the arrangements, which need the groups' new
// identifiers. Returns the new song identifier for the caller to record; the arrangements are
// recorded in `maps` here.
PackageResult<std::string> insert_new_song(db::Transaction& tx, std::string_view workspace_id,
                                           const db::ExportedSong& song, bool title_taken,
                                           const MediaIdMap& media, std::int64_t now,
                                           SongImportMaps& maps) {
  sqlite3* connection = tx.connection();
  std::string song_id = core::new_id();
  std::string title(core::trim_white_space(song.title));
  if (title_taken) title = marked_title(title);
  std::optional<std::int64_t> lines;
  if (song.lines_per_slide) {
    // The packaged value is unsigned; without the cap, one above INT64_MAX would not fit the
    // signed column value.
    lines = static_cast<std::int64_t>(std::min<std::uint64_t>(*song.lines_per_slide, INT64_MAX));
  }
  // The background and the text style go in with the row: an update of a song row rewrites its
  // search index entry, twice per song on an import of thousands.
  const core::SongBackground background = remap_background_media_ref(song.background, media);
  VELTO_TRY_VOID(written(db::insert_song_row(
      connection, db::NewSongRow{song_id, workspace_id, title, song.artist, song.lyrics, lines,
                                 background, song.text_style, now})));
  // Used only to check that the lyrics parse; the parsed result is not kept. A value of 5000 is
  // stored as 5000 but checked with 1000, and a song without a value is checked with 2.
  const std::size_t lines_for_check =
      song.lines_per_slide
          ? static_cast<std::size_t>(std::min<std::uint64_t>(*song.lines_per_slide, 1000))
          : 2;
  if (auto parsed = core::parse_lyrics(song.lyrics, lines_for_check); !parsed) {
    return velto::unexpected(PackageError::invalid(parsed.error().to_string()));
  }
  std::map<std::string, std::string> group_ids;
  for (std::size_t i = 0; i < song.groups.size(); ++i) {
    const db::SlideGroupRow& group = song.groups[i];
    const std::string group_id = core::new_id();
    group_ids[group.id] = group_id;
    VELTO_TRY_VOID(written(db::insert_slide_group_row(connection, group_id, workspace_id, song_id,
                                                      group, static_cast<std::int32_t>(i), now)));
  }
  for (const db::ArrangementRow& arrangement : song.arrangements) {
    std::vector<std::string> ids;
    for (const std::string& id : arrangement.group_ids) {
      // References to groups the song does not have are dropped, as in content_form; a group named
      // twice stays twice, in order.
      if (auto it = group_ids.find(id); it != group_ids.end()) ids.push_back(it->second);
    }
    auto new_id = db::insert_arrangement(tx, workspace_id, song_id, arrangement.name,
                                         arrangement.is_default, ids, now);
    if (!new_id) return velto::unexpected(package_error_from_db_prefixed(new_id.error()));
    // Keyed by the packaged song identifier, not the new one, because program entries look
    // arrangements up by the identifiers in the package.
    maps.arrangements[{song.id, arrangement.id}] = *new_id;
  }
  for (const db::SlidePair& pair : song.slide_backgrounds) {
    std::string text = pair.text;
    if (auto parsed = db::deserialize_song_background(pair.text)) {
      text = db::serialize_song_background(remap_background_media_ref(*parsed, media));
    }
    // A row that cannot be written is skipped: the song is whole without it.
    (void)db::put_slide_background_text(connection, song_id, pair.slide_index, text);
  }
  // Scenes are mapped as plain text without being parsed, and a failed write is passed over here
  // too.
  for (const db::SlidePair& pair : song.slide_scenes) {
    (void)db::put_slide_scene_text(connection, song_id, pair.slide_index,
                                   remap_media_refs(pair.text, media));
  }
  return song_id;
}

}  // namespace

// Copies the text in pieces, replacing known identifiers after "media:". With a1 mapped to m7,
// "media:a1,media:zz" gives "media:" and "m7", then the untouched rest ",media:zz". The search
// runs over the source text, not the output, so a new identifier is never mapped a second time.
std::string remap_media_refs(std::string_view text, const MediaIdMap& media) {
  constexpr std::string_view kMedia = "media:";
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (std::size_t at = text.find(kMedia); at != std::string_view::npos;) {
    const std::size_t start = at + kMedia.size();
    std::size_t end = start;
    while (end < text.size() && is_media_id_char(text[end])) ++end;
    if (end > start) {
      // The whole run of identifier characters is looked up, so an entry for a1 does not touch
      // "media:a12".
      if (auto it = media.find(std::string(text.substr(start, end - start))); it != media.end()) {
        out.append(text.substr(copied, start - copied));
        out.append(it->second);
        copied = end;
      }
    }
    // Continues after the identifier, or right after "media:" if none followed, so the loop moves
    // forward in either case.
    at = text.find(kMedia, end);
  }
  out.append(text.substr(copied));
  return out;
}

core::SongBackground remap_background_media_ref(core::SongBackground background,
                                                const MediaIdMap& media) {
  if (background.kind != core::BackgroundKind::media) return background;
  // A reference missing from the map is kept as it is, not treated as an error.
  if (auto it = media.find(background.ref); it != media.end()) background.ref = it->second;
  return background;
}

PackageResult<void> import_package_stage_theme(db::Transaction& tx, std::string_view workspace_id,
                                               const std::vector<db::ExportedStageTheme>& themes,
                                               const MediaIdMap& media) {
  sqlite3* connection = tx.connection();
  const std::int64_t now = db::now_millis();
  for (const db::ExportedStageTheme& theme : themes) {
    const std::string fingerprint = exported_stage_theme_fingerprint(theme);
    VELTO_TRY(const bool same_id, theme_present_by_id(connection, theme, fingerprint));
    if (same_id) continue;
    const std::string trimmed(core::trim_white_space(theme.name));
    // Mapped before the content comparison, and the same mapped value is what gets stored.
    const core::SongBackground background = remap_background_media_ref(theme.background, media);
    if (theme_present_by_content(connection, workspace_id, trimmed, background, theme.text_style)) {
      continue;
    }
    std::string name = trimmed;
    // A failing check counts as no clash.
    if (db::live_stage_theme_name_taken(connection, workspace_id, trimmed).value_or(false)) {
      name = marked_theme_name(trimmed);
    }
    VELTO_TRY_VOID(written(db::insert_stage_theme_row(
        connection, core::new_id(), workspace_id, name, db::serialize_song_background(background),
        db::serialize_text_style(theme.text_style), now)));
  }
  return {};
}

PackageResult<SongImportMaps> import_package_song(
    db::Transaction& tx, std::string_view workspace_id,
    const std::map<std::string, db::ExportedSong>& songs, const MediaIdMap& media) {
  SongImportMaps maps;
  const std::int64_t now = db::now_millis();
  // Each look-up runs after the earlier songs were inserted on the same connection, so a song
  // added in this loop can stand for a later one of equal title and content, or make its title
  // count as taken.
  for (const auto& [packaged_id, song] : songs) {
    VELTO_TRY(const SongLookup found,
              find_present_song(tx.connection(), workspace_id, song, media));
    if (found.present) {
      maps.songs[song.id] = found.present->id;
      map_present_arrangements(song, *found.present, maps);
      continue;
    }
    VELTO_TRY(const std::string new_id,
              insert_new_song(tx, workspace_id, song, found.title_taken, media, now, maps));
    maps.songs[song.id] = new_id;
  }
  return maps;
}

std::string imported_program_title(db::Transaction& tx, std::string_view workspace_id,
                                   std::string_view title) {
  // Gives either the trimmed title or the marked one, the same two titles find_same_program
  // searches when a package is imported again.
  std::string trimmed(core::trim_white_space(title));
  if (db::live_program_title_taken(tx.connection(), workspace_id, trimmed).value_or(false)) {
    return marked_title(trimmed);
  }
  return trimmed;
}

std::optional<std::string> map_imported_entry_refs(const ArrangementIdMap& arrangements,
                                                   std::string_view song_id,
                                                   std::string_view arrangement_id) {
  // The key is the pair of packaged identifiers, so an arrangement is found only under the song it
  // came with. Nothing found means the program entry is stored without an arrangement.
  auto it = arrangements.find({std::string(song_id), std::string(arrangement_id)});
  if (it == arrangements.end()) return std::nullopt;
  return it->second;
}

}  // namespace velto::app::packages
