/*
 * Defines the JSON form of the live views and the steps that produce and write them.
 * live_state_view copies a core::LiveState into a view struct that has a table, while the snapshot
 * and audience views arrive already filled and are written as compact text or, for the audience,
 * also as a json::Value. The writers take their argument by const reference and keep nothing from
 * it. The only state that lasts between calls, apart from the tables, is a size hint held
 * separately by each thread.
 */
#include "velto/app/protocol/live_views.hpp"

namespace json = velto::json;
namespace p = velto::app::protocol;

const json::RecordTable<p::LiveStateView>& json::Describe<p::LiveStateView>::table() {
  using R = p::LiveStateView;
  // These 13 keys match the 13 members that live_state_view fills. A field added here but not
  // there would go out with whatever value the view starts with.
  static const RecordTable<R> t{"LiveStateView",
                                {
                                    field<&R::programId>("programId"),
                                    field<&R::entryCount>("entryCount"),
                                    field<&R::entryIndex>("entryIndex"),
                                    field<&R::slideIndex>("slideIndex"),
                                    field<&R::slideCount>("slideCount"),
                                    field<&R::nextEntryIndex>("nextEntryIndex"),
                                    field<&R::nextSlideIndex>("nextSlideIndex"),
                                    field<&R::blackout>("blackout"),
                                    field<&R::slideCleared>("slideCleared"),
                                    field<&R::mediaCleared>("mediaCleared"),
                                    field<&R::backgroundOverride>("backgroundOverride"),
                                    field<&R::textOverride>("textOverride"),
                                    field<&R::seq>("seq"),
                                }};
  return t;
}

const json::RecordTable<p::EffectiveBackgroundView>&
json::Describe<p::EffectiveBackgroundView>::table() {
  using R = p::EffectiveBackgroundView;
  // This table and the text style one below both have a source key next to the value, so a reader
  // gets the value and its source in one object.
  static const RecordTable<R> t{"EffectiveBackgroundView",
                                {
                                    field<&R::background>("background"),
                                    field<&R::mediaUrl>("mediaUrl"),
                                    field<&R::mediaKind>("mediaKind"),
                                    field<&R::source>("source"),
                                }};
  return t;
}

const json::RecordTable<p::EffectiveTextStyleView>&
json::Describe<p::EffectiveTextStyleView>::table() {
  using R = p::EffectiveTextStyleView;
  static const RecordTable<R> t{"EffectiveTextStyleView",
                                {field<&R::style>("style"), field<&R::source>("source")}};
  return t;
}

const json::RecordTable<p::SlideGroupView>& json::Describe<p::SlideGroupView>::table() {
  using R = p::SlideGroupView;
  // id, name and color describe the group once, and slideTexts holds its slides under a single
  // key.
  static const RecordTable<R> t{"SlideGroupView",
                                {
                                    field<&R::id>("id"),
                                    field<&R::name>("name"),
                                    field<&R::color>("color"),
                                    field<&R::slideTexts>("slideTexts"),
                                }};
  return t;
}

const json::RecordTable<p::PresentationSlideView>&
json::Describe<p::PresentationSlideView>::table() {
  using R = p::PresentationSlideView;
  // flatIndex, lyricGroupIndex and lyricSlideIndex are written as three separate values. Nothing
  // here derives one from another, so the code that fills the view has to keep them consistent.
  static const RecordTable<R> t{"PresentationSlideView",
                                {
                                    field<&R::flatIndex>("flatIndex"),
                                    field<&R::text>("text"),
                                    field<&R::groupName>("groupName"),
                                    field<&R::groupColor>("groupColor"),
                                    field<&R::lyricGroupIndex>("lyricGroupIndex"),
                                    field<&R::lyricSlideIndex>("lyricSlideIndex"),
                                    field<&R::background>("background"),
                                    field<&R::scene>("scene"),
                                }};
  return t;
}

const json::RecordTable<p::ProgramEntryView>& json::Describe<p::ProgramEntryView>::table() {
  using R = p::ProgramEntryView;
  // The song's title and artist travel with the entry, so a reader can show it without a second
  // lookup by songId.
  static const RecordTable<R> t{"ProgramEntryView",
                                {
                                    field<&R::id>("id"),
                                    field<&R::position>("position"),
                                    field<&R::songId>("songId"),
                                    field<&R::songTitle>("songTitle"),
                                    field<&R::songArtist>("songArtist"),
                                    field<&R::slideCount>("slideCount"),
                                }};
  return t;
}

