// The overlays panel's controller, in plain TypeScript: the working list and the
// selection, every edit, when each edit is saved, and how the saved lists coming
// back from the back end are taken without undoing what the operator is typing.
import type { MediaItemView, StageOverlayPayload, StageOverlayView } from "../../api/types";
import type { EditingField, OverlayPatch, PositionPreset } from "./overlayRules";
import {
  hideAll,
  imageItems,
  keptSelection,
  mergeIncoming,
  newLogoOverlay,
  newOverlayId,
  newTextOverlay,
  patchOverlay,
  placeOverlay,
  savedForm,
} from "./overlayRules";
import type { FrameScheduler } from "./overlaySaver";
import { createOverlaySaver } from "./overlaySaver";

/** How an edit is saved: at once, with the next frame (typing and steps), or not yet (a drag). */
export type SaveMode = "now" | "later" | "none";

export interface OverlaysView {
  overlays: readonly StageOverlayView[];
  selectedId: string | null;
}

/** What the controller needs of the page's show store. */
export interface OverlaysStore {
  saveOverlays: (overlays: StageOverlayPayload[]) => Promise<void>;
  importMediaFile: () => Promise<void>;
  getState: () => {
    live: { overlays: readonly StageOverlayView[] } | null;
    mediaItems: readonly MediaItemView[];
  };
}

export interface OverlaysController {
  view: () => OverlaysView;
  subscribe: (listener: () => void) => () => void;
  /** A saved list arrived (with a live snapshot). */
  take: (incoming: readonly StageOverlayView[]) => void;
  select: (id: string | null) => void;
  addText: () => void;
  addLogo: () => void;
  remove: (id: string) => void;
  toggle: (id: string) => void;
  hideAll: () => void;
  patch: (id: string, patch: OverlayPatch, mode: SaveMode) => void;
  place: (id: string, preset: PositionPreset) => void;
  /** A field gets (or, with null, loses) the keyboard. */
  editing: (field: EditingField | null) => void;
  dragStarted: () => void;
  dragEnded: () => void;
  /** The panel closes: a save that still waits goes out. */
  close: () => void;
}

export interface OverlaysControllerOptions {
  frames?: FrameScheduler;
  newId?: () => string;
}

export function createOverlaysController(
  store: OverlaysStore,
  options: OverlaysControllerOptions = {},
): OverlaysController {
  const listeners = new Set<() => void>();
  const initial = [...(store.getState().live?.overlays ?? [])];
  let view: OverlaysView = { overlays: initial, selectedId: keptSelection(initial, null) };
  let editing: EditingField | null = null;
  let dragging = false;
  const newId = options.newId ?? (() => newOverlayId());

  const show = (overlays: readonly StageOverlayView[], selectedId: string | null) => {
    view = { overlays, selectedId };
    for (const listener of [...listeners]) listener();
  };

  const take = (incoming: readonly StageOverlayView[]) => {
    if (saver.busy() || dragging) return;
    const merged = mergeIncoming(incoming, view.overlays, editing);
    show(merged, keptSelection(merged, view.selectedId));
  };

  const saver = createOverlaySaver({
    save: (list) => store.saveOverlays(list),
    onSettled: () => take(store.getState().live?.overlays ?? []),
    frames: options.frames,
  });

  const change = (overlays: StageOverlayView[], selectedId: string | null, mode: SaveMode) => {
    show(overlays, selectedId);
    const saved = overlays.map(savedForm);
    if (mode === "now") saver.now(saved);
    else if (mode === "later") saver.later(saved);
  };

  return {
    view: () => view,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    take,
    select: (id) => show(view.overlays, id),
    addText() {
      const overlay = newTextOverlay(newId());
      change([...view.overlays, overlay], overlay.id, "now");
    },
    addLogo() {
      const image = imageItems(store.getState().mediaItems)[0];
      if (!image) {
        store.importMediaFile().catch((error) => console.error("media import failed", error));
        return;
      }
      const overlay = newLogoOverlay(newId(), image);
      change([...view.overlays, overlay], overlay.id, "now");
    },
    remove(id) {
      const list = view.overlays.filter((o) => o.id !== id);
      const selected = view.selectedId === id ? (list[0]?.id ?? null) : view.selectedId;
      change(list, selected, "now");
    },
    toggle(id) {
      const target = view.overlays.find((o) => o.id === id);
      if (target)
        change(
          patchOverlay(view.overlays, id, { enabled: !target.enabled }),
          view.selectedId,
          "now",
        );
    },
    hideAll: () => change(hideAll(view.overlays), view.selectedId, "now"),
    patch: (id, patch, mode) =>
      change(patchOverlay(view.overlays, id, patch), view.selectedId, mode),
    place(id, preset) {
      const list = view.overlays.map((o) => (o.id === id ? placeOverlay(o, preset) : o));
      change(list, view.selectedId, "now");
    },
    editing(field) {
      editing = field;
      if (field === null) saver.flush();
    },
    dragStarted() {
      dragging = true;
    },
    dragEnded() {
      dragging = false;
      change([...view.overlays], view.selectedId, "now");
    },
    close: () => saver.flush(),
  };
}
