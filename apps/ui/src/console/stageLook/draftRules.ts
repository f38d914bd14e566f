// Rules of the stage-look editor's draft: the live look it starts from, the draft's
// named actions (one pure reducer), what the preview draws, the theme name rule and
// the tables of text presets, text cases and tabs. Pure functions over plain data.
import type {
  EffectiveBackgroundView,
  LiveSnapshotView,
  MediaItemView,
  SlideTextStylePayload,
  SongBackgroundPayload,
  TextCase,
} from "../../api/types";
import { effectiveBackgroundFor } from "../../render/backgrounds";
import { defaultSlideTextStyle } from "../../render/textStyle";

export interface Look {
  background: SongBackgroundPayload;
  textStyle: SlideTextStylePayload;
}

export const VOID_BACKGROUND: SongBackgroundPayload = Object.freeze({
  kind: "preset",
  ref: "void",
  dim: 0,
  blur: 0,
  fit: "cover",
});

/** The background with `dim` 0, `blur` 0 and `fit` "cover" where they are missing. */
export function filledBackground(background: SongBackgroundPayload): SongBackgroundPayload {
  return {
    ...background,
    dim: background.dim ?? 0,
    blur: background.blur ?? 0,
    fit: background.fit ?? "cover",
  };
}

/** The look on air: the snapshot's background (filled in) and text style, or the defaults. */
export function liveLook(live: LiveSnapshotView | null | undefined): Look {
  const background = live?.background?.background;
  return {
    background: background ? filledBackground(background) : VOID_BACKGROUND,
    textStyle: live?.textStyle?.style ?? defaultSlideTextStyle,
  };
}

export interface DraftState {
  dirty: boolean;
  background: SongBackgroundPayload;
  textStyle: SlideTextStylePayload;
  clearBackgroundOverride: boolean;
  clearTextStyleOverride: boolean;
  /** The selected song's defaults as the back end returns them; none without a song. */
  songBackground: SongBackgroundPayload | null;
  songTextStyle: SlideTextStylePayload | null;
}

export function initialDraft(look: Look): DraftState {
  return {
    dirty: false,
    background: look.background,
    textStyle: look.textStyle,
    clearBackgroundOverride: false,
    clearTextStyleOverride: false,
    songBackground: null,
    songTextStyle: null,
  };
}

export type DraftAction =
  | { type: "backgroundPatched"; background: SongBackgroundPayload }
  | { type: "textStylePatched"; style: SlideTextStylePayload }
  | { type: "dimBlurSet"; dim: number; blur: number }
  | { type: "backgroundOverrideCleared" }
  | { type: "textStyleOverrideCleared" }
  /** A theme chosen: its look replaces the draft (a preset tile only patches the background). */
  | { type: "lookLoaded"; look: Look }
  /** The draft reset to a look, clean, flags cleared. */
  | { type: "reset"; look: Look }
  /** Revert: the song's defaults (missing ones from the live look), or the live look. */
  | { type: "reverted"; live: Look }
  | {
      type: "songDefaultsLoaded";
      background: SongBackgroundPayload | null;
      textStyle: SlideTextStylePayload | null;
      live: Look;
    }
  | { type: "songDefaultsCleared" }
  /** The live look changed: followed only while clean and without a selected song. */
  | { type: "liveChanged"; live: Look; songSelected: boolean };

function clean(state: DraftState, look: Look): DraftState {
  return {
    ...state,
    dirty: false,
    background: look.background,
    textStyle: look.textStyle,
    clearBackgroundOverride: false,
    clearTextStyleOverride: false,
  };
}

/** The song's defaults, a missing one taken from the live look. */
function songLook(state: DraftState, live: Look): Look {
  return {
    background: state.songBackground ? filledBackground(state.songBackground) : live.background,
    textStyle: state.songTextStyle ?? live.textStyle,
  };
}

export function draftReducer(state: DraftState, action: DraftAction): DraftState {
  switch (action.type) {
    case "backgroundPatched":
      return {
        ...state,
        background: action.background,
        clearBackgroundOverride: false,
        dirty: true,
      };
    case "textStylePatched":
      return { ...state, textStyle: action.style, clearTextStyleOverride: false, dirty: true };
    case "dimBlurSet":
      return {
        ...state,
        background: { ...state.background, dim: action.dim, blur: action.blur },
        dirty: true,
      };
    case "backgroundOverrideCleared": {
      const base = state.songBackground ?? VOID_BACKGROUND;
      return {
        ...state,
        background: { ...base, dim: state.background.dim ?? 0, blur: state.background.blur ?? 0 },
        clearBackgroundOverride: true,
        dirty: true,
      };
    }
    case "textStyleOverrideCleared":
      return {
        ...state,
        textStyle: defaultSlideTextStyle,
        clearTextStyleOverride: true,
        dirty: true,
      };
    case "lookLoaded":
      return {
        ...state,
        background: action.look.background,
        textStyle: action.look.textStyle,
        clearBackgroundOverride: false,
        clearTextStyleOverride: false,
        dirty: true,
      };
    case "reset":
      return clean(state, action.look);
    case "reverted":
      if (state.songBackground || state.songTextStyle)
        return clean(state, songLook(state, action.live));
      return clean(state, action.live);
    case "songDefaultsLoaded": {
      const next = {
        ...state,
        songBackground: action.background,
        songTextStyle: action.textStyle,
      };
      return clean(next, songLook(next, action.live));
    }
    case "songDefaultsCleared":
      return state.songBackground === null && state.songTextStyle === null
        ? state
        : { ...state, songBackground: null, songTextStyle: null };
    case "liveChanged":
      if (state.dirty || action.songSelected) return state;
      if (
        sameLook({ background: state.background, textStyle: state.textStyle }, action.live) &&
        !state.clearBackgroundOverride &&
        !state.clearTextStyleOverride
      )
        return state;
      return clean(state, action.live);
  }
}

