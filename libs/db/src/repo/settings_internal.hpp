// Settings reads on an already locked connection, for repository operations
// that hold the lock across several steps.
//
// Thread-safety: REQUIRES the connection lock.
#pragma once

#include <string_view>

#include "velto/db/error.hpp"
#include "velto/json/value.hpp"

struct sqlite3;

namespace velto::db {

DbResult<json::Value> get_setting_locked(sqlite3* connection, std::string_view key);

}  // namespace velto::db