const json::RecordTable<p::LiveCuesView>& json::Describe<p::LiveCuesView>::table() {
  using R = p::LiveCuesView;
  // presentationGroups and flatSlides are independent fields; the table doesn't build one from the
  // other, so both must be filled before writing.
  static const RecordTable<R> t{"LiveCuesView",
                                {
                                    field<&R::liveText>("liveText"),
                                    field<&R::liveGroup>("liveGroup"),
                                    field<&R::nextText>("nextText"),
                                    field<&R::nextGroup>("nextGroup"),
                                    field<&R::presentationGroups>("presentationGroups"),
                                    field<&R::flatSlides>("flatSlides"),
                                    field<&R::liveScene>("liveScene"),
                                }};
  return t;
}

const json::RecordTable<p::LiveSnapshotView>& json::Describe<p::LiveSnapshotView>::table() {
  using R = p::LiveSnapshotView;
  // programId is a key of this view and of LiveStateView too. Each is written as it was set, so
  // the code that fills a snapshot has to give both the same value.
  static const RecordTable<R> t{"LiveSnapshotView",
                                {
                                    field<&R::state>("state"),
                                    field<&R::programId>("programId"),
                                    field<&R::programTitle>("programTitle"),
                                    field<&R::entries>("entries"),
                                    field<&R::cues>("cues"),
                                    field<&R::background>("background"),
                                    field<&R::textStyle>("textStyle"),
                                    field<&R::overlays>("overlays"),
                                }};
  return t;
}

const json::RecordTable<p::AudienceViewState>& json::Describe<p::AudienceViewState>::table() {
  using R = p::AudienceViewState;
  // Shares blackout, slideCleared and seq with LiveStateView but has no mediaCleared key and no
  // entry or slide indexes. A reader of this view can't see those, so what they imply must already
  // be reflected in the fields that are listed.
  static const RecordTable<R> t{"AudienceViewState",
                                {
                                    field<&R::blackout>("blackout"),
                                    field<&R::slideCleared>("slideCleared"),
                                    field<&R::text>("text"),
                                    field<&R::background>("background"),
                                    field<&R::textStyle>("textStyle"),
                                    field<&R::seq>("seq"),
                                    field<&R::scene>("scene"),
                                    field<&R::overlays>("overlays"),
                                }};
  return t;
}

namespace velto::app::protocol {

// Copies member by member because the core struct uses snake_case and the view camelCase. The
// result is a separate object, so later changes to the plain values in s don't reach it.
LiveStateView live_state_view(const core::LiveState& s) {
  LiveStateView v;
  v.programId = s.program_id;
  v.entryCount = s.entry_count;
  v.entryIndex = s.entry_index;
  v.slideIndex = s.slide_index;
  v.slideCount = s.slide_count;
  v.nextEntryIndex = s.next_entry_index;
  v.nextSlideIndex = s.next_slide_index;
  v.blackout = s.blackout;
  v.slideCleared = s.slide_cleared;
  v.mediaCleared = s.media_cleared;
  // The override is dereferenced only after the test, since reading an empty optional is
  // undefined. Without an override the view's field keeps its initial value.
  if (s.background_override) v.backgroundOverride = SongBackgroundPayload{*s.background_override};
  // The text style goes through text_style_payload rather than being wrapped directly as the
  // background is, so changes to its conversion belong in that function.
  if (s.text_override) v.textOverride = text_style_payload(*s.text_override);
  // The number is passed on as it is, not counted here, so the view has the same seq as the state
  // it was copied from.
  v.seq = s.seq;
  return v;
}

// Writes the snapshot through its table as compact JSON. The size hint changes only how often the
// string has to grow, never the text. Being thread_local, it needs no lock, and each thread learns
// its own size.
std::string live_snapshot_json(const LiveSnapshotView& snapshot) {
  // Snapshots of one program are about the same size from one change to the
  // next: start from the size of the last one written on this thread.
  thread_local std::size_t last_size = 4096;
  std::string out;
  // The extra eighth leaves room for modest growth. The first call on a thread reserves 4096 + 512
  // = 4608 bytes; after a snapshot of 80000 bytes the next call reserves 90000.
  out.reserve(last_size + last_size / 8);
  json::Writer w(out, json::Layout::compact);
  json::write(w, snapshot);
  // Stores the real length and not the reserved one, so the hint can shrink again after a large
  // program and the extra eighth doesn't pile up from call to call. If writing throws, the old
  // hint stays.
  last_size = out.size();
  return out;
}

std::string audience_view_state_json(const AudienceViewState& audience) {
  std::string out;
  // A fixed starting size is enough here, with no hint kept between calls; longer text just makes
  // the string grow.
  out.reserve(1024);
  json::Writer w(out, json::Layout::compact);
  json::write(w, audience);
  return out;
}

// Gives the same view as a json::Value instead of text, for callers that want to place it inside a
// larger value without parsing it back.
json::Value audience_view_state_to_value(const AudienceViewState& audience) {
  return json::to_value(audience);
}

}  // namespace velto::app::protocol
