import { useEffect, useRef } from "react";
import { startPlaying } from "./mediaSync";

/** Plays the element again from its start when `replay` takes a new value and it has ended. */
export function useReplay(
  ref: { readonly current: HTMLMediaElement | null },
  replay: number,
  off: boolean,
): void {
  const seen = useRef(replay);
  useEffect(() => {
    if (replay === seen.current) return;
    seen.current = replay;
    const media = ref.current;
    if (!media || off || replay === 0 || !media.ended) return;
    media.currentTime = 0;
    startPlaying(media);
  }, [ref, replay, off]);
}
