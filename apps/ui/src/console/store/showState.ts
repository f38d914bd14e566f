// The show store's state and its named actions: plain data and one pure reducer
// (state, action) → state. Everything that talks to the back end lives in
// showStore.ts, which dispatches these actions with checked data only.
import type {
  AudienceWindowInfo,
  EffectiveBackgroundView,
  LiveSnapshotView,
  MediaItemView,
  MonitorInfo,
  ProgramSummaryView,
  ProgramView,
  SongBackgroundPayload,
  SongPresentationView,
  SongSummaryView,
} from "../../api/types";
import { effectiveBackgroundFor } from "../../render/backgrounds";
import { audienceWindowChanged, audienceWindowsAfter, primaryMonitorIndex } from "./outputWindows";
import { effectiveHiddenKeys, liveSlideOfEntry } from "./showRules";

export interface AppToast {
  kind: "success" | "error";
  message: string;
}

/** What the views read. */
export interface ShowState {
  songs: readonly SongSummaryView[];
  program: ProgramView | null;
  programs: readonly ProgramSummaryView[];
  programSaveFlash: boolean;
  programPackageBusy: boolean;
  appToast: AppToast | null;
  live: LiveSnapshotView | null;
  presentation: SongPresentationView | null;
  /** The selected song's default background, resolved against the media list. */
  presentationBackground: EffectiveBackgroundView | null;
  selectedEntryIndex: number;
  searchQuery: string;
  hiddenSectionKeys: ReadonlySet<string>;
  /** `hiddenSectionKeys` without the section that holds the slide on air. */
  effectiveHiddenSectionKeys: ReadonlySet<string>;
  mediaItems: readonly MediaItemView[];

  // Output windows.
  monitors: readonly MonitorInfo[];
  selectedMonitorIndex: number;
  openAudienceMonitors: readonly number[];
  /** The open audience windows with the monitor each is on. */
  audienceWindows: readonly AudienceWindowInfo[];
  audienceOpen: boolean;
  stageLookOpen: boolean;

  // Kept for the store's own rules; views do not read these.
  /** The largest live `seq` taken so far; events at or below it are stale. */
  lastSeq: number | null;
  /** Rises each time the save flash is raised (the store restarts its 2000 ms timer). */
  saveFlashSerial: number;
  /** The current program's last seen change time, to notice saves made elsewhere. */
  lastUpdated: { programId: string; updatedAt: number } | null;
  /** An entry the operator chose by hand; while set, the selection does not follow the live entry. */
  pin: number | null;
  /** The lyrics before the last slide text edit. */
  undoText: string | null;
  /** The selected song's default background as stored. */
  songBackground: SongBackgroundPayload | null;
}

const EMPTY_KEYS: ReadonlySet<string> = new Set();

export const initialShowState: ShowState = Object.freeze({
  songs: [],
  program: null,
  programs: [],
  programSaveFlash: false,
  programPackageBusy: false,
  appToast: null,
  live: null,
  presentation: null,
  presentationBackground: null,
  selectedEntryIndex: 0,
  searchQuery: "",
  hiddenSectionKeys: EMPTY_KEYS,
  effectiveHiddenSectionKeys: EMPTY_KEYS,
  mediaItems: [],
  monitors: [],
  selectedMonitorIndex: 0,
  openAudienceMonitors: [],
  audienceWindows: [],
  audienceOpen: false,
  stageLookOpen: false,
  lastSeq: null,
  saveFlashSerial: 0,
  lastUpdated: null,
  pin: null,
  undoText: null,
  songBackground: null,
});

export type ShowAction =
  | { type: "songsLoaded"; songs: readonly SongSummaryView[] }
  | { type: "searchQueryChanged"; query: string }
  | { type: "programsLoaded"; programs: readonly ProgramSummaryView[] }
  /** The current program, with the entry to select (clamped to its entries). */
  | { type: "programSet"; program: ProgramView | null; index: number }
  | { type: "entrySelected"; index: number; pinned: boolean }
  | { type: "pinCleared" }
  /**
   * A live snapshot. One from an event is dropped unless its seq is above every
   * seq taken so far; one returned by a command is always taken. `follow` moves
   * the selection to the live entry when no pin holds it.
   */
  | { type: "snapshotTaken"; snapshot: LiveSnapshotView; fromEvent: boolean; follow: boolean }
  | {
      type: "presentationLoaded";
      presentation: SongPresentationView | null;
      background: SongBackgroundPayload | null;
    }
  | { type: "songBackgroundSet"; background: SongBackgroundPayload | null }
  | { type: "hiddenSectionsSet"; keys: ReadonlySet<string> }
  | { type: "mediaLoaded"; items: readonly MediaItemView[] }
  | { type: "packageBusySet"; busy: boolean }
  | { type: "saveFlashSet"; on: boolean }
  | { type: "programSaved"; programId: string; updatedAt: number }
  | { type: "toastShown"; toast: AppToast | null }
  | { type: "undoTextSet"; text: string | null }
  | { type: "monitorsLoaded"; monitors: readonly MonitorInfo[] }
  | { type: "monitorSelected"; index: number }
  | { type: "audienceWindowsLoaded"; numbers: readonly number[] }
  | { type: "audienceWindowsPlaced"; windows: readonly AudienceWindowInfo[] }
  | { type: "audienceWindowChanged"; windowLabel: string; open: boolean }
  | { type: "stageLookChanged"; open: boolean };

function clampIndex(index: number, program: ProgramView | null): number {
  if (!program || program.entries.length === 0) return 0;
  return Math.min(Math.max(0, Math.floor(index)), program.entries.length - 1);
}

