// Settings repository: a key-value store of JSON values in table `settings`.
//
// Values are stored as compact JSON with object members in ascending byte
// order of their keys at every level. An absent key, a stored null and a
// stored text that is not JSON all read as null.
//
// Thread-safety: each operation takes the connection lock for its own
// statements and releases it before returning. Safe from any thread.
#pragma once

#include <cstddef>
#include <string_view>

#include "velto/db/database.hpp"
#include "velto/db/error.hpp"
#include "velto/json/value.hpp"

namespace velto::db {

inline constexpr std::string_view kSettingMaxLinesPerSlide = "max_lines_per_slide";
inline constexpr std::string_view kSettingCurrentProgramId = "current_program_id";

// The stored value of `key`; null when absent or not JSON.
DbResult<json::Value> get_setting(const Database& db, std::string_view key);

// Creates or replaces the row of `key` with the value and the current time.
DbResult<void> set_setting(const Database& db, std::string_view key, const json::Value& value);

// The effective lines-per-slide limit (1 to 12) from `max_lines_per_slide`:
// a non-negative JSON integer n gives 1 for 0 and min(n, 12) otherwise;
// anything else (absent, null, negative, fraction, exponent, string, …) gives 2.
DbResult<std::size_t> read_max_lines_per_slide(const Database& db);

// The rule of read_max_lines_per_slide applied to an already read value.
std::size_t max_lines_per_slide_from_value(const json::Value& value);

}  // namespace velto::db
