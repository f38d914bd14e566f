#include "velto/app/packages/package_import.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <system_error>
#include <vector>

#include "file_util.hpp"
#include "package_record_rules.hpp"
#include "package_staging.hpp"
#include "velto/app/media/media_sniff.hpp"
#include "velto/app/media/media_store.hpp"
#include "velto/app/media/media_work.hpp"
#include "velto/app/packages/package_format.hpp"
#include "velto/app/packages/package_import_records.hpp"
#include "velto/app/packages/package_zip.hpp"
#include "velto/base/sha256.hpp"
#include "velto/base/write_all.hpp"
#include "velto/core/id.hpp"
#include "velto/core/unicode_text.hpp"
#include "velto/db/package_rows.hpp"
#include "velto/db/repo/programs.hpp"
#include "velto/db/statement.hpp"

namespace velto::app::packages {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kCopyBlock = 1 << 20;
constexpr std::size_t kHashBlock = 64 * 1024;
// Room left on the disk beyond what the package's files need (the database grows too).
constexpr std::uint64_t kFreeSpaceMargin = 64ull << 20;

std::string system_text(int err) { return std::strerror(err); }

bool is_lower_hex64(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The SHA-256 of an existing file, read in 64 KiB blocks. Error: Io with the system's text.
PackageResult<std::string> hash_file(const fs::path& file) {
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.ok()) return velto::unexpected(PackageError::io(system_text(errno)));
  Sha256 hash;
  std::vector<char> buffer(kHashBlock);
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return velto::unexpected(PackageError::io(system_text(errno)));
    }
    if (n == 0) break;
    hash.update(buffer.data(), static_cast<std::size_t>(n));
  }
  return hash.finish_hex();
}

