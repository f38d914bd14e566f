/*
 * Tests records read from a package against the library's field rules and turns the first broken
 * rule into a package error. Each check calls the matching validator and, on failure, passes the
 * error's text to refused_record, which words the message. The records are only read and no state
 * is kept, so the checks may run in any order.
 */
#include "package_record_rules.hpp"

#include <algorithm>
#include <cstdint>

#include "velto/core/unicode_text.hpp"
#include "velto/core/validate.hpp"
#include "velto/db/repo/programs.hpp"
#include "velto/db/repo/songs.hpp"
#include "velto/db/repo/stage_themes.hpp"

namespace velto::app::packages {
namespace {

constexpr std::size_t kMaxNameChars = 80;

// A validation error's own text (as the commands show it); any other error's text form.
std::string rule_text(const db::DbError& error) {
  if (error.kind == db::DbError::Kind::Validation) return error.message;
  return db::db_error_display(error);
}

}  // namespace

std::string record_name(std::string_view name) {
  if (core::count_chars(name) <= kMaxNameChars) return std::string(name);
  // Cuts between characters, not bytes: each turn takes one byte and then the UTF-8 continuation
  // bytes (10xxxxxx) after it. For 81 two-byte letters the loop stops at byte 160, after 80 of
  // them.
  std::size_t end = 0;
  for (std::size_t chars = 0; end < name.size() && chars < kMaxNameChars; ++chars) {
    ++end;
    while (end < name.size() && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) ++end;
  }
  return std::string(name.substr(0, end)) + "\u2026";
}

std::string list_record_name(std::string_view entry, std::string_view kind, std::size_t place) {
  return std::string(entry) + ", " + std::string(kind) + " " + std::to_string(place);
}

// `record` goes in uncut, so a name taken from the archive has to pass through record_name first.
PackageError refused_record(std::string_view record, std::string_view rule) {
  return PackageError::invalid("invalid " + std::string(record) + ": " + std::string(rule));
}

PackageResult<void> check_packaged_song(std::string_view record, const db::ExportedSong& song) {
  if (auto valid = db::validate_song_fields(song.title, song.artist, song.lyrics); !valid) {
    return velto::unexpected(refused_record(record, rule_text(valid.error())));
  }
  if (song.lines_per_slide) {
    // The clamp comes before the cast: where size_t has 32 bits, 2^32 + 2 would otherwise turn
    // into 2 and look valid. Clamped, it stays one above the maximum.
    if (auto lines = core::validate_lines_per_slide(static_cast<std::size_t>(
            std::min<std::uint64_t>(*song.lines_per_slide, core::kMaxLinesPerSlide + 1)));
        !lines) {
      return velto::unexpected(refused_record(record, lines.error().to_string()));
    }
  }
  return {};
}

PackageResult<void> check_theme_name(std::string_view record, std::string_view name) {
  if (auto valid = db::validate_theme_name(name); !valid) {
    return velto::unexpected(refused_record(record, rule_text(valid.error())));
  }
  return {};
}

PackageResult<void> check_program_title(std::string_view record, std::string_view title) {
  if (auto valid = db::validate_program_title(title); !valid) {
    return velto::unexpected(refused_record(record, rule_text(valid.error())));
  }
  return {};
}

}  // namespace velto::app::packages
