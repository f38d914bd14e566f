// The first video a web process plays starts its media framework (GStreamer): about a second and
// a half on a quiet machine, during which the page draws nothing new. The audience page does it
// once it stands, by asking the media scheme for nothing (an address without a media item, which
// it refuses), so that the first video of a service starts as fast as every later one.

/** A media address that names no media item: the scheme refuses it at once. */
export const WARM_UP_ADDRESS = "velto-media://localhost/";

/** How long after start the page wakes its media player: after its first pictures. */
export const WARM_UP_AFTER_MS = 3000;

/** Starts the page's media player on nothing; the element goes once the player has answered. */
export function warmMediaPlayer(doc: Document = document): void {
  const video = doc.createElement("video");
  video.muted = true;
  video.preload = "metadata";
  const done = () => {
    video.removeEventListener("error", done);
    video.removeEventListener("loadedmetadata", done);
    video.removeAttribute("src");
    video.load();
  };
  video.addEventListener("error", done);
  video.addEventListener("loadedmetadata", done);
  video.src = WARM_UP_ADDRESS;
}
