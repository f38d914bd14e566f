// The widths of the left and right columns: from local storage at start, changed by
// the splitters (drag, arrow keys, double-click), always leaving the centre room.
import { useCallback, useEffect, useRef, useState } from "react";
import type { PointerEvent as ReactPointerEvent, RefObject } from "react";
import { rootFontSizePx } from "../../render/stageGeometry";
import { followDrag } from "../../controls/followDrag";
import { readNumberSetting, writeNumberSetting } from "../storage";
import {
  defaultLeftRem,
  initialWidths,
  LEFT_KEY,
  NUDGE_REM,
  RIGHT_DEFAULT,
  RIGHT_KEY,
  roomClamp,
} from "./frameRules";

export type Side = "left" | "right";

export interface ColumnWidths {
  left: number;
  right: number;
  rootPx: number;
  dragStart: (side: Side, event: ReactPointerEvent) => void;
  nudge: (side: Side, direction: -1 | 1) => void;
  reset: (side: Side) => void;
}

export function useColumnWidths(rowRef: RefObject<HTMLElement | null>): ColumnWidths {
  const [rootPx] = useState(rootFontSizePx);
  const [widths, setWidths] = useState(() =>
    initialWidths(
      readNumberSetting(LEFT_KEY),
      readNumberSetting(RIGHT_KEY),
      window.innerWidth,
      rootPx,
    ),
  );
  const current = useRef(widths);
  useEffect(() => {
    current.current = widths;
  }, [widths]);

  const clampFor = useCallback(
    (side: Side, wanted: number) => {
      const row = rowRef.current?.getBoundingClientRect().width || window.innerWidth;
      const other = side === "left" ? current.current.right : current.current.left;
      return roomClamp(side, wanted, other, row, rootPx);
    },
    [rowRef, rootPx],
  );

  const set = useCallback((side: Side, value: number, store: boolean) => {
    current.current = { ...current.current, [side]: value };
    setWidths(current.current);
    if (store) writeNumberSetting(side === "left" ? LEFT_KEY : RIGHT_KEY, value);
  }, []);

  const dragStart = useCallback(
    (side: Side, event: ReactPointerEvent) => {
      const start = current.current[side];
      let last = start;
      followDrag(
        event,
        (dx) => {
          const delta = dx / rootPx;
          last = clampFor(side, side === "left" ? start + delta : start - delta);
          set(side, last, false);
        },
        () => set(side, last, true),
      );
    },
    [clampFor, rootPx, set],
  );

  const nudge = useCallback(
    (side: Side, direction: -1 | 1) =>
      set(side, clampFor(side, current.current[side] + direction * NUDGE_REM), true),
    [clampFor, set],
  );

  const reset = useCallback(
    (side: Side) =>
      set(
        side,
        clampFor(side, side === "left" ? defaultLeftRem(window.innerWidth, rootPx) : RIGHT_DEFAULT),
        true,
      ),
    [clampFor, rootPx, set],
  );

  return { ...widths, rootPx, dragStart, nudge, reset };
}
