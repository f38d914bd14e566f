/*
 * Gathers a program and what it refers to from the database, then writes it out as a package
 * archive. Reading comes first: gather fills one Gathered, and write_archive works from that and
 * the files under the media root. While songs, themes and the stage look are read, media
 * identifiers and slide image paths collect in shared sets, so media rows are looked up after
 * those are done. The archive grows in a temporary file, is synced, then renamed onto the output;
 * an error before the rename leaves the output as it was.
 */
#include "velto/app/packages/package_export.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "file_util.hpp"
#include "velto/app/packages/package_format.hpp"
#include "velto/app/packages/package_zip.hpp"
#include "velto/db/look_json.hpp"
#include "velto/db/package_records_convert.hpp"
#include "velto/db/package_rows.hpp"
#include "velto/db/repo/arrangements.hpp"
#include "velto/db/repo/live_state.hpp"
#include "velto/db/repo/media.hpp"
#include "velto/db/repo/programs.hpp"
#include "velto/db/repo/song_looks.hpp"
#include "velto/db/repo/songs.hpp"
#include "velto/db/repo/stage_themes.hpp"
#include "velto/db/statement.hpp"

namespace velto::app::packages {
namespace fs = std::filesystem;
namespace {

// Must stay the same character set that remap_media_refs uses on import, or a reference collected
// here would be cut at a different place there.
bool is_media_id_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

// A slide image path inside scene text has no fixed character set, so it runs until a closing
// bracket, a quote or a space.
bool is_pptx_path_end(char c) {
  return c == ']' || c == '}' || c == ')' || c == '\'' || c == ' ' || c == '"';
}

template <class T>
PackageResult<T> from_db(db::DbResult<T> r) {
  if (!r) return velto::unexpected(package_error_from_db(r.error()));
  return std::move(*r);
}

// This query takes a raw connection, so the lock is taken here and released on return, before
// gather_song makes its next call with `db`.
PackageResult<std::vector<db::SlideGroupRow>> read_song_groups(const db::Database& db,
                                                               std::string_view song_id) {
  db::ConnectionGuard guard = db::lock_connection(db);
  return from_db(db::list_song_slide_groups(guard.connection(), song_id));
}

// The whole content of one package apart from file bytes. The media records listed here become the
// media index, and the same list decides which media files are packed, so the two agree.
struct Gathered {
  db::PackageManifest manifest;
  db::PackageProgram main_program;
  std::vector<db::PackageProgram> further_programs;
  std::vector<db::ExportedSong> songs;
  std::vector<db::ExportedStageTheme> themes;
  db::ExportedStageLook look;
  std::vector<db::ExportedMediaMeta> media;
  std::set<std::string> pptx_paths;
};

// Reads one song with its groups, arrangements, look and slide scenes, and adds the media and
// slide images it refers to to the caller's sets. The first failed read ends it with that error,
// and with it the export.
PackageResult<db::ExportedSong> gather_song(const db::Database& db, const std::string& song_id,
                                            std::set<std::string>& media_ids,
                                            std::set<std::string>& pptx_paths) {
  VELTO_TRY(db::SongRow row, from_db(db::get_song(db, song_id)));
  db::ExportedSong song;
  song.id = std::move(row.id);
  song.title = std::move(row.title);
  song.artist = std::move(row.artist);
  song.lyrics = std::move(row.lyrics);
  if (row.lines_per_slide) song.lines_per_slide = static_cast<std::uint64_t>(*row.lines_per_slide);
  VELTO_TRY(song.groups, read_song_groups(db, song_id));
  VELTO_TRY(song.arrangements, from_db(db::list_arrangements(db, song_id)));
  VELTO_TRY(song.background, from_db(db::get_song_background(db, song_id)));
  VELTO_TRY(song.text_style, from_db(db::get_song_text_style(db, song_id)));
  VELTO_TRY(const auto slide_backgrounds, from_db(db::list_slide_backgrounds(db, song_id)));
  VELTO_TRY(const auto slide_scenes, from_db(db::list_slide_scenes(db, song_id)));
  add_background_media_ref(song.background, media_ids);
  // The maps give the pairs by ascending slide index, so a song exported twice carries its pairs
  // in one order and keeps its fingerprint.
  for (const auto& [index, background] : slide_backgrounds) {
    add_background_media_ref(background, media_ids);
    song.slide_backgrounds.push_back(
        db::SlidePair{static_cast<std::int32_t>(index), db::serialize_song_background(background)});
  }
  for (const auto& [index, scene] : slide_scenes) {
    // A scene is stored and exported as text, so its references are found by scanning that text;
    // the text itself is packed unchanged.
    collect_media_refs(scene, media_ids, pptx_paths);
    song.slide_scenes.push_back(db::SlidePair{static_cast<std::int32_t>(index), scene});
  }
  return song;
}

// Order matters here: songs, themes and the live look each may add to `media_ids`, and the media
// loop near the end must see the finished set. A main program that cannot be loaded fails the
// export, while a further program that cannot be loaded is left out.
PackageResult<Gathered> gather(const db::Database& db, const fs::path& media_root,
                               const PackageExportRequest& request) {
  Gathered out;
  std::vector<std::string> song_ids;
  std::set<std::string> media_ids;

  VELTO_TRY(const db::ProgramWithEntries main, from_db(db::load_program(db, request.program_id)));
  song_ids = db::collect_entry_song_ids(main.entries);
  out.main_program =
      db::PackageProgram{main.program.title, db::to_package_program_entries(main.entries)};

  if (request.whole_library) {
    VELTO_TRY(const auto songs, from_db(db::list_songs(db, request.workspace_id)));
    for (const db::SongRow& song : songs) song_ids.push_back(song.id);
    VELTO_TRY(const auto programs, from_db(db::list_programs(db, request.workspace_id)));
    for (const db::ProgramSummaryRow& summary : programs) {
      // The main program has its own entry in the archive, so listing it here as well would pack
      // it twice.
      if (summary.id == request.program_id) continue;
      auto program = db::load_program(db, summary.id);
      if (!program) continue;  // gone since the listing: left out
      for (std::string& id : db::collect_entry_song_ids(program->entries)) {
        song_ids.push_back(std::move(id));
      }
      out.further_programs.push_back(db::PackageProgram{
          program->program.title, db::to_package_program_entries(program->entries)});
    }
    // With the whole library, media that no song, theme or look refers to goes in too.
    VELTO_TRY(const auto items, from_db(db::list_media_items(db, request.workspace_id)));
    for (const db::MediaItemRow& item : items) media_ids.insert(item.id);
  }

  std::set<std::string> exported;
  for (const std::string& id : song_ids) {
    // A song can be named by several entries, by several programs and by the library listing. Its
    // first mention decides its place: for song identifiers a, b, a, c the package holds a, b, c.
    if (!exported.insert(id).second) continue;
    VELTO_TRY(db::ExportedSong song, gather_song(db, id, media_ids, out.pptx_paths));
    out.songs.push_back(std::move(song));
  }

  VELTO_TRY(const auto themes, from_db(db::list_stage_themes(db, request.workspace_id)));
  for (const db::StageThemeRow& theme : themes) {
    // The identifier set is handed over so that media used by a theme can join it; themes of the
    // workspace are packed whether or not the program uses them.
    out.themes.push_back(db::to_exported_stage_theme(theme, media_ids));
  }

  VELTO_TRY(const core::LiveState live, from_db(db::load_live_state(db)));
  out.look.background_override = live.background_override;
  out.look.text_override = live.text_override;
  // A media background that overrides the songs' own is packed like one that belongs to a song.
  if (live.background_override) add_background_media_ref(*live.background_override, media_ids);

  // Turns the collected identifiers into index records, in the set's sorted order. An identifier
  // that finds no row, a row of another workspace, an unwanted video or a missing file is left out
  // without failing the export; the reference in the song or theme stays as it is.
  for (const std::string& id : media_ids) {
    auto item = db::get_media_item(db, id);
    if (!item) {
      // References are plain text and can outlive the media item they name, so a missing row is
      // expected. Other database errors still end the export.
      if (item.error().kind == db::DbError::Kind::NotFound) continue;
      return velto::unexpected(package_error_from_db_prefixed(item.error()));
    }
    if (item->workspace_id != request.workspace_id) continue;
    if (!request.include_videos && item->kind == "video") continue;
    std::error_code ec;
    // Records without a file must not reach the index, since write_archive opens a file for each
    // record and fails when it cannot.
    if (!fs::exists(media_root / fs::path(item->rel_path), ec)) continue;
    out.media.push_back(db::ExportedMediaMeta{item->id, item->kind, item->rel_path, item->sha256,
                                              item->mime, item->bytes});
  }

  out.manifest.format_version = kPackageFormatVersion;
  out.manifest.app_version = request.app_version;
  out.manifest.exported_at = db::now_millis();
  out.manifest.active_stage_theme_id = request.active_stage_theme_id;
  return out;
}

// O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, so a link in
// the store is not packed as the file it points to. `what` ("pptx" or "media") only words the
// error.
PackageResult<void> add_file_entry(PackageZipWriter& zip, const std::string& name,
                                   const fs::path& file, std::string_view what) {
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.ok()) {
    return velto::unexpected(
        PackageError::io("open " + std::string(what) + " " + name + ": " + std::strerror(errno)));
  }
  return zip.add_file(name, fd.get());
}

// Writes the JSON entries first, then slide images, then media files. finish must come last,
// because it writes the central directory without which the file is no readable archive.
PackageResult<void> write_archive(const Gathered& g, const fs::path& media_root,
                                  const fs::path& file) {
  VELTO_TRY(PackageZipWriter zip, PackageZipWriter::create(file));
  VELTO_TRY_VOID(write_manifest_json(zip, g.manifest));
  VELTO_TRY_VOID(write_program_json(zip, g.main_program));
  // The entry for further programs exists just when there are some; a package of a single program
  // does without it.
  if (!g.further_programs.empty()) VELTO_TRY_VOID(write_programs_json(zip, g.further_programs));
  VELTO_TRY_VOID(write_stage_themes_json(zip, g.themes));
  VELTO_TRY_VOID(write_stage_look_json(zip, g.look));
  VELTO_TRY_VOID(write_media_index_json(zip, g.media));
  for (const db::ExportedSong& song : g.songs) {
    VELTO_TRY_VOID(write_song_entry(zip, song_entry_name(song.id), song));
  }
  for (const std::string& path : g.pptx_paths) {
    const std::string name = "pptx/" + path;
    // Slide image paths come from scanned text and may be anything, so one that breaks the
    // entry-name rule or names no regular file is skipped. The import would refuse such a name.
    if (!is_allowed_package_entry(name)) continue;
    std::error_code ec;
    if (!fs::is_regular_file(media_root / "pptx" / fs::path(path), ec)) continue;
    VELTO_TRY_VOID(add_file_entry(zip, name, media_root / "pptx" / fs::path(path), "pptx"));
  }
  for (const db::ExportedMediaMeta& meta : g.media) {
    const std::string name = "media/" + meta.rel_path;
    // Unlike a slide image, a bad media path fails the export: its record is already in the media
    // index written above, and skipping the file would leave the index naming an entry that is not
    // there.
    if (!is_allowed_package_entry(name) || meta.rel_path.starts_with('/')) {
      return velto::unexpected(PackageError::invalid("invalid media path"));
    }
    VELTO_TRY_VOID(add_file_entry(zip, name, media_root / fs::path(meta.rel_path), "media"));
  }
  return zip.finish();
}

}  // namespace

