// The store's picture of the output windows: which audience windows are open
// (by the number in their label), which monitor each is on (as the back end
// reports it: a label's number is not a monitor, "New Output" takes the lowest
// free one) and whether the stage-look window is.
import type { AudienceWindowInfo, MonitorInfo } from "../../api/types";

const AUDIENCE_PREFIX = "audience-";

/** The number of an audience window's label ("audience-2" → 2), or null. */
export function audienceNumber(label: string): number | null {
  if (!label.startsWith(AUDIENCE_PREFIX)) return null;
  const rest = label.slice(AUDIENCE_PREFIX.length);
  return /^\d+$/.test(rest) ? Number(rest) : null;
}

export interface AudienceWindows {
  openAudienceMonitors: readonly number[];
  audienceOpen: boolean;
}

/** The open list after a "windows://audience" event. */
export function audienceWindowChanged(
  current: AudienceWindows,
  windowLabel: string,
  open: boolean,
): AudienceWindows {
  const n = audienceNumber(windowLabel);
  if (n === null) return { openAudienceMonitors: current.openAudienceMonitors, audienceOpen: open };
  let list = current.openAudienceMonitors.filter((m) => m !== n);
  if (open) list = [...list, n].sort((a, b) => a - b);
  return { openAudienceMonitors: list, audienceOpen: list.length > 0 };
}

/** The list position of the first primary monitor, else 0. */
export function primaryMonitorIndex(monitors: readonly MonitorInfo[]): number {
  const found = monitors.findIndex((monitor) => monitor.isPrimary);
  return found >= 0 ? found : 0;
}

/** The labels of the audience windows on `monitor`. */
export function windowsOnMonitor(
  windows: readonly AudienceWindowInfo[],
  monitor: number,
): string[] {
  return windows.filter((w) => w.monitorIndex === monitor).map((w) => w.windowLabel);
}

/** The monitor the window `label` is on, or null when the back end does not know it. */
export function monitorOfWindow(
  windows: readonly AudienceWindowInfo[],
  label: string,
): number | null {
  return windows.find((w) => w.windowLabel === label)?.monitorIndex ?? null;
}

/**
 * What toggling the output on `monitor` does: close the windows on it, or open
 * one there. The monitor's own label may be held by a window on another monitor
 * (a "New Output"); opening under it would close that window, so the new one
 * takes the lowest free label instead.
 */
export function audienceToggle(
  windows: readonly AudienceWindowInfo[],
  monitor: number,
): { close: string[] } | { open: { newInstance: boolean | null } } {
  const on = windowsOnMonitor(windows, monitor);
  if (on.length > 0) return { close: on };
  const taken = windows.some((w) => w.windowLabel === `${AUDIENCE_PREFIX}${monitor}`);
  return { open: { newInstance: taken ? true : null } };
}

/** The list after a "windows://audience" event: a closed window leaves it. */
export function audienceWindowsAfter(
  windows: readonly AudienceWindowInfo[],
  windowLabel: string,
  open: boolean,
): readonly AudienceWindowInfo[] {
  return open ? windows : windows.filter((w) => w.windowLabel !== windowLabel);
}
