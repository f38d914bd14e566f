// Deep checks of the data that reaches the console from outside (command results
// and event payloads) before it enters the show store. A record the store relies
// on for positions (a program, its entries, the live state) is taken whole or not
// at all; the parts that only change how a slide looks (backgrounds, text styles,
// scenes, overlays) are repaired field by field, so one bad overlay never hides
// the live slide.
import type {
  BibleBookView,
  BibleReferenceView,
  BibleTranslationView,
  BibleVerseView,
  BootStatus,
  EffectiveBackgroundView,
  EffectiveTextStyleView,
  LiveCuesView,
  LiveSnapshotView,
  LiveStateView,
  MediaItemView,
  MonitorInfo,
  PptxSlideScene,
  PresentationSlideView,
  ProgramEntryView,
  ProgramSummaryView,
  ProgramView,
  SlideGroupView,
  SlideTextStylePayload,
  SongBackgroundPayload,
  SongPresentationView,
  SongSummaryView,
  StageOverlayView,
  StageThemeView,
} from "../../api/types";
import { defaultEffectiveBackground } from "../../render/backgrounds";
import { defaultEffectiveTextStyle, defaultSlideTextStyle } from "../../render/textStyle";

/** A value that failed its check: where, and what was expected there. */
export class CheckFailure extends Error {
  constructor(
    readonly path: string,
    readonly expected: string,
  ) {
    super(`${path || "value"}: expected ${expected}`);
  }
}

/** Reads a value or throws a CheckFailure naming the path. */
export type Reader<T> = (value: unknown, path: string) => T;

export type Checked<T> = { ok: true; value: T } | { ok: false; error: CheckFailure };

export function check<T>(value: unknown, reader: Reader<T>): Checked<T> {
  try {
    return { ok: true, value: reader(value, "") };
  } catch (error) {
    if (error instanceof CheckFailure) return { ok: false, error };
    throw error;
  }
}

