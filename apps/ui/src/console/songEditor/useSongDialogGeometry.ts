// The song dialog's geometry: its size (stored, or the window's less a margin when
// maximised), the lyrics column's share and the preview's thumbnail size, each kept in local
// storage as the operator changes it; the sizes themselves are songEditorRules'.
import { useEffect, useState } from "react";
import type { PointerEvent as ReactPointerEvent } from "react";
import type { ResizeAxes } from "../../controls/DialogResizeGrips";
import { followDrag } from "../../controls/followDrag";
import {
  draggedSize,
  maximizedSize,
  readGeometry,
  splitAt,
  storeMaximized,
  storeSize,
  storeSplit,
  storeThumb,
} from "./songEditorRules";
import type { Size, StoredGeometry } from "./songEditorRules";

const viewport = () =>
  typeof window === "undefined" ? null : { width: window.innerWidth, height: window.innerHeight };

export interface SongDialogGeometry extends StoredGeometry {
  /** The dialog's size now: the stored one, or the maximised one. */
  size: Size;
  setMaximized: (on: boolean) => void;
  startResize: (axes: ResizeAxes) => (e: ReactPointerEvent) => void;
  /** Drags the splitter across `row`, the editing row it divides. */
  startSplit: (e: ReactPointerEvent, row: HTMLElement | null) => void;
  setSplit: (split: number) => void;
  setThumb: (thumb: number) => void;
}

export function useSongDialogGeometry(): SongDialogGeometry {
  const [geometry, setGeometry] = useState(() => readGeometry(viewport()));
  const [view, setView] = useState(viewport);

  useEffect(() => {
    const onResize = () => setView(viewport());
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);

  const size: Size = geometry.maximized && view ? maximizedSize(view) : geometry.size;
  return {
    ...geometry,
    size,
    setMaximized(on) {
      storeMaximized(on);
      if (!on) storeSize(geometry.size);
      setGeometry((g) => ({ ...g, maximized: on }));
    },
    startResize: (axes) => (e) => {
      const start = size;
      let latest = start;
      const following = followDrag(
        e,
        (dx, dy) => {
          latest = draggedSize(start, dx, dy, axes);
          setGeometry((g) => ({ ...g, maximized: false, size: latest }));
        },
        () => storeSize(latest),
      );
      if (following && geometry.maximized) storeMaximized(false);
    },
    startSplit(e, row) {
      if (!row) return;
      const rect = row.getBoundingClientRect();
      const x0 = e.clientX;
      let latest = geometry.split;
      followDrag(
        e,
        (dx) => {
          latest = splitAt(x0 + dx, rect.left, rect.width);
          setGeometry((g) => ({ ...g, split: latest }));
        },
        () => storeSplit(latest),
      );
    },
    setSplit(split) {
      storeSplit(split);
      setGeometry((g) => ({ ...g, split }));
    },
    setThumb(thumb) {
      storeThumb(thumb);
      setGeometry((g) => ({ ...g, thumb }));
    },
  };
}
