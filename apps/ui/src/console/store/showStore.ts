// The show store: one per page. It holds what the console (or the stage-look page)
// shows about the library, the current program, the selected entry and the live
// output, keeps it in step with the back end's events, and offers every operation
// the views call. Plain TypeScript: React reaches it through ShowProvider/useShow.
import {
  liveSnapshot as liveSnapshotCommand,
  mediaList,
  programGetCurrent,
  programList,
  systemUiReady,
  libraryListSongs,
} from "../../api/commands";
import {
  onAudienceWindow,
  onLiveState,
  onProgramPackage,
  onStageLookWindow,
} from "../../api/subscriptions";
import type { LiveSnapshotView, MediaItemView } from "../../api/types";
import { waitForBackendReady } from "./bootWait";
import type { BackendReady } from "./bootWait";
import * as wire from "../../api/wire/records";
import { liveSnapshot, readOr } from "./checks";
import type { LiveOps } from "./liveOps";
import { createLiveOps } from "./liveOps";
import type { MediaOps } from "./mediaOps";
import { createMediaOps, SAVE_FLASH_MS } from "./mediaOps";
import type { ProgramMenuItem } from "./programFiles";
import { programMenuItems } from "./programFiles";
import type { ProgramOps } from "./programOps";
import { createProgramHelpers, createProgramOps } from "./programOps";
import { createSelection } from "./selection";
import type { SlideState } from "./showRules";
import { slideStateFor } from "./showRules";
import type { ShowState } from "./showState";
import type { SongOps } from "./songOps";
import { createSongOps, SEARCH_DEBOUNCE_MS } from "./songOps";
import type { CoreOptions } from "./storeCore";
import { createStoreCore, logFailure } from "./storeCore";
import type { WindowOps } from "./windowOps";
import { createWindowOps } from "./windowOps";

/** Which page hosts the store; it changes only the start-up sequence. */
export type ShowSurface = "console" | "stageTheme";

export interface ShowOperations extends LiveOps, ProgramOps, SongOps, MediaOps, WindowOps {
  /** The slide state of slide `flatIndex` of entry `entryIndex`. */
  thumbStateFor: (entryIndex: number, flatIndex: number) => SlideState;
  readonly programMenuItems: readonly ProgramMenuItem[];
}

export interface ShowStore extends ShowOperations {
  getState: () => ShowState;
  subscribe: (listener: () => void) => () => void;
  /** Subscribes to the events and runs the start-up, once; later calls return the same promise. */
  start: () => Promise<void>;
  /**
   * Settles once the program and its selected entry's slides are in the state (the console can
   * be drawn), or once start-up has ended without them. Resolves, never rejects.
   */
  programShown: () => Promise<void>;
  /** Ends the subscriptions and timers. */
  dispose: () => void;
}

export interface ShowStoreOptions extends CoreOptions {
  surface?: ShowSurface;
  /** The back end's readiness; the boot wait by default. */
  backendReady?: () => Promise<BackendReady>;
}

