/*
 * Holds the rules for what a package entry may be called and turns the package's records into JSON
 * entries and back. Writers serialise a record and pass it through write_json_entry; readers go
 * through read_record, which unpacks the text with read_json_entry and then parses it. Both
 * directions share one size cap, so an entry written here is never too large to be read here. The
 * name and digest-path checks work on text alone and touch no file.
 */
#include "velto/app/packages/package_format.hpp"

#include <array>
#include <cctype>
#include <span>

#include "velto/base/sha256.hpp"

namespace velto::app::packages {
namespace {

// These names are matched whole and in exact letter case; other entries must lie in one of the
// three folders that is_allowed_package_entry accepts.
constexpr std::array<std::string_view, 6> kJsonEntries = {kManifestEntry,  kProgramEntry,
                                                          kProgramsEntry,  kStageThemesEntry,
                                                          kStageLookEntry, kMediaIndexEntry};

constexpr std::size_t kReadBlock = 64 * 1024;

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// CON, PRN, AUX, NUL, COM1-9, LPT1-9, alone or before an extension, in any letter case.
bool is_device_segment(std::string_view segment) {
  // The stem ends at the first dot, so "con.tar.gz" is judged as "CON". Without a dot, `dot` is
  // npos and substr takes the whole segment.
  const std::size_t dot = segment.find('.');
  const std::string_view stem = segment.substr(0, dot);
  std::string upper;
  for (char c : stem) upper.push_back(ascii_upper(c));
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
  if (upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
      upper[3] >= '1' && upper[3] <= '9') {
    return true;
  }
  return false;
}

// Empty text passes, so the caller checks the length itself.
bool is_lower_hex(std::string_view text) {
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// `read` parses the bytes in place, and `text` has to outlive that call because the span only
// points into it. A parse error gets the entry's name in front, which tells the user which part of
// the package is bad.
template <class T, class Read>
PackageResult<T> read_record(PackageZipReader& zip, std::string_view name, Read read) {
  VELTO_TRY(const std::string text, read_json_entry(zip, name));
  auto record = read(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  if (!record) {
    return velto::unexpected(
        PackageError::invalid("invalid " + std::string(name) + ": " + record.error().to_string()));
  }
  return std::move(*record);
}

}  // namespace

std::string song_entry_name(std::string_view song_id) {
  return "songs/" + std::string(song_id) + ".json";
}

// Decides by the name alone, and a name must pass each test: no absolute path, no backslash, colon
// or control character, no "..", no empty inner segment, no device name. The ".." test looks at
// the raw text, so "media/a..b" is refused as well.
bool is_allowed_package_entry(std::string_view name) {
  if (name.empty()) return false;
  if (name.front() == '/') return false;
  for (char c : name) {
    // Plain char may be signed; without the cast, the bytes of non-ASCII UTF-8 letters would be
    // negative, compare below 0x20 and be refused.
    const auto u = static_cast<unsigned char>(c);
    if (c == '\\' || c == ':' || u < 0x20 || u == 0x7F) return false;
  }
  if (name.find("..") != std::string_view::npos) return false;
  if (name.find("//") != std::string_view::npos) return false;
  std::size_t start = 0;
  // Walks the segments between slashes. In "media/a" they start at 0 and 6; after the second,
  // `start` becomes 8, past the size of 7, and the loop ends. A name ending in a slash gives one
  // last empty segment, which is no device name.
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    if (is_device_segment(name.substr(start, end - start))) return false;
    start = end + 1;
  }
  for (std::string_view json : kJsonEntries) {
    if (name == json) return true;
  }
  return name.starts_with("songs/") || name.starts_with("pptx/") || name.starts_with("media/");
}

// A backslash counts as well, because some archivers store folder names with one.
bool is_directory_entry(std::string_view name) {
  return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

// Ties a media file's place to its content: the folder is the first two digits of the digest, the
// file name the whole digest. Upper-case digits are refused, so one digest has one spelling.
bool is_media_digest_path(std::string_view rel_path, std::string_view sha256) {
  if (sha256.size() != 64 || !is_lower_hex(sha256)) return false;
  // "ab/" + 64 digits + "." + extension
  if (rel_path.size() < 2 + 1 + 64 + 2) return false;
  if (rel_path.substr(0, 2) != sha256.substr(0, 2) || rel_path[2] != '/') return false;
  if (rel_path.substr(3, 64) != sha256 || rel_path[67] != '.') return false;
  // Two folder digits, a slash, 64 digits and a dot fill positions 0 to 67, so the extension
  // starts at 68. The minimum length of 69 checked above makes the fixed positions valid to read.
  const std::string_view ext = rel_path.substr(68);
  if (ext.empty() || ext.size() > 16) return false;
  for (char c : ext) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// The hash covers the compact JSON text, so two songs share a fingerprint when that text is the
// same byte for byte. A change in how it is written changes the fingerprints.
std::string exported_song_fingerprint(const db::ExportedSong& song) {
  return sha256_hex(db::write_exported_song_compact(song));
}

std::string exported_stage_theme_fingerprint(const db::ExportedStageTheme& theme) {
  return sha256_hex(db::write_exported_stage_theme_compact(theme));
}

PackageResult<void> write_json_entry(PackageZipWriter& zip, std::string_view name,
                                     std::string_view text) {
  // Checked before the entry is started, so a text over the cap adds nothing to the archive.
  if (text.size() > kMaxJsonEntryBytes) {
    return velto::unexpected(PackageError::invalid(std::string(name) + " is too large"));
  }
  return zip.add_bytes(name, text);
}

PackageResult<void> write_manifest_json(PackageZipWriter& zip,
                                        const db::PackageManifest& manifest) {
  return write_json_entry(zip, kManifestEntry, db::write_package_manifest(manifest));
}
PackageResult<void> write_program_json(PackageZipWriter& zip, const db::PackageProgram& program) {
  return write_json_entry(zip, kProgramEntry, db::serialize_package_program(program));
}
PackageResult<void> write_programs_json(PackageZipWriter& zip,
                                        const std::vector<db::PackageProgram>& programs) {
  return write_json_entry(zip, kProgramsEntry, db::write_package_programs(programs));
}
PackageResult<void> write_stage_themes_json(PackageZipWriter& zip,
                                            const std::vector<db::ExportedStageTheme>& themes) {
  return write_json_entry(zip, kStageThemesEntry, db::write_exported_stage_themes(themes));
}
PackageResult<void> write_stage_look_json(PackageZipWriter& zip,
                                          const db::ExportedStageLook& look) {
  return write_json_entry(zip, kStageLookEntry, db::write_stage_look(look));
}
PackageResult<void> write_media_index_json(PackageZipWriter& zip,
                                           const std::vector<db::ExportedMediaMeta>& media) {
  return write_json_entry(zip, kMediaIndexEntry, db::write_media_index(media));
}
// The caller gives the name, normally from song_entry_name, because each song has an entry of its
// own.
PackageResult<void> write_song_entry(PackageZipWriter& zip, std::string_view name,
                                     const db::ExportedSong& song) {
  return write_json_entry(zip, name, db::write_exported_song(song));
}

// Unpacks a whole entry into memory, block by block and never more than one byte past the cap,
// whatever size the header claims. An entry that cannot be opened is reported as missing, just
// like one that is not there.
PackageResult<std::string> read_json_entry(PackageZipReader& zip, std::string_view name) {
  const std::string missing = "missing " + std::string(name);
  const std::optional<std::uint64_t> index = zip.find(name);
  if (!index) return velto::unexpected(PackageError::invalid(missing));
  auto stream = zip.open_entry(*index);
  if (!stream) return velto::unexpected(PackageError::invalid(missing));
  std::string text;
  for (;;) {
    // One byte past the cap is asked for, so an entry of exactly the cap still reads whole.
    const std::size_t room = kMaxJsonEntryBytes + 1 - text.size();
    const std::size_t old = text.size();
    // The request is never empty, since the text is at most the cap here and the room at least 1;
    // a read of 0 bytes therefore means the end. With the text exactly at the cap, one more byte
    // is asked for: 0 ends the entry, 1 makes it too large.
    text.resize(old + std::min(room, kReadBlock));
    auto n = stream->read(text.data() + old, text.size() - old);
    if (!n) return velto::unexpected(std::move(n).error());
    // A read may give less than was asked for, so the unused tail is cut off before the next round
    // appends.
    text.resize(old + *n);
    if (*n == 0) break;
    if (text.size() > kMaxJsonEntryBytes) {
      return velto::unexpected(PackageError::invalid(std::string(name) + " is too large"));
    }
  }
  return text;
}

PackageResult<db::PackageManifest> read_manifest_json(PackageZipReader& zip) {
  return read_record<db::PackageManifest>(zip, kManifestEntry,
                                          [](auto b) { return db::read_package_manifest(b); });
}
PackageResult<db::PackageProgram> read_program_json(PackageZipReader& zip) {
  return read_record<db::PackageProgram>(zip, kProgramEntry,
                                         [](auto b) { return db::read_package_program(b); });
}
PackageResult<std::vector<db::PackageProgram>> read_programs_json(PackageZipReader& zip) {
  return read_record<std::vector<db::PackageProgram>>(
      zip, kProgramsEntry, [](auto b) { return db::read_package_programs(b); });
}
PackageResult<std::vector<db::ExportedStageTheme>> read_stage_themes_json(PackageZipReader& zip) {
  return read_record<std::vector<db::ExportedStageTheme>>(
      zip, kStageThemesEntry, [](auto b) { return db::read_exported_stage_themes(b); });
}
PackageResult<db::ExportedStageLook> read_stage_look_json(PackageZipReader& zip) {
  return read_record<db::ExportedStageLook>(zip, kStageLookEntry,
                                            [](auto b) { return db::read_stage_look(b); });
}
PackageResult<std::vector<db::ExportedMediaMeta>> read_media_index_json(PackageZipReader& zip) {
  return read_record<std::vector<db::ExportedMediaMeta>>(
      zip, kMediaIndexEntry, [](auto b) { return db::read_media_index(b); });
}
// Takes the name as found in the archive, so an error names the very entry that failed.
PackageResult<db::ExportedSong> read_song_entry(PackageZipReader& zip, std::string_view name) {
  return read_record<db::ExportedSong>(zip, name, [](auto b) { return db::read_exported_song(b); });
}

}  // namespace velto::app::packages