function sameLook(a: Look, b: Look): boolean {
  return (
    JSON.stringify(filledBackground(a.background)) ===
      JSON.stringify(filledBackground(b.background)) &&
    JSON.stringify(a.textStyle) === JSON.stringify(b.textStyle)
  );
}

export interface PreviewLook {
  background: EffectiveBackgroundView | null;
  textStyle: SlideTextStylePayload;
  mediaKind: string | null;
}

/** What the preview draws for the draft, the song's defaults and the live snapshot. */
export function previewLook(
  draft: DraftState,
  live: LiveSnapshotView | null | undefined,
  mediaItems: readonly MediaItemView[],
): PreviewLook {
  let background: EffectiveBackgroundView | null;
  if (draft.dirty) {
    const base =
      draft.clearBackgroundOverride && draft.songBackground
        ? { ...draft.songBackground, dim: draft.background.dim, blur: draft.background.blur }
        : draft.background;
    background = effectiveBackgroundFor(
      base,
      draft.clearBackgroundOverride ? "song_default" : "draft",
      mediaItems,
    );
  } else if (draft.songBackground) {
    background = effectiveBackgroundFor(
      filledBackground(draft.songBackground),
      "song_default",
      mediaItems,
    );
  } else {
    background = live?.background ?? null;
  }
  let textStyle: SlideTextStylePayload;
  if (draft.dirty)
    textStyle = draft.clearTextStyleOverride ? defaultSlideTextStyle : draft.textStyle;
  else textStyle = draft.songTextStyle ?? live?.textStyle?.style ?? defaultSlideTextStyle;
  let mediaKind: string | null = background?.mediaKind ?? null;
  if (!mediaKind && background?.background.kind === "media") {
    mediaKind = mediaItems.find((item) => item.id === background.background.ref)?.kind ?? null;
  }
  return { background, textStyle, mediaKind };
}

// ---- theme names ------------------------------------------------------------------

export const THEME_NAME_MAX = 80;

export type NameCheck = { ok: true; name: string } | { ok: false; message: string };

export function validateThemeName(name: string): NameCheck {
  const trimmed = name.trim();
  if (trimmed === "") return { ok: false, message: "Name is required" };
  if ([...trimmed].length > THEME_NAME_MAX)
    return { ok: false, message: `Name must be at most ${THEME_NAME_MAX} characters` };
  return { ok: true, name: trimmed };
}

// ---- tables -------------------------------------------------------------------------

export interface TextPreset {
  id: string;
  label: string;
  style: SlideTextStylePayload;
}

export const TEXT_PRESETS: readonly TextPreset[] = Object.freeze([
  { id: "classic", label: "Classic", style: defaultSlideTextStyle },
  {
    id: "bold_impact",
    label: "Bold Impact",
    style: { ...defaultSlideTextStyle, sizeRem: 5, weight: 700, shadowBlurPx: 18 },
  },
  {
    id: "soft",
    label: "Soft",
    style: {
      ...defaultSlideTextStyle,
      sizeRem: 4.25,
      color: "#e8eaef",
      shadowBlurPx: 20,
      shadowColor: "#0c0e12",
    },
  },
  {
    id: "outline",
    label: "Outline",
    style: {
      ...defaultSlideTextStyle,
      shadowEnabled: false,
      outlineEnabled: true,
      outlineWidthPx: 3,
      weight: 600,
    },
  },
]);

export const TEXT_CASE_OPTIONS: ReadonlyArray<{ id: TextCase; label: string; glyph: string }> =
  Object.freeze([
    { id: "as_typed", label: "As typed", glyph: "Ab" },
    { id: "uppercase", label: "ALL CAPS", glyph: "AA" },
    { id: "title", label: "Title Case", glyph: "Aa" },
    { id: "sentence", label: "Sentence case", glyph: "Ss" },
    { id: "lowercase", label: "lowercase", glyph: "aa" },
  ]);

/** A text case change: `uppercase` follows whether the case is "uppercase". */
export function withTextCase(
  style: SlideTextStylePayload,
  textCase: TextCase,
): SlideTextStylePayload {
  return { ...style, textCase, uppercase: textCase === "uppercase" };
}

export type EditorTab = "presets" | "colors" | "media" | "text";

export const EDITOR_TABS: ReadonlyArray<{ id: EditorTab; label: string }> = Object.freeze([
  { id: "presets", label: "Backgrounds" },
  { id: "colors", label: "Colors" },
  { id: "media", label: "Media" },
  { id: "text", label: "Text" },
]);

export const SAMPLE_TEXT = "Praise\nHis name";
export const CONFIRMATION_MS = 2600;