/** Takes a snapshot under the sequence rule; the state unchanged when it is stale. */
function takeSnapshot(
  state: ShowState,
  snapshot: LiveSnapshotView,
  fromEvent: boolean,
  follow: boolean,
): ShowState {
  const seq = snapshot.state.seq;
  if (fromEvent && state.lastSeq !== null && seq <= state.lastSeq) return state;
  const next: ShowState = {
    ...state,
    live: snapshot,
    lastSeq: state.lastSeq === null ? seq : Math.max(state.lastSeq, seq),
  };
  if (follow && next.pin === null && snapshot.state.entryIndex !== next.selectedEntryIndex) {
    next.selectedEntryIndex = snapshot.state.entryIndex;
  }
  return next;
}

function programChanged(state: ShowState, program: ProgramView | null, index: number): ShowState {
  let { lastUpdated, programSaveFlash, saveFlashSerial } = state;
  if (program) {
    if (
      lastUpdated &&
      lastUpdated.programId === program.programId &&
      lastUpdated.updatedAt !== program.updatedAt
    ) {
      programSaveFlash = true;
      saveFlashSerial += 1;
    }
    lastUpdated = { programId: program.programId, updatedAt: program.updatedAt };
  }
  return {
    ...state,
    program,
    selectedEntryIndex: clampIndex(index, program),
    lastUpdated,
    programSaveFlash,
    saveFlashSerial,
  };
}

/** The named actions. Pure: the same state and action always give the same result. */
export function showReducer(state: ShowState, action: ShowAction): ShowState {
  switch (action.type) {
    case "songsLoaded":
      return { ...state, songs: action.songs };
    case "searchQueryChanged":
      return { ...state, searchQuery: action.query };
    case "programsLoaded":
      return { ...state, programs: action.programs };
    case "programSet":
      return programChanged(state, action.program, action.index);
    case "entrySelected":
      return {
        ...state,
        selectedEntryIndex: Math.max(0, Math.floor(action.index)),
        pin: action.pinned ? Math.max(0, Math.floor(action.index)) : state.pin,
      };
    case "pinCleared":
      return state.pin === null ? state : { ...state, pin: null };
    case "snapshotTaken":
      return takeSnapshot(state, action.snapshot, action.fromEvent, action.follow);
    case "presentationLoaded":
      return { ...state, presentation: action.presentation, songBackground: action.background };
    case "songBackgroundSet":
      return { ...state, songBackground: action.background };
    case "hiddenSectionsSet":
      return { ...state, hiddenSectionKeys: action.keys };
    case "mediaLoaded":
      return { ...state, mediaItems: action.items };
    case "packageBusySet":
      return { ...state, programPackageBusy: action.busy };
    case "saveFlashSet":
      return { ...state, programSaveFlash: action.on };
    case "programSaved":
      return {
        ...state,
        lastUpdated: { programId: action.programId, updatedAt: action.updatedAt },
        programSaveFlash: true,
        saveFlashSerial: state.saveFlashSerial + 1,
      };
    case "toastShown":
      return {
        ...state,
        appToast: action.toast && action.toast.message.trim() !== "" ? action.toast : null,
      };
    case "undoTextSet":
      return { ...state, undoText: action.text };
    case "monitorsLoaded":
      return {
        ...state,
        monitors: action.monitors,
        selectedMonitorIndex: primaryMonitorIndex(action.monitors),
      };
    case "monitorSelected":
      return { ...state, selectedMonitorIndex: action.index };
    case "audienceWindowsLoaded": {
      const list = [...action.numbers].sort((a, b) => a - b);
      return { ...state, openAudienceMonitors: list, audienceOpen: list.length > 0 };
    }
    case "audienceWindowsPlaced":
      return { ...state, audienceWindows: action.windows };
    case "audienceWindowChanged":
      return {
        ...state,
        ...audienceWindowChanged(state, action.windowLabel, action.open),
        audienceWindows: audienceWindowsAfter(
          state.audienceWindows,
          action.windowLabel,
          action.open,
        ),
      };
    case "stageLookChanged":
      return { ...state, stageLookOpen: action.open };
  }
}

/**
 * Recomputes the derived members when their inputs changed: the resolved song
 * background and the effective hidden sections. Keeps the old objects otherwise,
 * so views that read them do not re-render.
 */
export function deriveShowState(prev: ShowState, next: ShowState): ShowState {
  let out = next;
  if (prev.songBackground !== next.songBackground || prev.mediaItems !== next.mediaItems) {
    const background = next.songBackground
      ? effectiveBackgroundFor(next.songBackground, "song", next.mediaItems)
      : null;
    out = { ...out, presentationBackground: background };
  }
  if (
    prev.hiddenSectionKeys !== next.hiddenSectionKeys ||
    prev.presentation !== next.presentation ||
    prev.live !== next.live ||
    prev.selectedEntryIndex !== next.selectedEntryIndex
  ) {
    const presentation = next.presentation;
    const effective = presentation
      ? effectiveHiddenKeys(
          next.hiddenSectionKeys,
          presentation.groups,
          presentation.flatSlides,
          liveSlideOfEntry(next.live, next.selectedEntryIndex),
        )
      : next.hiddenSectionKeys;
    if (!sameKeys(effective, out.effectiveHiddenSectionKeys)) {
      out = { ...out, effectiveHiddenSectionKeys: effective };
    }
  }
  return out;
}

function sameKeys(a: ReadonlySet<string>, b: ReadonlySet<string>): boolean {
  if (a === b) return true;
  if (a.size !== b.size) return false;
  for (const key of a) if (!b.has(key)) return false;
  return true;
}
