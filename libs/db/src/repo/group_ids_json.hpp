// The stored form of an arrangement's order (`arrangements.group_ids_json`):
// a compact JSON array of group-id strings.
//
// Thread-safety: pure functions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "velto/json/error.hpp"

namespace velto::db {

// ["a","b"]; an empty list is [].
std::string group_ids_to_json(const std::vector<std::string>& ids);

// The whole text must be one array of strings (white space around it allowed).
// Errors: "invalid type: …, expected a sequence" for another value,
// "invalid type: …, expected a string" for an element that is no string, and
// the reader's syntax messages ("trailing characters", "trailing comma", …).
json::JsonResult<std::vector<std::string>> group_ids_from_json(std::string_view text);

}  // namespace velto::db
