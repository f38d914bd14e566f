// Live output operations: live commands, transport steps that skip hidden
// sections, and the live look overrides.
import { emitEvent } from "../../api/client";
import {
  liveClearBackground,
  liveClearTextStyle,
  liveCommand,
  liveSetBackground,
  liveSetTextStyle,
  overlaysSave,
} from "../../api/commands";
import { LIVE_TAKE_EVENT } from "../../api/events";
import type {
  LiveCommandPayload,
  LiveSnapshotView,
  SlideTextStylePayload,
  SongBackgroundPayload,
  StageOverlayPayload,
} from "../../api/types";
import type { Selection } from "./selection";
import { visibleFlatIndices } from "./showRules";
import type { StoreCore } from "./storeCore";
import { UnexpectedAnswer } from "../../api/client";

/** How many live commands one transport press may send while skipping hidden sections. */
export const HIDDEN_STEP_LIMIT = 64;

export interface LiveOps {
  /** Sends a live command; resolves with the new snapshot (undefined when the answer was no snapshot). */
  sendLiveCommand: (command: LiveCommandPayload) => Promise<LiveSnapshotView | undefined>;
  goToSlide: (entryIndex: number, slideIndex: number) => Promise<LiveSnapshotView | undefined>;
  sendTransportNext: () => Promise<void>;
  sendTransportPrev: () => Promise<void>;
  liveSetBackground: (background: SongBackgroundPayload) => Promise<void>;
  liveClearBackground: () => Promise<void>;
  liveSetTextStyle: (style: SlideTextStylePayload) => Promise<void>;
  liveClearTextStyle: () => Promise<void>;
  /**
   * Saves the whole screen-overlay list; the answer's snapshot (with the list as the
   * back end normalised it) is taken like any own command's.
   */
  saveOverlays: (overlays: StageOverlayPayload[]) => Promise<void>;
}

// An answer that does not read is not taken: `seen` has it, the step gives nothing. Any other
// failure reaches the caller.
const unreadable = (seen: (answer: unknown) => void) => (error: unknown) => {
  if (!(error instanceof UnexpectedAnswer)) throw error;
  seen(error.answer);
  return undefined;
};

export function createLiveOps(core: StoreCore, selection: Selection): LiveOps {
  const sendLiveCommand = async (command: LiveCommandPayload) => {
    if (!core.inside()) return undefined;
    const snapshot = await liveCommand({ command }).catch(
      unreadable((answer) => {
        console.error("liveCommand returned invalid LiveSnapshot", answer);
      }),
    );
    if (!snapshot) return undefined;
    core.dispatch({ type: "snapshotTaken", snapshot, fromEvent: false, follow: false });
    if (command.type === "go_to") {
      // The audience windows play an ended video of the slide again: the operator took it again.
      emitEvent(LIVE_TAKE_EVENT, { seq: snapshot.state.seq }).catch(() => undefined);
      core.dispatch({ type: "pinCleared" });
      if (snapshot.state.entryIndex !== core.getState().selectedEntryIndex) {
        await selection.select(snapshot.state.entryIndex, false);
      }
    } else if (command.type === "next" || command.type === "prev") {
      core.dispatch({ type: "pinCleared" });
      selection.applySnapshot(snapshot, false);
    }
    return snapshot;
  };

  /** Steps one visible slide at a time, skipping the hidden sections of the selected entry. */
  const stepSkippingHidden = async (type: "next" | "prev") => {
    const start = core.getState();
    const visible = new Set(
      visibleFlatIndices(start.presentation?.groups ?? [], start.effectiveHiddenSectionKeys),
    );
    for (let i = 0; i < HIDDEN_STEP_LIMIT; i += 1) {
      const snapshot = await liveCommand({ command: { type } }).catch(unreadable(() => {}));
      if (!snapshot) return;
      core.dispatch({ type: "snapshotTaken", snapshot, fromEvent: false, follow: false });
      const selected = core.getState().selectedEntryIndex;
      if (snapshot.state.entryIndex !== selected) return;
      if (visible.has(snapshot.state.slideIndex)) return;
    }
  };

  const transport = async (type: "next" | "prev") => {
    if (!core.inside()) return;
    core.dispatch({ type: "pinCleared" });
    if (core.getState().effectiveHiddenSectionKeys.size === 0) {
      await sendLiveCommand({ type });
    } else {
      await stepSkippingHidden(type);
    }
  };

  const look = async (pending: () => Promise<LiveSnapshotView>) => {
    if (!core.inside()) return;
    selection.applySnapshot(await pending(), false);
  };

  return {
    sendLiveCommand,
    goToSlide: (entryIndex, slideIndex) =>
      sendLiveCommand({ type: "go_to", entry_index: entryIndex, slide_index: slideIndex }),
    sendTransportNext: () => transport("next"),
    sendTransportPrev: () => transport("prev"),
    liveSetBackground: (background) => look(() => liveSetBackground({ background })),
    liveClearBackground: () => look(liveClearBackground),
    liveSetTextStyle: (style) => look(() => liveSetTextStyle({ style })),
    liveClearTextStyle: () => look(liveClearTextStyle),
    saveOverlays: (overlays) => look(() => overlaysSave({ overlays })),
  };
}