bool exists_no_follow(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// What the first reading learns about the archive.
struct Scanned {
  std::map<std::string, std::uint64_t> media_entries;               // relPath → entry index
  std::vector<std::pair<std::uint64_t, std::string>> pptx_entries;  // index, name
  std::vector<std::pair<std::uint64_t, std::string>> song_entries;  // in archive order
  std::map<std::uint64_t, std::uint64_t> claimed_sizes;  // entry index → uncompressed size
};

PackageResult<Scanned> scan_entries(PackageZipReader& zip, const PackageImportLimits& limits) {
  Scanned out;
  std::set<std::string> names;
  std::uint64_t claimed = 0;
  for (std::uint64_t i = 0; i < zip.entry_count(); ++i) {
    VELTO_TRY(PackageEntryInfo info, zip.entry_info(i));
    if (is_directory_entry(info.name)) continue;
    if (!is_allowed_package_entry(info.name)) {
      return velto::unexpected(PackageError::invalid("unexpected archive entry: " + info.name));
    }
    // Two entries of one name would let the archive show one content to a reader that looks up
    // by name and another to one that walks the entries.
    if (!names.insert(info.name).second) {
      return velto::unexpected(PackageError::invalid("duplicate archive entry: " + info.name));
    }
    claimed += info.size;
    if (claimed > limits.max_unpacked_bytes) {
      return velto::unexpected(PackageError::invalid(
          "archive unpacks to more than " + std::to_string(limits.max_unpacked_bytes) + " bytes"));
    }
    out.claimed_sizes[i] = info.size;
    if (info.name.starts_with("media/") && info.name != kMediaIndexEntry) {
      out.media_entries[info.name.substr(6)] = i;
    } else if (info.name.starts_with("pptx/")) {
      out.pptx_entries.emplace_back(i, info.name);
    } else if (info.name.starts_with("songs/") && info.name.ends_with(".json")) {
      out.song_entries.emplace_back(i, info.name);
    }
  }
  return out;
}

struct PackageContents {
  db::PackageProgram program;
  std::vector<db::PackageProgram> programs;
  std::vector<db::ExportedStageTheme> themes;
  std::vector<db::ExportedMediaMeta> media;
  std::map<std::string, db::ExportedSong> songs;
};

PackageResult<PackageContents> read_contents(PackageZipReader& zip, const Scanned& scanned) {
  PackageContents out;
  VELTO_TRY(const db::PackageManifest manifest, read_manifest_json(zip));
  if (manifest.format_version != kPackageFormatVersion) {
    return velto::unexpected(PackageError::invalid("unsupported format version " +
                                                   std::to_string(manifest.format_version)));
  }
  VELTO_TRY(out.program, read_program_json(zip));
  VELTO_TRY_VOID(check_program_title(kProgramEntry, out.program.title));
  if (auto programs = read_programs_json(zip)) out.programs = std::move(*programs);
  for (std::size_t i = 0; i < out.programs.size(); ++i) {
    VELTO_TRY_VOID(check_program_title(list_record_name(kProgramsEntry, "program", i + 1),
                                       out.programs[i].title));
  }
  // The stage look is read like the rest, and not applied: an imported program must not change
  // what the audience sees now.
  (void)read_stage_look_json(zip);
  VELTO_TRY(out.themes, read_stage_themes_json(zip));
  for (std::size_t i = 0; i < out.themes.size(); ++i) {
    VELTO_TRY_VOID(
        check_theme_name(list_record_name(kStageThemesEntry, "theme", i + 1), out.themes[i].name));
  }
  VELTO_TRY(out.media, read_media_index_json(zip));

  std::set<std::string> listed;
  for (const db::ExportedMediaMeta& meta : out.media) {
    if (!is_allowed_package_entry("media/" + meta.rel_path)) {
      return velto::unexpected(PackageError::invalid("invalid media index path"));
    }
    if (!is_lower_hex64(meta.sha256)) {
      return velto::unexpected(PackageError::invalid("media checksum mismatch"));
    }
    // The store names a file by its digest: any other path would let a package put bytes under
    // a name that is not theirs.
    if (!is_media_digest_path(meta.rel_path, meta.sha256)) {
      return velto::unexpected(PackageError::invalid("invalid media index path"));
    }
    listed.insert(meta.rel_path);
  }
  for (const auto& [rel_path, index] : scanned.media_entries) {
    if (!listed.contains(rel_path)) {
      return velto::unexpected(
          PackageError::invalid("unexpected archive entry: media/" + rel_path));
    }
  }

  // Each song is held to the library's rules as soon as it is read: one that breaks them fails
  // the import before the next is read, so no more than one record over a limit is ever held.
  auto read_song = [&](const std::string& name) -> PackageResult<void> {
    VELTO_TRY(db::ExportedSong song, read_song_entry(zip, name));
    VELTO_TRY_VOID(check_packaged_song(record_name(name), song));
    std::string id = song.id;
    out.songs.insert_or_assign(std::move(id), std::move(song));
    return {};
  };
  for (const auto& [index, name] : scanned.song_entries) VELTO_TRY_VOID(read_song(name));
  for (const db::PackageProgramEntry& entry : out.program.entries) {
    if (out.songs.contains(entry.song_id)) continue;
    VELTO_TRY_VOID(read_song(song_entry_name(entry.song_id)));
  }
  return out;
}

PackageResult<void> check_free_space(const fs::path& media_root, std::uint64_t needed) {
  struct statvfs vfs {};
  if (::statvfs(media_root.c_str(), &vfs) != 0) return {};  // unknown: the copy will tell
  const std::uint64_t free_bytes = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  if (free_bytes < needed + kFreeSpaceMargin) {
    return velto::unexpected(
        PackageError::io("not enough free space for the package: " + std::to_string(needed) +
                         " bytes needed, " + std::to_string(free_bytes) + " bytes free"));
  }
  return {};
}

struct Copied {
  std::string sha256;
  std::uint64_t bytes = 0;
};

// Unpacks entry `index` into staging/rel and links it to root/rel unless something is there.
// `max_bytes`: more fails with "media file too large". `want`: the record a media file must
// match (checked before the file is placed).
PackageResult<void> stage_and_place(PackageZipReader& zip, std::uint64_t index, StagingDir& staging,
                                    const std::string& rel, std::uint64_t max_bytes,
                                    const db::ExportedMediaMeta* want) {
  const fs::path& root = staging.root();
  const fs::path staged = staging.path() / fs::path(rel);
  const fs::path placed = root / fs::path(rel);
  std::error_code ec;
  fs::create_directories(staged.parent_path(), ec);
  if (ec) return velto::unexpected(PackageError::io("create media dir: " + ec.message()));
  UniqueFd out(::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!out.ok()) return velto::unexpected(PackageError::io("create media: " + system_text(errno)));

  VELTO_TRY(PackageEntryStream stream, zip.open_entry(index));
  Sha256 hash;
  std::vector<char> buffer(kCopyBlock);
  std::uint64_t total = 0;
  for (;;) {
    VELTO_TRY(const std::size_t n, stream.read(buffer.data(), buffer.size()));
    if (n == 0) break;
    total += n;
    if (total > max_bytes) return velto::unexpected(PackageError::invalid("media file too large"));
    if (want != nullptr) hash.update(buffer.data(), n);
    if (int err = write_all(out.get(), buffer.data(), n)) {
      return velto::unexpected(PackageError::io(system_text(err)));
    }
  }
  if (::fsync(out.get()) != 0) return velto::unexpected(PackageError::io(system_text(errno)));
  if (int err = out.close()) return velto::unexpected(PackageError::io(system_text(err)));
  if (want != nullptr &&
      (total != static_cast<std::uint64_t>(want->bytes) || hash.finish_hex() != want->sha256)) {
    return velto::unexpected(PackageError::invalid("media checksum mismatch"));
  }
  // Its folder in the store is made only now that the file is whole (a refused entry leaves no
  // empty folder behind), level by level and never through a link.
  auto made = make_store_dirs(root, fs::path(rel).parent_path());
  if (!made) return velto::unexpected(PackageError::io("create media dir: " + made.error()));
  staging.note_made(*made);
  // link() never replaces: a file that appeared meanwhile stays, and is checked like one that
  // was there before.
  if (::link(staged.c_str(), placed.c_str()) != 0) {
    if (errno != EEXIST)
      return velto::unexpected(PackageError::io("create media: " + system_text(errno)));
    if (want != nullptr) {
      VELTO_TRY(const std::string existing, hash_file(placed));
      if (existing != want->sha256) {
        return velto::unexpected(PackageError::invalid("media checksum mismatch"));
      }
    }
  }
  return {};
}

PackageResult<void> copy_files(PackageZipReader& zip, const Scanned& scanned,
                               const PackageContents& contents, StagingDir& staging,
                               const PackageImportOptions& options) {
  const fs::path& root = staging.root();
  const PackageImportLimits& limits = options.limits;
  auto placed_one = [&options] {
    if (options.on_phase) options.on_phase("placed");
  };
  std::set<std::string> done;
  for (const db::ExportedMediaMeta& meta : contents.media) {
    if (!done.insert(meta.rel_path).second) {
      continue;  // a second record of one file: one digest path holds one content
    }
    const fs::path placed = root / fs::path(meta.rel_path);
    if (exists_no_follow(placed)) {
      // Never replaced; it must be what the record names.
      VELTO_TRY(const std::string existing, hash_file(placed));
      if (existing != meta.sha256) {
        return velto::unexpected(PackageError::invalid("media checksum mismatch"));
      }
      continue;
    }
    auto entry = scanned.media_entries.find(meta.rel_path);
    if (entry == scanned.media_entries.end()) {
      return velto::unexpected(PackageError::invalid("missing media file " + meta.rel_path));
    }
    const std::uint64_t cap =
        std::min<std::uint64_t>(limits.max_entry_bytes, static_cast<std::uint64_t>(meta.bytes));
    VELTO_TRY_VOID(stage_and_place(zip, entry->second, staging, meta.rel_path, cap, &meta));
    placed_one();
  }
  for (const auto& [index, name] : scanned.pptx_entries) {
    if (exists_no_follow(root / fs::path(name))) continue;  // never overwritten
    VELTO_TRY_VOID(stage_and_place(zip, index, staging, name, limits.max_entry_bytes, nullptr));
    placed_one();
  }
  return {};
}

std::uint64_t bytes_to_copy(const Scanned& scanned, const PackageContents& contents,
                            const fs::path& root) {
  std::uint64_t needed = 0;
  std::set<std::string> seen;
  for (const db::ExportedMediaMeta& meta : contents.media) {
    if (!seen.insert(meta.rel_path).second || exists_no_follow(root / fs::path(meta.rel_path))) {
      continue;
    }
    if (meta.bytes > 0) needed += static_cast<std::uint64_t>(meta.bytes);
  }
  for (const auto& [index, name] : scanned.pptx_entries) {
    if (exists_no_follow(root / fs::path(name))) continue;
    needed += scanned.claimed_sizes.at(index);
  }
  return needed;
}

PackageError db_text(const db::DbError& e) { return package_error_from_statement(e); }

// Claims "pptx/{folder}" for every folder the slide images go in, in name order (two imports
// claiming folders they share never wait for each other in a circle).
std::vector<MediaWorkClaim> claim_picture_folders(const Scanned& scanned, const fs::path& root) {
  std::set<std::string> folders;
  for (const auto& [index, name] : scanned.pptx_entries) {
    const std::string_view rest = std::string_view(name).substr(5);  // after "pptx/"
    const std::size_t slash = rest.find('/');
    if (slash != std::string_view::npos && slash > 0) folders.emplace(rest.substr(0, slash));
  }
  std::vector<MediaWorkClaim> claims;
  claims.reserve(folders.size());
  for (const std::string& folder : folders) {
    claims.push_back(claim_media_work(root / "pptx" / folder));
  }
  return claims;
}

// What a media file is, as the media import recognises a file: by its first bytes, or failing
// those, by the extension of its name. Nothing when it cannot be read or is not recognised.
std::optional<MediaSniff> recognise_media_file(const fs::path& file) {
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.ok()) return std::nullopt;
  std::string head(kSniffPrefixBytes, '\0');
  std::size_t got = 0;
  while (got < head.size()) {
    const ssize_t n = ::read(fd.get(), head.data() + got, head.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  head.resize(got);
  if (auto sniff = sniff_media_kind(head)) return sniff;
  return sniff_media_extension(file);
}

std::string a_kind_file(std::string_view kind) {
  const bool vowel =
      !kind.empty() && std::string_view("aeiou").find(kind[0]) != std::string_view::npos;
  return std::string(vowel ? "an " : "a ") + std::string(kind) + " file";
}

PackageResult<MediaIdMap> import_media_items(sqlite3* connection, std::string_view workspace_id,
                                             const std::vector<db::ExportedMediaMeta>& media,
                                             const fs::path& root) {
  MediaIdMap map;
  const std::int64_t now = db::now_millis();
  for (std::size_t place = 0; place < media.size(); ++place) {
    const db::ExportedMediaMeta& meta = media[place];
    auto present = db::find_live_media_id_by_sha256(connection, workspace_id, meta.sha256);
    if (!present) return velto::unexpected(db_text(present.error()));
    if (*present) {
      map[meta.id] = **present;
      continue;
    }
    // The content decides, as at media import: the file must be of the kind its record
    // declares, and it is served as what it is, whatever type the record names.
    const fs::path file = root / fs::path(meta.rel_path);
    const std::optional<MediaSniff> sniff = recognise_media_file(file);
    const bool as_declared = sniff && sniff->kind == meta.kind;
    const std::string id = core::new_id();
    auto inserted = db::insert_packaged_media_item(connection, id, workspace_id, meta,
                                                   as_declared ? sniff->mime : meta.mime, now);
    if (!inserted) return velto::unexpected(db_text(inserted.error()));
    if (!exists_no_follow(file)) {
      return velto::unexpected(PackageError::invalid("media file not copied: " + meta.rel_path));
    }
    if (!as_declared) {
      return velto::unexpected(
          refused_record(list_record_name(kMediaIndexEntry, "item", place + 1),
                         "the file " + meta.rel_path + " is not " + a_kind_file(meta.kind)));
    }
    map[meta.id] = id;
  }
  return map;
}

using EntryRow = db::StoredEntryRefs;

// A live program of the workspace, titled as this import would title it, with exactly these
// entries: the package was imported before, and importing it again adds nothing.
std::optional<db::ProgramRow> find_same_program(sqlite3* connection, std::string_view workspace_id,
                                                std::string_view trimmed,
                                                const std::vector<EntryRow>& entries) {
  std::vector<EntryRow> wanted = entries;
  std::stable_sort(wanted.begin(), wanted.end(),
                   [](const EntryRow& a, const EntryRow& b) { return a.position < b.position; });
  for (db::ProgramRow& program :
       db::list_live_programs_titled(connection, workspace_id, trimmed,
                                     std::string(trimmed) + std::string(kImportedSuffix))) {
    auto stored = db::list_program_entry_refs(connection, program.id);
    if (stored && *stored == wanted) return std::move(program);
  }
  return std::nullopt;
}

// Steps 19-20 for one program; `strict`: an entry without an imported song fails the import
// (the main program) instead of being left out.
PackageResult<db::ProgramRow> import_program(db::Transaction& tx, std::string_view workspace_id,
                                             const db::PackageProgram& program,
                                             const SongImportMaps& maps, std::int64_t now,
                                             bool strict) {
  sqlite3* connection = tx.connection();
  std::vector<EntryRow> entries;
  for (const db::PackageProgramEntry& entry : program.entries) {
    auto song = maps.songs.find(entry.song_id);
    if (song == maps.songs.end()) {
      if (strict) return velto::unexpected(PackageError::invalid("missing imported song"));
      continue;
    }
    std::optional<std::string> arrangement;
    if (entry.arrangement_id) {
      arrangement =
          map_imported_entry_refs(maps.arrangements, entry.song_id, *entry.arrangement_id);
    }
    entries.push_back(EntryRow{entry.position, song->second, std::move(arrangement)});
  }
  const std::string trimmed(core::trim_white_space(program.title));
  if (auto same = find_same_program(connection, workspace_id, trimmed, entries)) return *same;

  db::ProgramRow row{core::new_id(), imported_program_title(tx, workspace_id, program.title)};
  auto inserted = db::insert_program_row(connection, row, workspace_id, now);
  if (!inserted) return velto::unexpected(db_text(inserted.error()));
  for (const EntryRow& entry : entries) {
    auto r =
        db::insert_program_entry_row(connection, core::new_id(), workspace_id, row.id, entry, now);
    if (!r) return velto::unexpected(db_text(r.error()));
  }
  return row;
}

void tell(const PackageImportOptions& options, std::string_view phase) {
  if (options.on_phase) options.on_phase(phase);
}

}  // namespace

PackageResult<ImportedProgram> import_program_package(const db::Database& db,
                                                      const fs::path& media_root,
                                                      std::string_view workspace_id,
                                                      const fs::path& archive,
                                                      const PackageImportOptions& options) {
  const PackageImportLimits& limits = options.limits;
  tell(options, "checking");
  struct stat st {};
  if (::stat(archive.c_str(), &st) != 0)
    return velto::unexpected(PackageError::io(system_text(errno)));
  if (static_cast<std::uint64_t>(st.st_size) > limits.max_archive_bytes) {
    return velto::unexpected(PackageError::invalid("archive exceeds size limit"));
  }
  PackageZipLimits zip_limits{limits.max_entries, limits.max_unpacked_bytes};
  VELTO_TRY(PackageZipReader zip, PackageZipReader::open(archive, "open archive: ", zip_limits));
  VELTO_TRY(const Scanned scanned, scan_entries(zip, limits));
  VELTO_TRY(const PackageContents contents, read_contents(zip, scanned));
  // The picture folders the package's slide images belong in are this import's until it ends:
  // the start-up clean-up passes over them while their songs are not stored yet.
  const std::vector<MediaWorkClaim> picture_folders = claim_picture_folders(scanned, media_root);
  VELTO_TRY_VOID(check_free_space(media_root, bytes_to_copy(scanned, contents, media_root)));

  tell(options, "copying");
  VELTO_TRY(StagingDir staging, StagingDir::create(media_root));
  VELTO_TRY_VOID(copy_files(zip, scanned, contents, staging, options));

  tell(options, "database");
  ImportedProgram result;
  {
    db::ConnectionGuard guard = db::lock_connection(db);
    auto tx = db::Transaction::begin(guard.connection());
    if (!tx) return velto::unexpected(db_text(tx.error()));
    VELTO_TRY(const MediaIdMap media,
              import_media_items(tx->connection(), workspace_id, contents.media, media_root));
    VELTO_TRY_VOID(import_package_stage_theme(*tx, workspace_id, contents.themes, media));
    VELTO_TRY(const SongImportMaps maps,
              import_package_song(*tx, workspace_id, contents.songs, media));
    const std::int64_t now = db::now_millis();
    VELTO_TRY(const db::ProgramRow main,
              import_program(*tx, workspace_id, contents.program, maps, now, true));
    for (const db::PackageProgram& program : contents.programs) {
      VELTO_TRY(const db::ProgramRow other,
                import_program(*tx, workspace_id, program, maps, now, false));
      (void)other;
    }
    tell(options, "committing");
    if (auto committed = tx->commit(); !committed) {
      return velto::unexpected(db_text(committed.error()));
    }
    result = ImportedProgram{main.id, main.title};
  }
  tell(options, "committed");
  staging.commit();
  tell(options, "done");
  if (auto current = db::set_current_program(db, result.program_id); !current) {
    return velto::unexpected(package_error_from_db_prefixed(current.error()));
  }
  return result;
}

void recover_interrupted_package_imports(const db::Database& db, const fs::path& media_root) {
  std::error_code ec;
  std::vector<fs::path> leftovers;
  for (fs::directory_iterator it(media_root, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().starts_with(kStagingPrefix)) leftovers.push_back(it->path());
  }
  for (const fs::path& staging : leftovers) {
    // An import that committed before the process ended: its rows name its files, which stay.
    auto referenced = [&db](const std::string& rel) {
      // A check that fails counts as a reference: the file is kept.
      db::ConnectionGuard guard = db::lock_connection(db);
      if (rel.starts_with("pptx/")) {
        return db::slide_scene_mentions(guard.connection(), "pptx:" + rel.substr(5))
                   .value_or(true) ||
               db::slide_scene_mentions(guard.connection(), "pptx:/" + rel.substr(5))
                   .value_or(true);
      }
      return db::media_row_names_file(guard.connection(), rel).value_or(true);
    };
    discard_staging(media_root, staging, referenced);
  }
}

}  // namespace velto::app::packages
