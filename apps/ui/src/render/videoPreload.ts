// A video loaded ahead of the moment it goes live. A page keeps at most one: the next slide's
// video, opened, its first frame decoded, paused and muted, in a hidden holder. When that address
// goes live, the stage's video layer takes this very element instead of making a new one, so
// the picture is on screen at once instead of after the file has been opened and decoded.

const HOLDER_CLASS = "velto-video-preload";

interface Held {
  url: string;
  video: HTMLVideoElement;
}

let held: Held | null = null;

function holderOf(doc: Document): HTMLElement {
  const found = doc.querySelector<HTMLElement>(`.${HOLDER_CLASS}`);
  if (found) return found;
  const holder = doc.createElement("div");
  holder.className = HOLDER_CLASS;
  holder.setAttribute("aria-hidden", "true");
  // In the document (a media element outside it may be left unloaded), drawn nowhere, at the
  // stage's full size: the video is laid out at the size it will show, so going live only moves
  // it (a 1-px holder cost about 20 ms more at the median on the audience window).
  Object.assign(holder.style, {
    position: "fixed",
    left: "0",
    top: "0",
    width: "100vw",
    height: "100vh",
    overflow: "hidden",
    opacity: "0",
    pointerEvents: "none",
    zIndex: "-1",
  });
  doc.body.appendChild(holder);
  return holder;
}

/** Stops a video element's loading and lets its media go. */
export function releaseVideo(video: HTMLVideoElement): void {
  video.pause();
  video.removeAttribute("src");
  video.load();
  video.remove();
}

/**
 * Loads `url` ahead (a resolved media address), replacing the video held before; null lets the
 * held one go. Asking again for the address already held keeps it as it is.
 */
export function preloadVideo(url: string | null, doc: Document = document): void {
  if (held && held.url === url) return;
  if (held) {
    releaseVideo(held.video);
    held = null;
  }
  if (!url) return;
  const video = doc.createElement("video");
  video.defaultMuted = true;
  video.muted = true;
  video.playsInline = true;
  video.preload = "auto";
  video.src = url;
  holderOf(doc).appendChild(video);
  video.load();
  held = { url, video };
}

/** The held video of `url`, handed over (no longer held); null when another or none is held. */
export function takePreloadedVideo(url: string): HTMLVideoElement | null {
  if (!held || held.url !== url) return null;
  const { video } = held;
  held = null;
  return video;
}

/** The address held, for tests and diagnostics. */
export function preloadedVideoUrl(): string | null {
  return held ? held.url : null;
}
