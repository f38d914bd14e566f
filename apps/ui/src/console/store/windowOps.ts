// The store's members for the output windows: audience windows on chosen
// monitors and the stage-look window. Failures are logged under fixed texts and
// not passed on (except `openStageLook`'s); after a failed close or toggle the
// open list is read again, so the indicators show what is really open.
import {
  systemConsoleUiAfterAudience,
  windowsCloseAudience,
  windowsExitAudienceFullscreen,
  windowsListAudience,
  windowsListMonitors,
  windowsMoveAudience,
  windowsOpenAudience,
  windowsOpenAudienceMonitors,
  windowsOpenStageLook,
  windowsStageLookIsOpen,
  windowsToggleAudienceFullscreen,
} from "../../api/commands";
import { audienceToggle, windowsOnMonitor } from "./outputWindows";
import type { StoreCore } from "./storeCore";
import { logFailure } from "./storeCore";

export interface WindowOps {
  setMonitorIndex: (index: number) => void;
  openAudience: () => Promise<void>;
  openNewAudienceOutput: () => Promise<void>;
  closeAudienceLabel: (label: string) => Promise<void>;
  moveAudienceLabelToMonitor: (label: string, monitorIndex: number) => Promise<void>;
  toggleAudienceOutput: () => Promise<void>;
  toggleAudienceOnMonitor: (monitorIndex: number) => Promise<void>;
  toggleAudienceFullscreen: () => Promise<void>;
  toggleAudienceFullscreenOnMonitor: (monitorIndex: number) => Promise<void>;
  toggleAudienceFullscreenLabel: (label: string) => Promise<void>;
  /** Whether an audience window left full screen (false also when the call failed). */
  exitAudienceFullscreen: () => Promise<boolean>;
  /** Opens (or brings forward) the stage-look window; its errors reach the caller. */
  openStageLook: () => Promise<void>;
  refreshAudienceWindows: () => Promise<void>;
  /** Reads which monitor each audience window is on. */
  refreshAudiencePlacements: () => Promise<void>;
  refreshStageLook: () => Promise<void>;
  loadMonitors: () => Promise<void>;
}

export function createWindowOps(core: StoreCore): WindowOps {
  const refreshAudiencePlacements = async () => {
    if (!core.inside()) return;
    try {
      const windows = await windowsListAudience();
      core.dispatch({ type: "audienceWindowsPlaced", windows });
    } catch {
      core.dispatch({ type: "audienceWindowsPlaced", windows: [] });
    }
  };

  const refreshAudienceWindows = async () => {
    if (!core.inside()) return;
    const placed = refreshAudiencePlacements();
    let numbers: number[];
    try {
      numbers = await windowsOpenAudienceMonitors();
    } catch {
      numbers = [];
    }
    core.dispatch({ type: "audienceWindowsLoaded", numbers });
    await placed;
  };

  const refreshStageLook = async () => {
    if (!core.inside()) return;
    let open: boolean;
    try {
      open = await windowsStageLookIsOpen();
    } catch {
      open = false;
    }
    core.dispatch({ type: "stageLookChanged", open });
  };

  /** Runs `work`; a failure is logged under `failure` and, with `refresh`, the open list is read again. */
  const guarded = async (failure: string, work: () => Promise<unknown>, refresh = false) => {
    if (!core.inside()) return;
    try {
      await work();
    } catch (error) {
      logFailure(failure, error);
      if (refresh) await refreshAudienceWindows();
    }
  };

  const open = async (monitorIndex: number, newInstance: boolean | null) => {
    await windowsOpenAudience({ monitorIndex, newInstance });
    await systemConsoleUiAfterAudience();
  };

  // By the monitor each window is on, which the back end reports: a window's
  // label number is no monitor.
  const toggleOn = async (monitorIndex: number) => {
    const plan = audienceToggle(core.getState().audienceWindows, monitorIndex);
    if ("close" in plan) {
      for (const label of plan.close) await windowsCloseAudience({ label });
    } else {
      await open(monitorIndex, plan.open.newInstance);
    }
    await refreshAudienceWindows();
  };

  /** Full screen of the window on `monitorIndex`; by the monitor's number when none is known there. */
  const fullscreenOn = (monitorIndex: number) => {
    const [label] = windowsOnMonitor(core.getState().audienceWindows, monitorIndex);
    return windowsToggleAudienceFullscreen(label !== undefined ? { label } : { monitorIndex });
  };

  return {
    setMonitorIndex: (index) => core.dispatch({ type: "monitorSelected", index }),
    openAudience: () =>
      guarded("open audience failed", async () => {
        await open(core.getState().selectedMonitorIndex, null);
        await refreshAudienceWindows();
      }),
    openNewAudienceOutput: () =>
      guarded("open new audience output failed", async () => {
        await open(core.getState().selectedMonitorIndex, true);
        await refreshAudienceWindows();
      }),
    closeAudienceLabel: (label) =>
      guarded(
        "close audience label failed",
        async () => {
          await windowsCloseAudience({ label });
          await refreshAudienceWindows();
        },
        true,
      ),
    moveAudienceLabelToMonitor: (label, monitorIndex) =>
      guarded("move audience label failed", async () => {
        await windowsMoveAudience({ label, monitorIndex });
        await refreshAudiencePlacements();
      }),
    toggleAudienceOutput: () =>
      guarded(
        "toggle audience output failed",
        () => toggleOn(core.getState().selectedMonitorIndex),
        true,
      ),
    toggleAudienceOnMonitor: (monitorIndex) =>
      guarded("toggle audience on monitor failed", () => toggleOn(monitorIndex), true),
    toggleAudienceFullscreen: () =>
      guarded("toggle audience fullscreen failed", () =>
        fullscreenOn(core.getState().selectedMonitorIndex),
      ),
    toggleAudienceFullscreenOnMonitor: (monitorIndex) =>
      guarded("toggle audience fullscreen on monitor failed", () => fullscreenOn(monitorIndex)),
    toggleAudienceFullscreenLabel: (label) =>
      guarded("toggle audience fullscreen label failed", () =>
        windowsToggleAudienceFullscreen({ label }),
      ),
    async exitAudienceFullscreen() {
      if (!core.inside()) return false;
      try {
        return await windowsExitAudienceFullscreen();
      } catch (error) {
        logFailure("exit audience fullscreen failed", error);
        return false;
      }
    },
    async openStageLook() {
      if (!core.inside()) return;
      await windowsOpenStageLook();
      await refreshStageLook();
    },
    refreshAudienceWindows,
    refreshAudiencePlacements,
    refreshStageLook,
    async loadMonitors() {
      if (!core.inside()) return;
      try {
        core.dispatch({
          type: "monitorsLoaded",
          monitors: await windowsListMonitors(),
        });
      } catch (error) {
        logFailure("monitor list failed", error);
      }
    },
  };
}