// Makes two separate passes over the text and adds to both sets without clearing them, so one pair
// of sets can serve many scenes. The text is not parsed as JSON. For "media:ab-1, media:" the
// first pass adds "ab-1" and ignores the second mark, which has no identifier after it.
void collect_media_refs(std::string_view text, std::set<std::string>& media_ids,
                        std::set<std::string>& pptx_paths) {
  constexpr std::string_view kMedia = "media:";
  for (std::size_t at = text.find(kMedia); at != std::string_view::npos;) {
    std::size_t end = at + kMedia.size();
    while (end < text.size() && is_media_id_char(text[end])) ++end;
    const std::size_t start = at + kMedia.size();
    if (end > start) media_ids.emplace(text.substr(start, end - start));
    // The search goes on from the end of the identifier, which lies past the mark even when the
    // identifier is empty, so the loop moves forward each time.
    at = text.find(kMedia, end);
  }
  constexpr std::string_view kPptx = "pptx:";
  for (std::size_t at = text.find(kPptx); at != std::string_view::npos;) {
    std::size_t end = at + kPptx.size();
    while (end < text.size() && !is_pptx_path_end(text[end])) ++end;
    std::string_view path = text.substr(at + kPptx.size(), end - at - kPptx.size());
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    // Leading slashes are gone by now, so "pptx:/deck/1.png" gives "deck/1.png" and the path stays
    // relative to the "pptx" folder. A path with ".." anywhere is dropped, since it could lead out
    // of that folder.
    if (!path.empty() && path.find("..") == std::string_view::npos) pptx_paths.emplace(path);
    at = text.find(kPptx, end);
  }
}