/** The checked value, or undefined when it fails. */
export function readOr<T>(value: unknown, reader: Reader<T>): T | undefined {
  const checked = check(value, reader);
  return checked.ok ? checked.value : undefined;
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

const at = (path: string, key: string | number) =>
  typeof key === "number" ? `${path}[${key}]` : path ? `${path}.${key}` : key;

// ---- primitives -------------------------------------------------------------

export const text: Reader<string> = (value, path) => {
  if (typeof value !== "string") throw new CheckFailure(path, "a text");
  return value;
};

export const finite: Reader<number> = (value, path) => {
  if (typeof value !== "number" || !Number.isFinite(value))
    throw new CheckFailure(path, "a finite number");
  return value;
};

/** A whole number ≥ 0 (counters, indices, sizes). */
export const count: Reader<number> = (value, path) => {
  if (typeof value !== "number" || !Number.isInteger(value) || value < 0)
    throw new CheckFailure(path, "a whole number ≥ 0");
  return value;
};

/** A whole number of either sign (times, offsets). */
export const integer: Reader<number> = (value, path) => {
  if (typeof value !== "number" || !Number.isInteger(value))
    throw new CheckFailure(path, "a whole number");
  return value;
};

export const flag: Reader<boolean> = (value, path) => {
  if (typeof value !== "boolean") throw new CheckFailure(path, "true or false");
  return value;
};

/** Absent and null read as null; anything else must pass `reader`. */
export function optional<T>(reader: Reader<T>): Reader<T | null> {
  return (value, path) => (value === null || value === undefined ? null : reader(value, path));
}

/** The reader's value, or `fallback` when the value fails. */
export function orElse<T>(reader: Reader<T>, fallback: T): Reader<T> {
  return (value, path) => {
    try {
      return reader(value, path);
    } catch (error) {
      if (error instanceof CheckFailure) return fallback;
      throw error;
    }
  };
}

/** A list whose every element passes. */
export function listOf<T>(reader: Reader<T>): Reader<T[]> {
  return (value, path) => {
    if (!Array.isArray(value)) throw new CheckFailure(path, "a list");
    return value.map((item, index) => reader(item, at(path, index)));
  };
}

/** A list of the elements that pass; the others are dropped. */
export function listKeeping<T>(reader: Reader<T>): Reader<T[]> {
  return (value, path) => {
    if (!Array.isArray(value)) throw new CheckFailure(path, "a list");
    const out: T[] = [];
    value.forEach((item, index) => {
      try {
        out.push(reader(item, at(path, index)));
      } catch (error) {
        if (!(error instanceof CheckFailure)) throw error;
      }
    });
    return out;
  };
}

/** The elements that pass, or none when the value is no list at all. */
export function keptOrNone<T>(reader: Reader<T>): Reader<T[]> {
  return orElse(listKeeping(reader), []);
}

type Fields<T> = { [K in keyof T]-?: Reader<T[K]> };

/** An object with exactly the listed fields, each read by its reader. */
export function record<T>(fields: Fields<T>): Reader<T> {
  return (value, path) => {
    if (!isObject(value)) throw new CheckFailure(path, "an object");
    const out = {} as T;
    for (const key of Object.keys(fields) as Array<keyof T & string>) {
      out[key] = fields[key](value[key], at(path, key));
    }
    return out;
  };
}

export function oneOf<const T extends string>(...choices: T[]): Reader<T> {
  return (value, path) => {
    if (typeof value !== "string" || !(choices as string[]).includes(value))
      throw new CheckFailure(path, choices.map((c) => `"${c}"`).join(" or "));
    return value as T;
  };
}

// ---- looks (repaired, never refused) ---------------------------------------------

export const songBackground: Reader<SongBackgroundPayload> = record<SongBackgroundPayload>({
  kind: oneOf("preset", "color", "media"),
  ref: text,
  dim: orElse(optional(finite), null),
  blur: orElse(optional(finite), null),
  fit: orElse(optional(oneOf("cover", "contain")), null),
});

export const effectiveBackground: Reader<EffectiveBackgroundView> = orElse(
  record<EffectiveBackgroundView>({
    background: songBackground,
    mediaUrl: orElse(optional(text), null),
    mediaKind: orElse(optional(text), null),
    source: orElse(text, "void"),
  }),
  defaultEffectiveBackground,
);

const TEXT_CASE = oneOf("as_typed", "uppercase", "title", "sentence", "lowercase");

/** Every field of a text style, each one that is missing or of the wrong type at its default. */
export const slideTextStyle: Reader<SlideTextStylePayload> = (value) => {
  const source = isObject(value) ? value : {};
  const out: Record<string, unknown> = {};
  for (const [key, fallback] of Object.entries(defaultSlideTextStyle)) {
    const given = source[key];
    if (key === "textCase") {
      out[key] = orElse(optional(TEXT_CASE), null)(given, "textCase");
      continue;
    }
    const fits =
      typeof fallback === "number"
        ? typeof given === "number" && Number.isFinite(given)
        : typeof given === typeof fallback;
    out[key] = fits ? given : fallback;
  }
  return out as unknown as SlideTextStylePayload;
};

export const effectiveTextStyle: Reader<EffectiveTextStyleView> = (value) => {
  if (!isObject(value) || !isObject(value.style)) return defaultEffectiveTextStyle;
  return {
    style: slideTextStyle(value.style, "style"),
    source: typeof value.source === "string" ? value.source : "default",
  };
};

const pptxScene: Reader<PptxSlideScene> = record<PptxSlideScene>({
  backgroundColor: orElse(optional(text), null),
  backgroundImageUrl: orElse(optional(text), null),
  fontScale: orElse(optional(finite), null),
  elements: listKeeping(
    record({
      kind: text,
      xPct: finite,
      yPct: finite,
      wPct: finite,
      hPct: finite,
      fillColor: orElse(optional(text), null),
      imageUrl: orElse(optional(text), null),
      verticalAlign: orElse(optional(text), null),
      paragraphs: keptOrNone(
        record({
          align: orElse(text, "left"),
          bullet: orElse(optional(text), null),
          runs: keptOrNone(
            record({
              text: text,
              fontSizePt: orElse(optional(finite), null),
              fontFamily: orElse(optional(text), null),
              bold: orElse(flag, false),
              italic: orElse(flag, false),
              color: orElse(optional(text), null),
              highlightColor: orElse(optional(text), null),
            }),
          ),
        }),
      ),
    }),
  ),
});

/** A scene, or null when it is absent or unreadable (the slide then draws its text). */
export const scene: Reader<PptxSlideScene | null> = orElse(optional(pptxScene), null);

const overlay: Reader<StageOverlayView> = record<StageOverlayView>({
  id: text,
  name: orElse(text, ""),
  kind: text,
  enabled: flag,
  xPct: finite,
  yPct: finite,
  wPct: finite,
  hPct: finite,
  opacity: orElse(finite, 100),
  mediaId: orElse(optional(text), null),
  mediaUrl: orElse(optional(text), null),
  text: orElse(optional(text), null),
  fontSizePt: orElse(optional(finite), null),
  color: orElse(optional(text), null),
  backgroundColor: orElse(optional(text), null),
  backgroundOpacity: orElse(optional(finite), null),
  align: orElse(optional(text), null),
  bold: orElse(optional(flag), null),
});

export const overlays: Reader<StageOverlayView[]> = keptOrNone(overlay);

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
