// The store's members for the output windows: audience windows on chosen
// monitors and the stage-look window. Failures are logged under fixed texts and
// not passed on (except `openStageLook`'s); after a failed close or toggle the
// open list is read again, so the indicators show what is really open.
import {
  systemConsoleUiAfterAudience,
  windowsCloseAudience,
  windowsExitAudienceFullscreen,
  windowsListMonitors,
  windowsMoveAudience,
  windowsOpenAudience,
  windowsOpenAudienceMonitors,
  windowsOpenStageLook,
  windowsStageLookIsOpen,
  windowsToggleAudienceFullscreen,
} from "../../api/commands";
import { flag, monitors, windowNumbers } from "./checks";
import type { StoreCore } from "./storeCore";
import { checked, logFailure } from "./storeCore";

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
  refreshStageLook: () => Promise<void>;
  loadMonitors: () => Promise<void>;
}

export function createWindowOps(core: StoreCore): WindowOps {
  const refreshAudienceWindows = async () => {
    if (!core.inside()) return;
    let numbers: number[];
    try {
      numbers = await checked(
        "windows_open_audience_monitors",
        windowsOpenAudienceMonitors(),
        windowNumbers,
      );
    } catch {
      numbers = [];
    }
    core.dispatch({ type: "audienceWindowsLoaded", numbers });
  };

  const refreshStageLook = async () => {
    if (!core.inside()) return;
    let open: boolean;
    try {
      open = await checked("windows_stage_look_is_open", windowsStageLookIsOpen(), flag);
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

  const toggleOn = async (monitorIndex: number) => {
    if (core.getState().openAudienceMonitors.includes(monitorIndex)) {
      await windowsCloseAudience({ monitorIndex });
    } else {
      await open(monitorIndex, null);
    }
    await refreshAudienceWindows();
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
      guarded("move audience label failed", () => windowsMoveAudience({ label, monitorIndex })),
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
        windowsToggleAudienceFullscreen({ monitorIndex: core.getState().selectedMonitorIndex }),
      ),
    toggleAudienceFullscreenOnMonitor: (monitorIndex) =>
      guarded("toggle audience fullscreen on monitor failed", () =>
        windowsToggleAudienceFullscreen({ monitorIndex }),
      ),
    toggleAudienceFullscreenLabel: (label) =>
      guarded("toggle audience fullscreen label failed", () =>
        windowsToggleAudienceFullscreen({ label }),
      ),
    async exitAudienceFullscreen() {
      if (!core.inside()) return false;
      try {
        return await checked(
          "windows_exit_audience_fullscreen",
          windowsExitAudienceFullscreen(),
          flag,
        );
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
    refreshStageLook,
    async loadMonitors() {
      if (!core.inside()) return;
      try {
        core.dispatch({
          type: "monitorsLoaded",
          monitors: await checked("windows_list_monitors", windowsListMonitors(), monitors),
        });
      } catch (error) {
        logFailure("monitor list failed", error);
      }
    },
  };
}