// The reference counts just for the media kind; with other kinds `ref` is not a media identifier
// to look up.
void add_background_media_ref(const core::SongBackground& background,
                              std::set<std::string>& media_ids) {
  if (background.kind == core::BackgroundKind::media && !background.ref.empty()) {
    media_ids.insert(background.ref);
  }
}

PackageResult<void> write_program_package(const db::Database& db, const fs::path& media_root,
                                          const PackageExportRequest& request,
                                          const fs::path& output) {
  VELTO_TRY(const Gathered gathered, gather(db, media_root, request));
  // The archive is written beside the output and takes its name only when it is whole.
  VELTO_TRY(TempPath temp, TempPath::create_beside(output));
  VELTO_TRY_VOID(write_archive(gathered, media_root, temp.path()));
  // The bytes must reach the disk before the rename does, or a power cut could leave the output
  // name on an incomplete archive.
  VELTO_TRY_VOID(sync_file(temp.path()));
  return temp.rename_to(output);
}

// Leaves the request's other fields, such as `whole_library` and `include_videos`, at their
// defaults.
PackageResult<void> export_program_package(const db::Database& db, const fs::path& media_root,
                                           std::string_view workspace_id,
                                           std::string_view program_id,
                                           std::string_view app_version,
                                           const std::optional<std::string>& active_stage_theme_id,
                                           const fs::path& output) {
  PackageExportRequest request;
  request.workspace_id = std::string(workspace_id);
  request.program_id = std::string(program_id);
  request.app_version = std::string(app_version);
  request.active_stage_theme_id = active_stage_theme_id;
  return write_program_package(db, media_root, request, output);
}

}  // namespace velto::app::packages
