// The grips along the right edge, the bottom edge and the corner of a resizable dialog (the
// dialog is positioned; the grips sit inside its border). Each grip hands its press to
// `onStart(axes)`, which follows the drag (see followDrag).
import type { PointerEvent as ReactPointerEvent } from "react";

export type ResizeAxes = "width" | "height" | "both";

export function DialogResizeGrips({
  onStart,
}: {
  onStart: (axes: ResizeAxes) => (e: ReactPointerEvent) => void;
}) {
  return (
    <>
      <div
        aria-label="Resize dialog width"
        role="separator"
        aria-orientation="vertical"
        onPointerDown={onStart("width")}
        className="absolute top-12 right-0 bottom-2 w-2 cursor-ew-resize"
      />
      <div
        aria-label="Resize dialog height"
        role="separator"
        aria-orientation="horizontal"
        onPointerDown={onStart("height")}
        className="absolute right-2 bottom-0 left-0 h-2 cursor-ns-resize"
      />
      <div
        aria-label="Resize dialog width and height"
        role="separator"
        onPointerDown={onStart("both")}
        className="absolute right-0 bottom-0 size-3 cursor-nwse-resize"
      />
    </>
  );
}
