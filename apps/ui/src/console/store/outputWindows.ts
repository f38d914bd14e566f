// The store's picture of the output windows: which audience windows are open
// (by the number in their label) and whether the stage-look window is.
import type { MonitorInfo } from "../../api/types";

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
