// The audience window tells the console how its video or track plays, in local storage: every
// other page of the application is told when it changes (the console's preview follows it).
import { AUDIENCE_PLAYBACK_STORAGE_KEY } from "../api/events";
import type { PlaybackSync } from "../render/mediaSync";
import { writePlaybackReport } from "../render/playback";

export const reportToConsole: PlaybackSync = {
  kind: "report",
  report(report) {
    try {
      window.localStorage.setItem(AUDIENCE_PLAYBACK_STORAGE_KEY, writePlaybackReport(report));
    } catch {
      // Without storage the console's preview keeps to its last report.
    }
  },
};
