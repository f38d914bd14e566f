// Addresses of the LAN pages: the session PIN from the page's own address, the feed socket's
// address, and media addresses with the PIN appended (the server's gate checks every request,
// images and videos included). Pure functions.
import type {
  AudienceViewState,
  EffectiveBackgroundView,
  PptxSlideScene,
  StageOverlayView,
} from "../api/types";

/** The `pin` query parameter of a page address's query text ("?pin=…"); absent reads as "". */
export function pinFromSearch(search: string): string {
  try {
    return new URLSearchParams(search).get("pin") ?? "";
  } catch {
    return "";
  }
}

/**
 * A media address with the PIN appended: an empty address, any address while the PIN is
 * empty, and an address that already carries "pin=" are used unchanged.
 */
export function mediaWithPin(address: string, pin: string): string {
  if (address === "" || pin === "" || address.includes("pin=")) return address;
  const join = address.includes("?") ? "&" : "?";
  return `${address}${join}pin=${encodeURIComponent(pin)}`;
}

/** The feed socket of the page's own host: "wss" for a page loaded over HTTPS, else "ws". */
export function feedSocketUrl(
  location: { protocol: string; host: string },
  path: "/ws" | "/audience-ws",
  pin: string,
): string {
  const scheme = location.protocol === "https:" ? "wss" : "ws";
  const query = pin === "" ? "" : `?pin=${encodeURIComponent(pin)}`;
  return `${scheme}://${location.host}${path}${query}`;
}

/** The health check of the page's own server with the PIN: what a page asks to learn whether its
 *  key is still admitted. */
export function healthUrl(pin: string): string {
  return pin === "" ? "/health" : `/health?pin=${encodeURIComponent(pin)}`;
}

function pinned(address: string | null | undefined, pin: string): string | null | undefined {
  return typeof address === "string" ? mediaWithPin(address, pin) : address;
}

function pinnedBackground(
  background: EffectiveBackgroundView,
  pin: string,
): EffectiveBackgroundView {
  return { ...background, mediaUrl: pinned(background.mediaUrl, pin) };
}

function pinnedScene(scene: PptxSlideScene | null | undefined, pin: string) {
  if (!scene) return scene;
  return {
    ...scene,
    backgroundImageUrl: pinned(scene.backgroundImageUrl, pin),
    elements: scene.elements.map((element) => ({
      ...element,
      imageUrl: pinned(element.imageUrl, pin),
    })),
  };
}

function pinnedOverlays(overlays: StageOverlayView[], pin: string) {
  return overlays.map((overlay) => ({ ...overlay, mediaUrl: pinned(overlay.mediaUrl, pin) }));
}

/** The audience view with every media address it holds passed through mediaWithPin. */
export function withPinnedMedia(view: AudienceViewState, pin: string): AudienceViewState {
  return {
    ...view,
    background: pinnedBackground(view.background, pin),
    scene: pinnedScene(view.scene, pin),
    overlays: pinnedOverlays(view.overlays, pin),
  };
}
