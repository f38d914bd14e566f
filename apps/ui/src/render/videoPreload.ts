// Videos loaded ahead of the moment they show. A page keeps the next slide's video, opened, its
// first frame decoded, paused and muted, in a hidden holder. When that address goes live, the
// stage's video layer takes this very element instead of making a new one, so the picture is on
// screen at once instead of after the file has been opened and decoded. A video that goes live
// without having been loaded ahead is loaded there too while the stage keeps its last picture
// (no black between the two).

const HOLDER_CLASS = "velto-video-preload";

interface Held {
  url: string;
  video: HTMLVideoElement;
}

// Two places: the next slide's video ("next"), and a video that has gone live before it could
// be loaded ahead and is being loaded before it is shown ("live").
const slots: { next: Held | null; live: Held | null } = { next: null, live: null };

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

function hold(slot: keyof typeof slots, url: string | null, doc: Document): void {
  const current = slots[slot];
  if (current && current.url === url) return;
  if (current) {
    releaseVideo(current.video);
    slots[slot] = null;
  }
  if (!url) return;
  const other = slots[slot === "next" ? "live" : "next"];
  if (other && other.url === url) return;
  const video = doc.createElement("video");
  video.defaultMuted = true;
  video.muted = true;
  video.playsInline = true;
  video.preload = "auto";
  video.src = url;
  holderOf(doc).appendChild(video);
  video.load();
  slots[slot] = { url, video };
}

/**
 * Loads `url` ahead (a resolved media address) as the next slide's video, replacing the one
 * held before; null lets it go. Asking again for the address already held keeps it as it is.
 */
export function preloadVideo(url: string | null, doc: Document = document): void {
  hold("next", url, doc);
}

/**
 * Loads `url` for the stage, which waits for its first frame; null lets it go. The next slide's
 * video of that address, still loading, is taken over (the page may name another next video
 * while the stage waits for this one).
 */
export function loadVideoForStage(url: string | null, doc: Document = document): void {
  const next = slots.next;
  if (url && next && next.url === url) {
    if (slots.live) releaseVideo(slots.live.video);
    slots.live = next;
    slots.next = null;
    return;
  }
  hold("live", url, doc);
}

function heldOf(url: string): Held | null {
  if (slots.next?.url === url) return slots.next;
  if (slots.live?.url === url) return slots.live;
  return null;
}

/** The held video of `url`, handed over (no longer held); null when none is held for it. */
export function takePreloadedVideo(url: string): HTMLVideoElement | null {
  const found = heldOf(url);
  if (!found) return null;
  if (slots.next === found) slots.next = null;
  else slots.live = null;
  return found.video;
}

/** Whether a held video of `url` has its first frame decoded. */
export function isVideoReady(url: string): boolean {
  const found = heldOf(url);
  return found !== null && found.video.readyState >= 2;
}

/**
 * Calls `done` once the held video of `url` has its first frame, has failed, or `timeoutMs`
 * have passed (the stage then shows what there is rather than wait on). Returns the cancel.
 */
export function whenVideoReady(url: string, timeoutMs: number, done: () => void): () => void {
  const video = heldOf(url)?.video;
  if (!video || video.readyState >= 2 || video.error) {
    done();
    return () => undefined;
  }
  let finished = false;
  const finish = () => {
    if (finished) return;
    finished = true;
    cancel();
    done();
  };
  const timer = window.setTimeout(finish, timeoutMs);
  video.addEventListener("loadeddata", finish);
  video.addEventListener("error", finish);
  const cancel = () => {
    window.clearTimeout(timer);
    video.removeEventListener("loadeddata", finish);
    video.removeEventListener("error", finish);
  };
  return () => {
    finished = true;
    cancel();
  };
}

/** The next slide's address held, for tests and diagnostics. */
export function preloadedVideoUrl(): string | null {
  return slots.next ? slots.next.url : null;
}
