// Deep checks of the data that reaches the console from outside other than through a command
// wrapper (which reads its answer with its record's generated reader): the events' payloads,
// the boot status the boot wait asks for itself, and the records a view keeps reading from an
// answer it must not lose (a presentation, the stage themes). Each record is read by the reader
// written from the back end's record table (../../api/wire/records), with the back end's
// refusal texts; a record the store relies on for positions (the live state, its entries) is
// taken whole or not at all. Beyond the tables, the console fills in what it has always filled
// in (the `amended` fields below: texts it shows as empty, lists that drop what does not read),
// and the looks of a slide (backgrounds, text styles, scenes, overlays) are read by the readers
// every page shares (../../api/viewRecords), so the console keeps what the audience page draws.
import {
  CheckFailure,
  at,
  isObject,
  listKeeping,
  listOf,
  optional,
  orElse,
  text,
} from "../../api/readers";
import type { Reader } from "../../api/readers";
import type {
  BootStatus,
  LiveCuesView,
  LiveSnapshotView,
  LiveStateView,
  PresentationSlideView,
  ProgramEntryView,
  SlideGroupView,
  SongPresentationView,
  SongSummaryView,
  StageThemeView,
} from "../../api/types";
import {
  effectiveBackground,
  effectiveTextStyle,
  overlays,
  scene,
  slideTextStyle,
  songBackground,
} from "../../api/viewRecords";
import * as wire from "../../api/wire/records";
import { amended, fieldOr } from "../../api/wireReader";
import { defaultEffectiveBackground } from "../../render/backgrounds";

// The console's views read these from here as well.
export {
  CheckFailure,
  check,
  count,
  finite,
  flag,
  integer,
  keptOrNone,
  listKeeping,
  listOf,
  oneOf,
  optional,
  orElse,
  readOr,
  record,
} from "../../api/readers";
export type { Checked, Reader } from "../../api/readers";
export { text };
export {
  effectiveBackground,
  effectiveTextStyle,
  overlays,
  scene,
  slideTextStyle,
  songBackground,
} from "../../api/viewRecords";

// ---- library, programs, media ----------------------------------------------------

const songSummary: Reader<SongSummaryView> = amended(wire.SongSummaryView, {
  artist: fieldOr(wire.SongSummaryView, "artist", null),
});
const programEntry: Reader<ProgramEntryView> = amended(wire.ProgramEntryView, {
  position: fieldOr(wire.ProgramEntryView, "position", 0),
  songArtist: fieldOr(wire.ProgramEntryView, "songArtist", null),
  slideCount: fieldOr(wire.ProgramEntryView, "slideCount", 0),
});

const stageTheme: Reader<StageThemeView> = amended(wire.StageThemeView, {
  background: orElse(songBackground, defaultEffectiveBackground.background),
  textStyle: slideTextStyle,
});

export const stageThemes: Reader<StageThemeView[]> = listKeeping(stageTheme);

// ---- presentation -------------------------------------------------------------

const presentationSlide: Reader<PresentationSlideView> = amended(wire.PresentationSlideView, {
  groupName: fieldOr(wire.PresentationSlideView, "groupName", ""),
  groupColor: fieldOr(wire.PresentationSlideView, "groupColor", ""),
  background: orElse(optional(effectiveBackground), null),
  scene,
});

export const slideGroup: Reader<SlideGroupView> = amended(wire.SlideGroupView, {
  id: fieldOr(wire.SlideGroupView, "id", ""),
  color: fieldOr(wire.SlideGroupView, "color", ""),
});

export const songPresentation: Reader<SongPresentationView> = amended(wire.SongPresentationView, {
  song: songSummary,
  groups: listOf(slideGroup),
  flatSlides: listOf(presentationSlide),
  storedLinesPerSlide: fieldOr(wire.SongPresentationView, "storedLinesPerSlide", null),
});

// ---- live -------------------------------------------------------------------------

const liveState: Reader<LiveStateView> = amended(wire.LiveStateView, {
  slideCount: fieldOr(wire.LiveStateView, "slideCount", 0),
  mediaCleared: fieldOr(wire.LiveStateView, "mediaCleared", false),
});

const liveCues: Reader<LiveCuesView> = amended(wire.LiveCuesView, {
  liveText: fieldOr(wire.LiveCuesView, "liveText", null),
  liveGroup: fieldOr(wire.LiveCuesView, "liveGroup", null),
  nextText: fieldOr(wire.LiveCuesView, "nextText", null),
  nextGroup: fieldOr(wire.LiveCuesView, "nextGroup", null),
  presentationGroups: orElse(listOf(slideGroup), []),
  flatSlides: listOf(presentationSlide),
  liveScene: scene,
});

const snapshotFields = amended(wire.LiveSnapshotView, {
  state: liveState,
  entries: listOf(programEntry),
  cues: liveCues,
  background: effectiveBackground,
  textStyle: effectiveTextStyle,
  overlays,
});

/**
 * A live snapshot: an object whose state, cues, entries, program id and title,
 * background and text style are all there. The state, the entries and the cues'
 * slides must be whole; the looks are repaired.
 */
export const liveSnapshot: Reader<LiveSnapshotView> = (value, path) => {
  if (!isObject(value)) throw new CheckFailure(path, "an object");
  if (!isObject(value.background)) throw new CheckFailure(at(path, "background"), "an object");
  if (!isObject(value.textStyle)) throw new CheckFailure(at(path, "textStyle"), "an object");
  return snapshotFields(value, path);
};

// ---- boot ---------------------------------------------------------------------------

/** A boot status; "ready" without a service flag is ready with none in progress. */
export const bootStatus: Reader<BootStatus> = (value, path) =>
  wire.BootStatus(
    isObject(value) && value.kind === "ready"
      ? { ...value, serviceInProgress: value.serviceInProgress === true }
      : value,
    path,
  );
