/*
 * Resolves a live state against a program's entries in a fixed order: song cues for the live and
 * next entries, then a scripture run laid over them, then background, text style and overlays. The
 * overload taking a program id only loads the program and hands it to the other one. The small
 * view builders turn core values into protocol views tagged with their source, and the first
 * failed read that counts as an error ends the build, so a partly filled snapshot is not returned.
 */
#include "velto/app/presentation/live_snapshot.hpp"

#include <utility>

#include "velto/app/presentation/scripture_scene.hpp"
#include "velto/app/presentation/song_presentation.hpp"
#include "velto/app/presentation/stage_overlays.hpp"
#include "velto/app/protocol/media_refs.hpp"
#include "velto/db/repo/media.hpp"
#include "velto/db/repo/song_looks.hpp"

namespace velto::app {

protocol::EffectiveBackgroundView effective_background_view(const core::SongBackground& background,
                                                            std::string_view source) {
  protocol::EffectiveBackgroundView view;
  view.background = protocol::SongBackgroundPayload{background};
  if (background.kind == core::BackgroundKind::media)
    view.mediaUrl = protocol::media_item_url(background.ref);
  view.source = source;
  return view;
}

protocol::EffectiveBackgroundView void_background_view() {
  return effective_background_view(core::default_background(), "void");
}

protocol::EffectiveBackgroundView resolve_background_media(const db::Database& db,
                                                           protocol::EffectiveBackgroundView view) {
  if (view.background.kind != core::BackgroundKind::media) return view;
  // A failed lookup is not passed on as an error: the view goes out with its address and without a
  // kind.
  if (auto item = db::get_media_item(db, view.background.ref))
    view.mediaKind = std::move(item->kind);
  return view;
}

protocol::EffectiveTextStyleView effective_text_style_view(const core::SlideTextStyle& style,
                                                           std::string_view source) {
  return protocol::EffectiveTextStyleView{protocol::text_style_payload(style), std::string(source)};
}

protocol::EffectiveTextStyleView default_text_style_view() {
  return effective_text_style_view(core::default_text_style(), "default");
}

std::vector<protocol::ProgramEntryView> program_entry_views(
    const std::vector<db::ProgramEntryRow>& entries) {
  std::vector<protocol::ProgramEntryView> views;
  views.reserve(entries.size());
  for (const auto& row : entries) {
    views.push_back(protocol::ProgramEntryView{row.id, row.position, row.song_id, row.song_title,
                                               row.song_artist, row.slide_count});
  }
  return views;
}

namespace {

using SnapshotResult = Result<protocol::LiveSnapshotView, std::string>;

// The arrangement has to match too, because the same song in another arrangement can have
// different slides at the same flat index.
bool same_presentation(const db::ProgramEntryRow& a, const db::ProgramEntryRow& b) {
  return a.song_id == b.song_id && a.arrangement_id == b.arrangement_id;
}

// A media slide (a song of the artist "Media") is its picture or sound: the slide
// itself, not a background laid under text.
bool is_media_slide(const db::ProgramEntryRow& entry) {
  return entry.song_artist && *entry.song_artist == "Media";
}

// Step 7 of the snapshot: media cleared, else the override, else the live
// song's background (its slide's own, else the song's). Clearing the slide of a
// media slide takes its media off with it, as it takes a lyric slide's text off;
// a look's background (the override) stays.
Result<protocol::EffectiveBackgroundView, std::string> effective_background(
    const db::Database& db, const core::LiveState& state, const db::ProgramEntryRow* live) {
  // The order of the tests is the precedence. With both media_cleared and an override set, the
  // void background wins; with slide_cleared and an override on a media slide, the override has
  // already returned before the media slide test is reached.
  if (state.media_cleared) return void_background_view();
  if (state.background_override) {
    return resolve_background_media(
        db, effective_background_view(*state.background_override, "override"));
  }
  if (!live) return void_background_view();
  if (state.slide_cleared && is_media_slide(*live)) return void_background_view();
  // The lookup key is the flat slide index, so a group repeated at flat slides 0 and 4 can have a
  // different background at each.
  auto slide = db::get_slide_background(db, live->song_id, state.slide_index);
  if (!slide) return unexpected(slide.error().to_string());
  // There are two layers here: the result has already been checked for failure, and this tests
  // whether the slide has a background stored. Having none is no error and falls through to the
  // song's own.
  if (*slide) return resolve_background_media(db, effective_background_view(**slide, "song"));
  auto song = db::get_song_background(db, live->song_id);
  if (!song) return unexpected(song.error().to_string());
  return resolve_background_media(db, effective_background_view(*song, "song"));
}

Result<protocol::EffectiveTextStyleView, std::string> effective_text_style(
    const db::Database& db, const core::LiveState& state, const db::ProgramEntryRow* live) {
  // An override returns before any read, so it works without a live entry and cannot fail on the
  // song's stored style.
  if (state.text_override) return effective_text_style_view(*state.text_override, "override");
  if (!live) return default_text_style_view();
  auto style = db::get_song_text_style(db, live->song_id);
  if (!style) return unexpected(style.error().to_string());
  return effective_text_style_view(*style, "song");
}

Result<SongPresentation, std::string> presentation_of(const db::Database& db,
                                                      const db::ProgramEntryRow& entry) {
  auto presentation = build_song_presentation(db, entry.song_id, entry.arrangement_id);
  if (!presentation) return unexpected(presentation.error().to_string());
  // Moves the groups and slides out of the local result instead of copying them.
  return std::move(presentation).value();
}

}  // namespace

SnapshotResult build_live_snapshot(const db::Database& db, const std::string& program_id,
                                   const core::LiveState& state) {
  auto program = db::load_program(db, program_id);
  if (!program) return unexpected(program.error().to_string());
  return build_live_snapshot(db, *program, state);
}

SnapshotResult build_live_snapshot(const db::Database& db, const db::ProgramWithEntries& program,
                                   const core::LiveState& state) {
  const auto& entries = program.entries;

  protocol::LiveSnapshotView snapshot;
  snapshot.entries = program_entry_views(entries);
  protocol::LiveCuesView& cues = snapshot.cues;

  // An index past the end means no such entry, not an error: with 3 entries, index 3 gives null,
  // and an empty program gives null for both. The pointers refer into the caller's program, which
  // must outlive this call.
  const db::ProgramEntryRow* live =
      state.entry_index < entries.size() ? &entries[state.entry_index] : nullptr;
  const db::ProgramEntryRow* next =
      state.next_entry_index < entries.size() ? &entries[state.next_entry_index] : nullptr;
  // Gates only the live text, group and scene. The next cue and the slide lists are filled even
  // while the output is blacked out or cleared, so they stay available in the snapshot.
  const bool on_screen = !state.slide_cleared && !state.blackout;

  std::optional<SongPresentation> live_presentation;
  if (live) {
    VELTO_TRY(live_presentation, presentation_of(db, *live));
    const auto& slides = live_presentation->flatSlides;
    if (on_screen && state.slide_index < slides.size()) {
      const auto& slide = slides[state.slide_index];
      cues.liveText = slide.text;
      cues.liveGroup = slide.groupName;
      cues.liveScene = slide.scene;
    }
  }
  if (next) {
    // The live and the next entry often show one song: its presentation is
    // built once.
    std::optional<SongPresentation> own;
    // Points either at the live presentation or at the one held in `own`, so the shared case needs
    // no copy; both outlive its use in this block.
    const SongPresentation* next_presentation = nullptr;
    if (live && same_presentation(*live, *next)) {
      next_presentation = &*live_presentation;
    } else {
      VELTO_TRY(own, presentation_of(db, *next));
      next_presentation = &*own;
    }
    const auto& slides = next_presentation->flatSlides;
    if (state.next_slide_index < slides.size()) {
      cues.nextText = slides[state.next_slide_index].text;
      cues.nextGroup = slides[state.next_slide_index].groupName;
    }
  }
  if (live_presentation) {
    // Moving empties the live presentation, so it must come after the next cue is taken:
    // next_presentation may point at this same object.
    cues.presentationGroups = std::move(live_presentation->groups);
    cues.flatSlides = std::move(live_presentation->flatSlides);
  }

  // Runs after the song cues so that scripture replaces them field by field. Where a condition
  // below does not hold, the song's value stays in place.
  if (const auto& run = state.scripture) {
    const auto& slides = run->slides;
    if (on_screen && run->index < slides.size()) {
      const auto& slide = slides[run->index];
      cues.liveText = scripture_cue_text(slide);
      cues.liveGroup = std::string(kScriptureGroupName);
      cues.liveScene =
          scripture_slide_scene(slide, run->reference_at_bottom, run->font_size, std::nullopt);
    }
    // On the last slide the song's next cue is kept: with 3 slides, index 1 sets the next cue from
    // slide 2, while index 2 leaves it alone.
    if (run->index < slides.size() && run->index + 1 < slides.size()) {
      cues.nextText = scripture_cue_text(slides[run->index + 1]);
      cues.nextGroup = std::string(kScriptureGroupName);
    }
  }

  // A scripture run has no part in this choice or in the text style: without overrides, both still
  // come from the live song.
  VELTO_TRY(snapshot.background, effective_background(db, state, live));
  VELTO_TRY(snapshot.textStyle, effective_text_style(db, state, live));
  snapshot.overlays = load_stage_overlays(db);
  snapshot.state = protocol::live_state_view(state);
  snapshot.programId = program.program.id;
  snapshot.programTitle = program.program.title;
  return snapshot;
}

}  // namespace velto::app
