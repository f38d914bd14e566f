// Keeps the live slide in view: after a change of the live slide, the song or the
// view, the slide area scrolls so that the live slide's top sits a third of the way
// down, unless the operator scrolled by hand (or jumped with a chip) in the last 2 s.
import { useCallback, useEffect, useRef } from "react";
import type { RefObject } from "react";
import { usePrefersReducedMotion } from "../../render/usePrefersReducedMotion";

export const HAND_SCROLL_QUIET_MS = 2000;
const OWN_SCROLL_MS = 400;

export interface ScrollTarget {
  top: number;
  height: number;
}

/** The scroll position that puts the target's top a third down, or null to stay. */
export function autoScrollPosition(
  area: { scrollTop: number; top: number; height: number },
  target: ScrollTarget,
  isLive: boolean,
): number | null {
  const relTop = target.top - area.top;
  const inside = relTop >= 4 && relTop + target.height <= area.height - 4;
  if (isLive && inside && relTop <= area.height / 3) return null;
  const wanted = Math.max(0, area.scrollTop + relTop - area.height / 3);
  return Math.abs(wanted - area.scrollTop) < 2 ? null : wanted;
}

export interface AutoScrollInputs {
  liveIndex: number | null;
  seq: number | null;
  songId: string | null;
  mode: string;
}

export function useAutoScroll(
  areaRef: RefObject<HTMLElement | null>,
  { liveIndex, seq, songId, mode }: AutoScrollInputs,
): { markJump: () => void; onScroll: () => void } {
  const reduced = usePrefersReducedMotion();
  const lastHand = useRef(-Infinity);
  const ownUntil = useRef(-Infinity);
  const lastSong = useRef<string | null>(null);

  useEffect(() => {
    const songChanged = songId !== lastSong.current;
    lastSong.current = songId;
    const frame = requestAnimationFrame(() => {
      const area = areaRef.current;
      const target = liveIndex ?? (songChanged ? 0 : null);
      if (!area || target === null) return;
      const now = performance.now();
      if (now - lastHand.current < HAND_SCROLL_QUIET_MS) return;
      const element = area.querySelector(`[data-slide-flat-index="${target}"]`);
      if (!element) return;
      const box = area.getBoundingClientRect();
      const rect = element.getBoundingClientRect();
      const wanted = autoScrollPosition(
        { scrollTop: area.scrollTop, top: box.top, height: box.height },
        { top: rect.top, height: rect.height },
        liveIndex !== null,
      );
      if (wanted === null) return;
      ownUntil.current = now + (reduced ? 0 : OWN_SCROLL_MS);
      area.scrollTo({ top: wanted, behavior: reduced ? "auto" : "smooth" });
    });
    return () => cancelAnimationFrame(frame);
  }, [areaRef, liveIndex, seq, songId, mode, reduced]);

  const markJump = useCallback(() => {
    lastHand.current = performance.now();
  }, []);
  const onScroll = useCallback(() => {
    const now = performance.now();
    if (now > ownUntil.current) lastHand.current = now;
  }, []);
  return { markJump, onScroll };
}
