/*
 * Converts a list of group ids to and from JSON text with the generic functions, adding no checks.
 */
#include "repo/group_ids_json.hpp"

#include "velto/json/json.hpp"

namespace velto::db {

std::string group_ids_to_json(const std::vector<std::string>& ids) { return json::to_compact(ids); }

json::JsonResult<std::vector<std::string>> group_ids_from_json(std::string_view text) {
  return json::from_text<std::vector<std::string>>(text);
}

}  // namespace velto::db
