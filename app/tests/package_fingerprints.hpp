// The content of a program package with its identifiers set aside, for the tests that compare
// two libraries through packages (export and import, cloud backup and restore).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "velto/app/packages/package_format.hpp"
#include "velto/app/packages/package_import_records.hpp"
#include "velto/app/packages/package_zip.hpp"
#include "velto/db/look_json.hpp"

namespace velto::app::test_support {

namespace fs = std::filesystem;

struct Package {
  db::PackageProgram program;
  std::vector<db::PackageProgram> programs;
  std::vector<db::ExportedStageTheme> themes;
  std::vector<db::ExportedMediaMeta> media;
  std::vector<db::ExportedSong> songs;
};

inline Package read_package(const fs::path& file) {
  Package out;
  auto zip = packages::PackageZipReader::open(file, "open archive: ");
  EXPECT_TRUE(zip);
  if (!zip) return out;
  out.program = packages::read_program_json(*zip).value();
  if (auto programs = packages::read_programs_json(*zip)) out.programs = *programs;
  out.themes = packages::read_stage_themes_json(*zip).value();
  out.media = packages::read_media_index_json(*zip).value();
  for (std::uint64_t i = 0; i < zip->entry_count(); ++i) {
    const std::string name = zip->entry_info(i).value().name;
    if (name.starts_with("songs/"))
      out.songs.push_back(packages::read_song_entry(*zip, name).value());
  }
  return out;
}

// The package's songs and themes with every identifier set aside: media by their digest, groups
// and arrangements by place and name, songs by title. Two libraries with the same content give
// the same fingerprints.
inline std::map<std::string, std::string> content_fingerprints(const Package& package) {
  std::map<std::string, std::string> sha_of;
  for (const auto& meta : package.media) sha_of[meta.id] = meta.sha256;
  auto media_text = [&](const std::string& text) {
    return packages::remap_media_refs(text, sha_of);
  };
  auto background = [&](core::SongBackground bg) {
    if (bg.kind == core::BackgroundKind::media && sha_of.contains(bg.ref)) bg.ref = sha_of[bg.ref];
    return bg;
  };
  std::map<std::string, std::string> out;
  for (db::ExportedSong song : package.songs) {
    std::map<std::string, std::string> place;
    for (std::size_t i = 0; i < song.groups.size(); ++i) {
      place[song.groups[i].id] = std::to_string(i);
      song.groups[i].id = std::to_string(i);
      song.groups[i].position = static_cast<std::int32_t>(i);
    }
    for (auto& arrangement : song.arrangements) {
      arrangement.id = arrangement.name;
      for (auto& id : arrangement.group_ids) id = place[id];
    }
    song.background = background(song.background);
    for (auto& pair : song.slide_backgrounds) {
      pair.text = db::serialize_song_background(
          background(db::deserialize_song_background(pair.text).value()));
    }
    for (auto& pair : song.slide_scenes) pair.text = media_text(pair.text);
    song.id = song.title;
    out["song " + song.title] = packages::exported_song_fingerprint(song);
  }
  for (db::ExportedStageTheme theme : package.themes) {
    theme.id = theme.name;
    theme.background = background(theme.background);
    out["theme " + theme.name] = packages::exported_stage_theme_fingerprint(theme);
  }
  return out;
}

}  // namespace velto::app::test_support
