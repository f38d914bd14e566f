// The stage-look window's body: the preview sized to the window, the handle the
// operator drags between preview and controls, and the controls below.
import { useLayoutEffect, useRef, useState } from "react";
import type { PointerEvent } from "react";
import { ResizeHandle } from "../../controls/ResizeHandle";
import { followDrag } from "../../controls/followDrag";
import { LookControls } from "./LookControls";
import { LookPreview, PreviewTitle } from "./LookPreview";
import {
  DRAG_MIN,
  NUDGE_PX,
  dragHeight,
  dragMax,
  draggedPreview,
  fitPreview,
} from "./previewLayout";

export function WindowPreviewPane() {
  const paneRef = useRef<HTMLDivElement>(null);
  const [pane, setPane] = useState({ width: 0, height: 0 });
  const [dragged, setDragged] = useState<number | null>(null);

  useLayoutEffect(() => {
    const element = paneRef.current;
    if (!element) return;
    const measure = () => setPane({ width: element.clientWidth, height: element.clientHeight });
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  const size =
    dragged !== null
      ? draggedPreview(dragged, pane.width, pane.height)
      : fitPreview(pane.width, pane.height);
  const measured = pane.height > 0;
  const max = dragMax(pane.height);

  const onDragStart = (event: PointerEvent<HTMLDivElement>) => {
    const startHeight = size.height > 0 ? size.height : null;
    followDrag(event, (_dx, dy) => setDragged(dragHeight(startHeight, dy)));
  };

  return (
    <div ref={paneRef} className="flex min-h-0 flex-1 flex-col">
      <div
        className="flex shrink-0 items-center justify-center"
        style={measured ? { height: size.height } : undefined}
      >
        <div
          className="relative overflow-hidden"
          style={
            measured
              ? { width: size.width, height: size.height }
              : { width: "100%", aspectRatio: "16 / 9" }
          }
        >
          <LookPreview className="size-full" />
          <div className="pointer-events-none absolute top-2 left-2 max-w-[80%] rounded-chip bg-black/60 px-2 py-0.5">
            <PreviewTitle />
          </div>
        </div>
      </div>
      <ResizeHandle
        orientation="horizontal"
        label="Resize theme preview and editor"
        value={Math.round(size.height)}
        min={DRAG_MIN}
        max={max}
        onDragStart={onDragStart}
        onNudge={(direction) =>
          setDragged(Math.min(Math.max((size.height || 0) + direction * NUDGE_PX, DRAG_MIN), max))
        }
        onReset={() => setDragged(null)}
      />
      <LookControls className="min-h-[260px] flex-1" />
    </div>
  );
}
