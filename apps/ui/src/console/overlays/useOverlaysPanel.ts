// The overlays panel's controller for React: one per open panel, fed every saved
// list that arrives with the store's live snapshot, closed with the panel.
import { useEffect, useState, useSyncExternalStore } from "react";
import type { StageOverlayView } from "../../api/types";
import { useShow, useShowStore } from "../store/useShow";
import type { OverlaysController, OverlaysView } from "./overlaysController";
import { createOverlaysController } from "./overlaysController";

const NONE: readonly StageOverlayView[] = Object.freeze([]);

export type OverlaysPanel = OverlaysController & OverlaysView;

export function useOverlaysPanel(): OverlaysPanel {
  const store = useShowStore();
  const incoming = useShow((s) => s.live?.overlays ?? NONE);
  const [controller] = useState(() => createOverlaysController(store));
  const view = useSyncExternalStore(controller.subscribe, controller.view, controller.view);
  useEffect(() => controller.take(incoming), [controller, incoming]);
  useEffect(() => () => controller.close(), [controller]);
  return { ...controller, ...view };
}
