/*
 * Builds the command manifest's text from command table rows, keeping their order. An argument of
 * any kind is listed by name, and the question mark alone tells an optional payload key from the
 * rest.
 */
#include "velto/app/schema/manifest_file.hpp"

#include <utility>

namespace velto::app::schema {

ManifestEntry manifest_entry(const commands::CommandRow& row) {
  ManifestEntry entry;
  entry.name = std::string(row.name);
  entry.route = row.route;
  for (const commands::ArgInfo& arg : row.args) {
    std::string name(arg.name);
    if (arg.kind == commands::ArgKind::kOptionalKey) name += '?';
    entry.args.push_back(std::move(name));
  }
  using commands::Windows;
  for (const auto& [bit, kind] : {std::pair<Windows, const char*>{Windows::kOperator, "operator"},
                                  {Windows::kStageLook, "stage-look"},
                                  {Windows::kAudience, "audience"}}) {
    if (commands::has(row.windows, bit)) entry.windows.emplace_back(kind);
  }
  entry.notice = row.notice;
  return entry;
}

std::string command_manifest_file(std::span<const commands::CommandRow> rows) {
  std::string out = "[\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    out += "  " + json::to_compact(manifest_entry(rows[i]));
    // The last entry takes no comma, since JSON refuses a trailing one. No rows at all gives an
    // opening and a closing bracket, still a valid list.
    out += i + 1 < rows.size() ? ",\n" : "\n";
  }
  return out + "]\n";
}

}  // namespace velto::app::schema
