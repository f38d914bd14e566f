import { useCallback, useEffect, useRef, useState } from "react";
import { emitEvent, isInsideShell } from "../../api/client";
import { VIDEO_MUTE_EVENT } from "../../api/events";
import { readVideoMuted, writeVideoMuted } from "./outputRules";

function announce(muted: boolean) {
  if (isInsideShell()) emitEvent(VIDEO_MUTE_EVENT, { muted }).catch(() => undefined);
}

/**
 * The operator's video mute, read each time the column is shown. The audience windows are
 * told when the column is shown, when the number of open windows changes (a new window
 * learns the state) and when the operator toggles it.
 */
export function useVideoMute(openWindows: number): [boolean, () => void] {
  const [muted, setMuted] = useState(readVideoMuted);
  const current = useRef(muted);
  useEffect(() => {
    announce(current.current);
  }, [openWindows]);
  const toggle = useCallback(() => {
    const next = !current.current;
    current.current = next;
    setMuted(next);
    writeVideoMuted(next);
    announce(next);
  }, []);
  return [muted, toggle];
}
