// Deep checks of the data that reaches the console from outside (command results
// and event payloads) before it enters the show store. A record the store relies
// on for positions (a program, its entries, the live state) is taken whole or not
// at all; the looks of a slide (backgrounds, text styles, scenes, overlays) are read
// by the readers every page shares (../../api/viewRecords), so the console keeps
// what the audience page draws.
import {
  CheckFailure,
  at,
  count,
  finite,
  flag,
  integer,
  isObject,
  listKeeping,
  listOf,
  optional,
  orElse,
  record,
  text,
} from "../../api/readers";
import type { Reader } from "../../api/readers";
import type {
  BibleBookView,
  BibleReferenceView,
  BibleTranslationView,
  BibleVerseView,
  BootStatus,
  LiveCuesView,
  LiveSnapshotView,
  LiveStateView,
  MediaItemView,
  MonitorInfo,
  PresentationSlideView,
  ProgramEntryView,
  ProgramSummaryView,
  ProgramView,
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

export const songSummary: Reader<SongSummaryView> = record<SongSummaryView>({
  id: text,
  title: text,
  artist: orElse(optional(text), null),
});
export const songSummaries: Reader<SongSummaryView[]> = listOf(songSummary);

export const programEntry: Reader<ProgramEntryView> = (value, path) => {
  const entry = record({ id: text, songId: text, songTitle: text })(value, path);
  const source = value as Record<string, unknown>;
  const extra: Partial<ProgramEntryView> = {};
  if (typeof source.position === "number") extra.position = source.position;
  if (typeof source.slideCount === "number") extra.slideCount = source.slideCount;
  if (typeof source.songArtist === "string" || source.songArtist === null)
    extra.songArtist = source.songArtist;
  return { ...entry, ...extra };
};

export const programView: Reader<ProgramView> = record<ProgramView>({
  programId: text,
  title: text,
  updatedAt: integer,
  entries: listOf(programEntry),
});

export const programSummaries: Reader<ProgramSummaryView[]> = listOf(
  record<ProgramSummaryView>({
    programId: text,
    title: text,
    updatedAt: integer,
    entryCount: count,
  }),
);

export const mediaItem: Reader<MediaItemView> = record<MediaItemView>({
  id: text,
  kind: text,
  sha256: orElse(text, ""),
  url: text,
  bytes: orElse(finite, 0),
  mime: orElse(text, ""),
});
export const mediaItems: Reader<MediaItemView[]> = listKeeping(mediaItem);

export const monitors: Reader<MonitorInfo[]> = listOf(
  record<MonitorInfo>({
    index: count,
    name: orElse(text, ""),
    width: count,
    height: count,
    x: integer,
    y: integer,
    isPrimary: orElse(flag, false),
  }),
);

export const windowNumbers: Reader<number[]> = listOf(count);

export const stageTheme: Reader<StageThemeView> = record<StageThemeView>({
  id: text,
  name: text,
  background: orElse(songBackground, defaultEffectiveBackground.background),
  textStyle: slideTextStyle,
});

export const stageThemes: Reader<StageThemeView[]> = listKeeping(stageTheme);

// ---- presentation -------------------------------------------------------------

export const presentationSlide: Reader<PresentationSlideView> = record<PresentationSlideView>({
  flatIndex: count,
  text: text,
  groupName: orElse(text, ""),
  groupColor: orElse(text, ""),
  lyricGroupIndex: count,
  lyricSlideIndex: count,
  background: orElse(optional(effectiveBackground), null),
  scene,
});

export const slideGroup: Reader<SlideGroupView> = record<SlideGroupView>({
  id: orElse(text, ""),
  name: text,
  color: orElse(text, ""),
  slideTexts: listOf(text),
});

export const songPresentation: Reader<SongPresentationView> = record<SongPresentationView>({
  song: songSummary,
  groups: listOf(slideGroup),
  flatSlides: listOf(presentationSlide),
  linesPerSlide: count,
  storedLinesPerSlide: orElse(optional(count), null),
});

// ---- live -------------------------------------------------------------------------

const liveState: Reader<LiveStateView> = (value, path) => {
  const state = record({
    programId: optional(text),
    entryCount: count,
    entryIndex: count,
    slideIndex: count,
    nextEntryIndex: count,
    nextSlideIndex: count,
    blackout: flag,
    slideCleared: flag,
    seq: count,
  })(value, path);
  const source = value as Record<string, unknown>;
  const extra: Partial<LiveStateView> = {};
  if (typeof source.slideCount === "number") extra.slideCount = source.slideCount;
  if (typeof source.mediaCleared === "boolean") extra.mediaCleared = source.mediaCleared;
  return { ...state, ...extra };
};

const liveCues: Reader<LiveCuesView> = record<LiveCuesView>({
  liveText: orElse(optional(text), null),
  nextText: orElse(optional(text), null),
  nextGroup: orElse(optional(text), null),
  flatSlides: listOf(presentationSlide),
  liveScene: scene,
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
  return record<LiveSnapshotView>({
    state: liveState,
    programId: text,
    programTitle: text,
    entries: listOf(programEntry),
    cues: liveCues,
    background: effectiveBackground,
    textStyle: effectiveTextStyle,
    overlays,
  })(value, path);
};

// ---- Bible -------------------------------------------------------------------------

export const bibleTranslations: Reader<BibleTranslationView[]> = listKeeping(
  record<BibleTranslationView>({
    abbr: text,
    label: orElse(text, ""),
    language: orElse(text, ""),
    credits: orElse(optional(text), null),
    licence: orElse(text, ""),
  }),
);

export const bibleBooks: Reader<BibleBookView[]> = listKeeping(
  record<BibleBookView>({
    slug: text,
    ord: count,
    category: orElse(text, ""),
    name: text,
    chapters: count,
  }),
);

const bibleVerse: Reader<BibleVerseView> = record<BibleVerseView>({
  translation: orElse(text, ""),
  book: text,
  bookName: orElse(text, ""),
  chapter: count,
  verse: count,
  text: text,
});

export const bibleVerses: Reader<BibleVerseView[]> = listKeeping(bibleVerse);

/** A parsed reference, or null when the text named no passage. */
export const bibleReference: Reader<BibleReferenceView | null> = optional(
  record<BibleReferenceView>({
    bookSlug: text,
    bookName: orElse(text, ""),
    chapter: count,
    verseStart: orElse(optional(count), null),
    verseEnd: orElse(optional(count), null),
  }),
);

// ---- boot ---------------------------------------------------------------------------

export const bootStatus: Reader<BootStatus> = (value, path) => {
  if (!isObject(value)) throw new CheckFailure(path, "an object");
  switch (value.kind) {
    case "pending":
      return { kind: "pending" };
    case "ready":
      return { kind: "ready", serviceInProgress: value.serviceInProgress === true };
    case "error":
      return { kind: "error", message: text(value.message, at(path, "message")) };
    default:
      throw new CheckFailure(at(path, "kind"), '"pending", "ready" or "error"');
  }
};
