// The pages' record module written from the record tables: for each record one TypeScript type
// and one reader built from the runtime of apps/ui/src/api/wireReader.ts, which checks a parsed
// value with the rules of the tables' tree-mode reader and refuses it with the same texts.
//
// Thread-safety: pure.
#pragma once

#include <span>
#include <string>

#include "velto/app/schema/page_records.hpp"

namespace velto::app::schema {

// The whole module (apps/ui/src/api/wire/records.ts): the records reached from `roots`, each
// after the records it holds.
std::string typescript_module(std::span<const PageRecord> roots);

}  // namespace velto::app::schema
