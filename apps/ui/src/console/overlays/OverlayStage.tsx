// The overlays panel's preview: the enabled overlays drawn on the bare stage, and
// over it one handle per overlay to select it and drag it into place.
import { useRef } from "react";
import type { PointerEvent } from "react";
import { OverlayLayer } from "../../render/OverlayLayer";
import { StageCanvas } from "../../render/StageCanvas";
import { dragPosition } from "./overlayRules";
import type { OverlaysPanel } from "./useOverlaysPanel";

export function OverlayStage({ panel }: { panel: OverlaysPanel }) {
  const boxRef = useRef<HTMLDivElement>(null);

  const startDrag = (id: string) => (event: PointerEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    event.preventDefault();
    const overlay = panel.overlays.find((o) => o.id === id);
    const box = boxRef.current?.getBoundingClientRect();
    panel.select(id);
    if (!overlay || !box) return;
    const start = {
      pointerX: event.clientX,
      pointerY: event.clientY,
      canvasWidth: box.width,
      canvasHeight: box.height,
      xPct: overlay.xPct,
      yPct: overlay.yPct,
    };
    panel.dragStarted();
    const move = (e: globalThis.PointerEvent) =>
      panel.patch(id, dragPosition(start, e.clientX, e.clientY), "none");
    const up = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
      window.removeEventListener("pointercancel", up);
      panel.dragEnded();
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
    window.addEventListener("pointercancel", up);
  };

  return (
    <div
      ref={boxRef}
      className="relative aspect-video w-full overflow-hidden rounded-card border border-line bg-stage"
    >
      <div className="pointer-events-none absolute inset-0">
        <StageCanvas className="size-full">
          <OverlayLayer overlays={panel.overlays} />
        </StageCanvas>
      </div>
      {panel.overlays.map((o) => {
        const selected = o.id === panel.selectedId;
        return (
          <div
            key={o.id}
            data-overlay-handle={o.id}
            aria-label={o.name}
            onPointerDown={startDrag(o.id)}
            className={`absolute cursor-move touch-none rounded-sm border-2 ${selected ? "border-live ring-2 ring-live/40" : "border-white/25 hover:border-white/60"} ${o.enabled ? "" : "border-dashed opacity-45"}`}
            style={{
              left: `${o.xPct}%`,
              top: `${o.yPct}%`,
              width: `${o.wPct}%`,
              height: `${o.hPct}%`,
            }}
          />
        );
      })}
    </div>
  );
}
