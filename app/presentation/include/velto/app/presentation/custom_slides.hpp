// Custom slide decks: a sequence of freely designed slides (each a PptxSlideScene) kept as an
// ordinary library song with artist "Custom" whose lyrics hold one "[Slide {n}]" section per
// slide (the slide's one-line text below the label) and whose slide scenes are stored beside it,
// scene i at slide index i. Such songs play like any other song: the song presentation finds one
// slide per section and draws the stored scene on it. Bible passages saved as songs take the same
// path.
//
// Thread-safety: pure functions, and save_custom_slide_deck, which takes the database lock inside
// each library call only (the song write, then the scenes in one transaction).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "velto/app/protocol/result_views.hpp"
#include "velto/app/protocol/slide_scene.hpp"
#include "velto/base/result.hpp"
#include "velto/db/database.hpp"

namespace velto::app {

inline constexpr std::string_view kCustomDeckArtist = "Custom";
// Lines per slide used to slice a deck's lyrics and stored with its song.
inline constexpr std::size_t kCustomDeckLinesPerSlide = 12;

// The one-line plain text of a slide: each paragraph's runs joined with nothing between them,
// carriage returns and line feeds turned into one space each, trimmed; the non-empty paragraphs
// of every element, in order, joined by " · ". A slide without text gives U+200B, so that its
// section still yields one slide.
std::string custom_slide_text(const protocol::PptxSlideScene& scene);

// "[Slide {n}]\n{custom_slide_text}" per scene, n counting from 1.
std::vector<std::string> label_custom_slides(const std::vector<protocol::PptxSlideScene>& scenes);

// Saves a deck: the song `song_id` is updated when it is given and not blank, else a new song is
// created in the workspace; then the song's scenes are replaced by `scenes` (media addresses
// turned back into stored references, a missing font scale filled with 1.3333) in one
// transaction, so the song never keeps a mix of old and new scenes. Answers the song's summary.
// Errors, in this order: "Custom slide deck title cannot be empty." (the trimmed title),
// "Custom slide deck must contain at least one slide.", then the library's error text with its
// prefix ("validation: lyrics too long"). A failed scene write leaves the song saved with its
// previous scenes; saving again repairs it.
velto::Result<protocol::SongSummaryView, std::string> save_custom_slide_deck(
    const db::Database& db, std::string_view workspace_id,
    const std::optional<std::string>& song_id, std::string_view title,
    std::vector<protocol::PptxSlideScene> scenes);

}  // namespace velto::app
