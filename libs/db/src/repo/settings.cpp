/*
 * Keeps settings as JSON text, one row per key, and hands them back as parsed values. Public reads
 * take the connection lock and pass through the locked variant, which code already holding the
 * lock can call directly. A missing row and unparsable text both give a default Value, so callers
 * cannot tell them apart, while database failures are returned as errors.
 */
#include "velto/db/repo/settings.hpp"

#include <string>

#include "repo/settings_internal.hpp"
#include "velto/db/statement.hpp"

namespace velto::db {

DbResult<json::Value> get_setting_locked(sqlite3* connection, std::string_view key) {
  VELTO_TRY(Statement stmt,
            prepare(connection, "SELECT value_json FROM settings WHERE key = ?1", key));
  VELTO_TRY(const bool row, stmt.step());
  if (!row) return json::Value();
  VELTO_TRY(const std::string text, stmt.column_text(0));
  auto value = json::parse_value(text);
  if (!value) return json::Value();  // a corrupt setting reads as absent
  return std::move(value).value();
}

DbResult<json::Value> get_setting(const Database& db, std::string_view key) {
  auto guard = lock_connection(db);
  return get_setting_locked(guard.connection(), key);
}

// Writes by upsert: `excluded` is the row the INSERT attempted, so an existing key gets both the
// new text and the new timestamp.
DbResult<void> set_setting(const Database& db, std::string_view key, const json::Value& value) {
  auto guard = lock_connection(db);
  const std::string text = json::write_compact(value);
  VELTO_TRY_VOID(execute(guard.connection(),
                         "INSERT INTO settings (key, value_json, updated_at) VALUES (?1, ?2, ?3) "
                         "ON CONFLICT(key) DO UPDATE SET value_json = excluded.value_json, "
                         "updated_at = excluded.updated_at",
                         key, text, now_millis()));
  return {};
}

// Limits the count to 1 through 12: 0 gives 1, 4 stays 4 and 40 gives 12.
std::size_t max_lines_per_slide_from_value(const json::Value& value) {
  constexpr std::size_t kFallback = 2;
  // Only a JSON integer without sign, fraction or exponent counts; the reader
  // keeps such numbers as unsigned integers and everything else in other kinds.
  if (value.kind() != json::Value::Kind::unsigned_integer) return kFallback;
  const std::uint64_t n = value.as_u64();
  if (n == 0) return 1;
  // Compares in 64 bits before the cast, so a huge number cannot be truncated into the range.
  return n > 12 ? 12 : static_cast<std::size_t>(n);
}

DbResult<std::size_t> read_max_lines_per_slide(const Database& db) {
  VELTO_TRY(const json::Value value, get_setting(db, kSettingMaxLinesPerSlide));
  return max_lines_per_slide_from_value(value);
}

}  // namespace velto::db
