/*
 * Turns a deck into two parallel records, lyrics with one labelled section per scene and a list of
 * scene JSON strings, and stores them with two library calls. Section i and scene i must describe
 * the same slide, so both are built from the same vector in the same order. The save checks its
 * input, builds both records in memory, then writes the song before the scenes.
 */
#include "velto/app/presentation/custom_slides.hpp"

#include <utility>

#include "velto/app/protocol/media_refs.hpp"
#include "velto/core/unicode_text.hpp"
#include "velto/db/repo/song_looks.hpp"
#include "velto/db/repo/songs.hpp"

namespace velto::app {
namespace {

constexpr std::string_view kParagraphSeparator = " \u00B7 ";
constexpr std::string_view kNoText = "\u200B";

std::string paragraph_text(const protocol::PptxParagraph& paragraph) {
  std::string text;
  for (const protocol::PptxRun& run : paragraph.runs) text += run.text;
  // Each character is replaced on its own, so an inner "\r\n" becomes two spaces; trimming
  // afterwards also drops the spaces left by line breaks at either end.
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return std::string(core::trim_white_space(text));
}

}  // namespace

std::string custom_slide_text(const protocol::PptxSlideScene& scene) {
  std::string out;
  bool any = false;
  for (const protocol::PptxSlideElement& element : scene.elements) {
    for (const protocol::PptxParagraph& paragraph : element.paragraphs) {
      std::string text = paragraph_text(paragraph);
      if (text.empty()) continue;
      // The separator goes before every kept paragraph but the first, so skipped blank ones leave
      // no doubled separator: "A", " ", "B" give "A · B".
      if (any) out += kParagraphSeparator;
      out += text;
      any = true;
    }
  }
  if (!any) return std::string(kNoText);
  return out;
}

std::vector<std::string> label_custom_slides(const std::vector<protocol::PptxSlideScene>& scenes) {
  std::vector<std::string> out;
  out.reserve(scenes.size());
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    out.push_back("[Slide " + std::to_string(i + 1) + "]\n" + custom_slide_text(scenes[i]));
  }
  return out;
}

velto::Result<protocol::SongSummaryView, std::string> save_custom_slide_deck(
    const db::Database& db, std::string_view workspace_id,
    const std::optional<std::string>& song_id, std::string_view title,
    std::vector<protocol::PptxSlideScene> scenes) {
  const std::string_view trimmed = core::trim_white_space(title);
  if (trimmed.empty())
    return velto::unexpected(std::string("Custom slide deck title cannot be empty."));
  if (scenes.empty())
    return velto::unexpected(std::string("Custom slide deck must contain at least one slide."));

  // Has to run before the scenes are serialized below, so that the stored JSON carries references
  // instead of addresses.
  for (protocol::PptxSlideScene& scene : scenes)
    scene = protocol::scene_urls_to_refs(std::move(scene));

  std::string lyrics;
  const std::vector<std::string> sections = label_custom_slides(scenes);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (i > 0) lyrics += "\n\n";
    lyrics += sections[i];
  }
  // Every scene is written out before anything is stored.
  std::vector<std::string> scenes_json;
  scenes_json.reserve(scenes.size());
  for (const protocol::PptxSlideScene& scene : scenes)
    scenes_json.push_back(protocol::serialize_pptx_slide_scene(scene));

  const std::optional<std::string> artist{std::string(kCustomDeckArtist)};
  const auto lines = static_cast<std::int64_t>(kCustomDeckLinesPerSlide);
  // Testing the optional first keeps an absent id from being dereferenced; an id of only spaces
  // takes the create branch.
  const bool update = song_id && !core::trim_white_space(*song_id).empty();
  auto saved = update ? db::update_song(db, *song_id, trimmed, artist, lyrics,
                                        kCustomDeckLinesPerSlide, lines)
                      : db::create_song(db, workspace_id, trimmed, artist, lyrics,
                                        kCustomDeckLinesPerSlide, lines);
  if (!saved) return velto::unexpected(db::db_error_display(saved.error()));

  // The id is taken from the saved row, since a newly created song has none before the write
  // above.
  auto replaced = db::replace_slide_scenes(db, saved->id, scenes_json);
  if (!replaced) return velto::unexpected(db::db_error_display(replaced.error()));
  return protocol::SongSummaryView{saved->id, saved->title, saved->artist};
}

}  // namespace velto::app
