/*
 * Parses the embedded manifest text once and shares the result with all callers; text that cannot
 * be parsed ends the process.
 */
#include "velto/app/context/command_manifest.hpp"

#include "velto/app/context/app.hpp"
#include "velto/json/json.hpp"

namespace velto::app {

// Generated from command_manifest.json at configure time (command_manifest_text.cpp.in).
extern const char kCommandManifestJson[];

std::string_view command_manifest_text() { return kCommandManifestJson; }

std::string_view notice_name(ChangeNotice notice) {
  // Indexes by the enum's numeric value, so the values must run from zero in the order of the
  // names table.
  return json::Describe<ChangeNotice>::table().names()[static_cast<std::size_t>(notice)];
}

const std::vector<ManifestEntry>& command_manifest() {
  static const std::vector<ManifestEntry> manifest = [] {
    auto read = json::from_text<std::vector<ManifestEntry>>(command_manifest_text());
    if (!read) fatal_exit("command manifest: " + read.error().to_string());
    return std::move(*read);
  }();
  return manifest;
}

}  // namespace velto::app