export function createShowStore(options: ShowStoreOptions = {}): ShowStore {
  const surface = options.surface ?? "console";
  const backendReady = options.backendReady ?? waitForBackendReady;
  const core = createStoreCore(options);
  const selection = createSelection(core);
  const live = createLiveOps(core, selection);
  const programs = createProgramOps(core, selection);
  const helpers = createProgramHelpers(core, () => programs);
  const songs = createSongOps(core, selection, helpers);
  const media = createMediaOps(core, selection, helpers, programs.refreshPrograms);
  const windows = createWindowOps(core);
  const unlisteners: Array<() => Promise<void>> = [];
  let started: Promise<void> | undefined;
  let markShown: () => void = () => undefined;
  const shown = new Promise<void>((resolve) => {
    markShown = resolve;
  });

  // The save flash lasts 2000 ms from its last raise.
  let flashSerial = core.getState().saveFlashSerial;
  core.subscribe(() => {
    const state = core.getState();
    if (state.saveFlashSerial !== flashSerial) {
      flashSerial = state.saveFlashSerial;
      core.after("saveFlash", SAVE_FLASH_MS, () =>
        core.dispatch({ type: "saveFlashSet", on: false }),
      );
    }
  });

  const keep = (unlisten: () => Promise<void>) => {
    if (core.disposed) unlisten().catch(() => undefined);
    else unlisteners.push(unlisten);
  };

  const subscribeAll = async () => {
    const subscriptions: Array<Promise<void>> = [
      onLiveState((payload) => {
        const snapshot = readOr(payload, liveSnapshot);
        if (snapshot) selection.applySnapshot(snapshot, true);
      }).then(async (unlisten) => {
        keep(unlisten);
        try {
          const snapshot = await liveSnapshotCommand();
          selection.applySnapshot(snapshot, false);
        } catch (error) {
          logFailure("live snapshot refresh after subscribe failed", error);
        }
      }),
      onProgramPackage((payload) => {
        const phase = readOr(payload, wire.ProgramPackageEvent)?.phase;
        core.dispatch({
          type: "packageBusySet",
          busy: phase === "exporting" || phase === "importing",
        });
      }).then(keep),
      onAudienceWindow((payload) => {
        const event = readOr(payload, wire.AudienceWindowEvent);
        // An event that names no window is not taken.
        if (!event || event.windowLabel == null) return;
        core.dispatch({
          type: "audienceWindowChanged",
          windowLabel: event.windowLabel,
          open: event.open,
        });
        // A window that opened, or was dragged to another monitor: where is it now?
        if (event.open) void windows.refreshAudiencePlacements();
      }).then(async (unlisten) => {
        keep(unlisten);
        await windows.refreshAudienceWindows();
      }),
      onStageLookWindow((payload) => {
        const event = readOr(payload, wire.StageLookWindowEvent);
        if (event) core.dispatch({ type: "stageLookChanged", open: event.open });
      }).then(async (unlisten) => {
        keep(unlisten);
        await windows.refreshStageLook();
      }),
    ];
    const results = await Promise.allSettled(subscriptions);
    for (const result of results) {
      if (result.status === "rejected") logFailure("event subscription failed", result.reason);
    }
  };

  /** A read started now and awaited later; its failure is handled where it is awaited. */
  const early = <T>(pending: Promise<T>): Promise<T> => {
    pending.catch(() => undefined);
    return pending;
  };

  const takeStartSnapshot = async (
    pending: Promise<LiveSnapshotView>,
  ): Promise<LiveSnapshotView | undefined> => {
    try {
      const snapshot = await pending;
      selection.applySnapshot(snapshot, false);
      return snapshot;
    } catch (error) {
      logFailure("live snapshot bootstrap failed", error);
      return undefined;
    }
  };

  const readMedia = (pending: Promise<MediaItemView[]>) =>
    pending.then(
      (items) => core.dispatch({ type: "mediaLoaded", items }),
      () => core.dispatch({ type: "mediaLoaded", items: [] }),
    );

  // The start-up reads go out together once the back end is ready; their answers are taken
  // in the order the views rely on: the live snapshot, then the program (selecting the live
  // entry), the program list, the songs and the media.
  const startConsole = async () => {
    const snapshotRead = early(liveSnapshotCommand());
    const programRead = early(programGetCurrent());
    const listRead = early(programList());
    const songsRead = early(libraryListSongs());
    const mediaRead = early(mediaList());
    const snapshot = await takeStartSnapshot(snapshotRead);
    try {
      const [program, list] = await Promise.all([programRead, listRead]);
      core.dispatch({ type: "programsLoaded", programs: list });
      await selection.setProgram(program, snapshot?.state.entryIndex ?? 0);
      markShown();
      core.dispatch({ type: "songsLoaded", songs: await songsRead });
      await readMedia(mediaRead);
      await systemUiReady();
      await windows.loadMonitors();
    } catch (error) {
      logFailure("console bootstrap failed", error);
    }
  };

  const startStageTheme = async () => {
    const snapshotRead = early(liveSnapshotCommand());
    const programRead = early(programGetCurrent());
    const mediaRead = early(mediaList());
    const snapshot = await takeStartSnapshot(snapshotRead);
    try {
      await selection.setProgram(await programRead, snapshot?.state.entryIndex ?? 0);
    } catch (error) {
      logFailure("stage theme program bootstrap failed", error);
    }
    await readMedia(mediaRead);
  };

  const run = async () => {
    if (!core.inside()) return;
    const subscribed = subscribeAll();
    try {
      await backendReady();
    } catch (error) {
      logFailure("boot backend wait failed", error);
      await subscribed;
      return;
    }
    if (surface === "console") {
      // The first search runs 200 ms after start; before the back end is ready it could only fail.
      core.after("initialSearch", SEARCH_DEBOUNCE_MS, () => {
        songs.refreshSongs().catch((error) => logFailure("song search failed", error));
      });
    }
    if (surface === "console") await startConsole();
    else await startStageTheme();
    await subscribed;
  };

  return {
    getState: core.getState,
    subscribe: core.subscribe,
    start() {
      started ??= run().finally(markShown);
      return started;
    },
    programShown: () => shown,
    dispose() {
      core.dispose();
      for (const unlisten of unlisteners.splice(0)) unlisten().catch(() => undefined);
    },
    ...live,
    ...programs,
    ...songs,
    ...media,
    ...windows,
    thumbStateFor: (entryIndex, flatIndex) => {
      const state = core.getState();
      return slideStateFor(state.live, state.program, entryIndex, flatIndex);
    },
    programMenuItems,
  };
}
