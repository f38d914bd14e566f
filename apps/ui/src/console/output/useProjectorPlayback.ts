// The projector's playback of the live video or track, as the audience window reports it in
// local storage (audience/playbackReport.ts): the console's preview follows it.
import { useEffect, useRef, useState } from "react";
import { AUDIENCE_PLAYBACK_STORAGE_KEY } from "../../api/events";
import { readPlaybackReport } from "../../render/playback";
import type { PlaybackReport } from "../../render/playback";

function readStored(): PlaybackReport | null {
  try {
    return readPlaybackReport(window.localStorage.getItem(AUDIENCE_PLAYBACK_STORAGE_KEY));
  } catch {
    return null;
  }
}

interface Seen {
  url: string | null;
  report: PlaybackReport | null;
}

/**
 * The latest report for `url` (the address the pages load), or null while there is none. A
 * report kept from an earlier showing of the same media does not count once the live media has
 * changed: only reports that arrive after that do.
 */
export function useProjectorPlayback(url: string | null): PlaybackReport | null {
  const [seen, setSeen] = useState<Seen>(() => ({ url, report: readStored() }));
  if (seen.url !== url) setSeen({ url, report: null });
  // Reports of other media (a look's video goes on reporting while nothing follows it) draw
  // nothing again.
  const followed = useRef(url);
  useEffect(() => {
    followed.current = url;
  }, [url]);
  useEffect(() => {
    const onStorage = (event: StorageEvent) => {
      if (event.key !== AUDIENCE_PLAYBACK_STORAGE_KEY) return;
      const report = readPlaybackReport(event.newValue);
      if (report && report.url === followed.current) setSeen((s) => ({ ...s, report }));
    };
    window.addEventListener("storage", onStorage);
    return () => window.removeEventListener("storage", onStorage);
  }, []);
  const report = seen.url === url ? seen.report : null;
  return report && url !== null && report.url === url ? report : null;
}
