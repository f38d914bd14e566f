// Keeps the next slide's video loaded ahead on the audience page, so that it is on screen the
// moment it goes live. The console names it in local storage: read when the page starts and
// followed through the storage notice, so the page's start-up calls stay those of its feed.
import { useEffect, useState } from "react";
import { isInsideShell } from "../api/client";
import { VIDEO_PRELOAD_STORAGE_KEY } from "../api/events";
import { resolveMediaUrl } from "../api/mediaUrl";
import type { AudienceViewState } from "../api/types";
import { preloadVideo } from "../render/videoPreload";

const MEDIA_ADDRESS = /^(https?:\/\/velto-media\.localhost\/|velto-media:\/\/localhost\/)\S+$/i;

/** The media address a stored value names; anything else names none. */
export function preloadAddressOf(value: unknown): string | null {
  return typeof value === "string" && MEDIA_ADDRESS.test(value.trim()) ? value.trim() : null;
}

/** What the page keeps loaded: the named video, unless it is the one already on screen. */
export function videoToPreload(
  named: string | null,
  live: string | null | undefined,
): string | null {
  if (!named) return null;
  const url = resolveMediaUrl(named);
  return live && resolveMediaUrl(live) === url ? null : url;
}

/** The media address of the background the audience view puts on screen, if any. */
export function liveMediaOf(state: AudienceViewState): string | null {
  const background = state.background;
  return background?.background?.kind === "media" ? (background.mediaUrl ?? null) : null;
}

function readStored(): string | null {
  try {
    return preloadAddressOf(window.localStorage.getItem(VIDEO_PRELOAD_STORAGE_KEY));
  } catch {
    return null;
  }
}

/** `liveVideo`: the media address of the background on screen now (null when none). */
export function useVideoPreload(liveVideo: string | null | undefined): void {
  const [named, setNamed] = useState<string | null>(() => (isInsideShell() ? readStored() : null));

  useEffect(() => {
    if (!isInsideShell()) return;
    const onStorage = (event: StorageEvent) => {
      if (event.key === VIDEO_PRELOAD_STORAGE_KEY) setNamed(preloadAddressOf(event.newValue));
    };
    window.addEventListener("storage", onStorage);
    return () => window.removeEventListener("storage", onStorage);
  }, []);

  const wanted = videoToPreload(named, liveVideo);
  useEffect(() => {
    preloadVideo(wanted);
  }, [wanted]);
  useEffect(() => () => preloadVideo(null), []);
}
