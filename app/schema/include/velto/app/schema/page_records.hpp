// The records the pages read (command results, events, the LAN feed) and the requests they send:
// the roots from which the pages' TypeScript types and readers are written. Every record these
// reach through their fields is written too.
//
// Thread-safety: the list is built on first use and read-only afterwards.
#pragma once

#include <span>
#include <string_view>

#include "velto/json/json.hpp"

namespace velto::app::schema {

struct PageRecord {
  const json::TypeShape& (*shape)();
  // Reads `value` as the record in tree mode (as a command's arguments are read) and gives it
  // back as a Value, or the reader's error.
  json::JsonResult<json::Value> (*read)(const json::Value& value);
};

std::span<const PageRecord> page_records();

// The record's name as its table gives it ("SlideTextStylePayload", "BootStatus").
std::string_view record_name(const json::TypeShape& shape);

// The root named `name`, or nullptr.
const PageRecord* find_page_record(std::string_view name);

}  // namespace velto::app::schema
