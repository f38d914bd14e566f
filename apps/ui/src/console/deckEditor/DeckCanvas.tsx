// The deck editor's canvas: the current slide drawn as the audience sees it, with a handle box
// per element to select, move and resize it.
import { useLayoutEffect, useRef, useState } from "react";
import type { PointerEvent as ReactPointerEvent } from "react";
import type { PptxSlideElement } from "../../api/types";
import { followDrag } from "../../controls/followDrag";
import { PptxScene } from "../../render/PptxScene";
import { StageCanvas } from "../../render/StageCanvas";
import { rootFontSizePx } from "../../render/stageGeometry";
import type { DeckState } from "./deckRules";
import { moved, resized, travelPct } from "./deckRules";

export function DeckCanvas({
  state,
  onSelect,
  onElement,
}: {
  state: DeckState;
  onSelect: (index: number | null) => void;
  onElement: (index: number, element: PptxSlideElement) => void;
}) {
  const boxRef = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(0);
  useLayoutEffect(() => {
    const box = boxRef.current;
    if (!box) return;
    const measure = () => setWidth(box.getBoundingClientRect().width);
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(box);
    return () => observer.disconnect();
  }, []);
  const slide = state.slides[state.current];
  const rootPx = rootFontSizePx() || 16;
  const scale = width > 0 ? width / (80 * rootPx) : 0.01;

  const drag = (index: number, mode: "move" | "resize") => (e: ReactPointerEvent<HTMLElement>) => {
    const box = boxRef.current?.getBoundingClientRect();
    const start = slide.elements[index];
    const following = followDrag(e, (x, y) => {
      const { dx, dy } = travelPct(x, y, box?.width ?? 1, box?.height ?? 1);
      onElement(index, mode === "move" ? moved(start, dx, dy) : resized(start, dx, dy));
    });
    if (!following) return;
    e.stopPropagation();
    onSelect(index);
  };

  return (
    <div
      ref={boxRef}
      data-deck-canvas=""
      className="relative aspect-video w-full overflow-hidden rounded-card border border-line bg-stage"
      onPointerDown={(e) => {
        if (
          e.target === e.currentTarget ||
          !(e.target as HTMLElement).closest("[data-element-index]")
        )
          onSelect(null);
      }}
    >
      <StageCanvas scale={scale} className="absolute inset-0">
        <PptxScene scene={slide} />
      </StageCanvas>
      {slide.elements.map((el, i) => {
        const selected = i === state.selected;
        return (
          <div
            key={i}
            data-element-index={i}
            aria-label={`${el.kind === "image" ? "Image" : "Text"} element ${i + 1}`}
            onPointerDown={drag(i, "move")}
            className={`absolute cursor-move border ${selected ? "border-live ring-2 ring-live/50" : "border-white/25 hover:border-white/60"}`}
            style={{
              left: `${el.xPct}%`,
              top: `${el.yPct}%`,
              width: `${el.wPct}%`,
              height: `${el.hPct}%`,
            }}
          >
            {selected ? (
              <div
                title="Drag to resize element"
                onPointerDown={drag(i, "resize")}
                className="absolute -right-1.5 -bottom-1.5 size-3 cursor-nwse-resize bg-live"
              />
            ) : null}
          </div>
        );
      })}
    </div>
  );
}
