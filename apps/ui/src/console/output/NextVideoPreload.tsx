// Tells the audience windows which video comes next, so that they load it ahead: in local
// storage, which every other page of the application is told of when it changes and which a
// window that opens later reads. Draws nothing.
import { useEffect, useState } from "react";
import { isInsideShell } from "../../api/client";
import { libraryGetSongBackground, librarySongPresentation } from "../../api/commands";
import { VIDEO_PRELOAD_STORAGE_KEY } from "../../api/events";
import type { PresentationSlideView } from "../../api/types";
import { readOr, songPresentation } from "../store/checks";
import { useShow } from "../store/useShow";
import { nextSlideOf, nextVideoOf } from "./nextVideo";

function store(url: string | null) {
  try {
    if (url) window.localStorage.setItem(VIDEO_PRELOAD_STORAGE_KEY, url);
    else window.localStorage.removeItem(VIDEO_PRELOAD_STORAGE_KEY);
  } catch {
    // Without storage the video simply is not loaded ahead.
  }
}

interface Found {
  /** What it was looked up for ("" for no next slide). */
  key: string;
  url: string | null;
}

export function NextVideoPreload() {
  const show = useShow((s) => ({
    live: s.live,
    mediaItems: s.mediaItems,
    presentation: s.presentation,
    songBackground: s.songBackground,
  }));
  const next = nextSlideOf(show.live);
  const songId = next ? next.songId : null;
  const slideIndex = next ? next.slideIndex : -1;
  // The song shown in the slide views (whose card the operator has just clicked, as a rule) is
  // known already: its video is named at once, without asking the back end.
  const shown =
    songId !== null && show.presentation?.song.id === songId
      ? nextVideoOf(show.presentation.flatSlides[slideIndex], show.songBackground, show.mediaItems)
      : undefined;
  // The live entry's slides come with each snapshot; another entry's are read when it is cued.
  const liveSlides = next?.sameEntry ? show.live?.cues.flatSlides : undefined;
  const mediaItems = show.mediaItems;
  const key = songId === null ? "" : `${songId}\n${slideIndex}`;
  const [found, setFound] = useState<Found>({ key: "", url: null });

  useEffect(() => {
    if (songId === null || shown !== undefined || !isInsideShell()) return;
    let current = true;
    const slides: Promise<readonly PresentationSlideView[]> = liveSlides
      ? Promise.resolve(liveSlides)
      : librarySongPresentation({ songId, arrangementId: null }).then(
          (value) => readOr(value, songPresentation)?.flatSlides ?? [],
        );
    const background = libraryGetSongBackground({ songId }).catch(() => null);
    const lookedUp = `${songId}\n${slideIndex}`;
    Promise.all([slides, background]).then(
      ([flat, own]) => {
        if (current)
          setFound({ key: lookedUp, url: nextVideoOf(flat[slideIndex], own, mediaItems) });
      },
      (error) => {
        console.warn("next video lookup failed", error);
        if (current) setFound({ key: lookedUp, url: null });
      },
    );
    return () => {
      current = false;
    };
  }, [songId, slideIndex, liveSlides, mediaItems, shown]);

  // An answer counts only for the slide it was looked up for.
  const url = shown !== undefined ? shown : found.key === key && key !== "" ? found.url : null;
  useEffect(() => {
    if (isInsideShell()) store(url);
  }, [url]);

  return null;
}
