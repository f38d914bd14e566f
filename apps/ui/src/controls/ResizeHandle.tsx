// A focusable separator between two panes. The owner follows the pointer after a
// press, nudges the size on arrow keys and resets it on a double-click.
import type { KeyboardEvent, PointerEvent } from "react";

export interface ResizeHandleProps {
  orientation?: "vertical" | "horizontal";
  label: string;
  value: number;
  min: number;
  max: number;
  onDragStart: (event: PointerEvent<HTMLDivElement>) => void;
  onNudge: (direction: -1 | 1) => void;
  onReset: () => void;
  /** Width (vertical) or height (horizontal) of the hit strip in px; 0.75rem by default. */
  hitArea?: number;
  className?: string;
}

/** The nudge a key asks for, or null: arrows across the separator only. */
export function nudgeForKey(orientation: "vertical" | "horizontal", key: string): -1 | 1 | null {
  if (orientation === "vertical") {
    if (key === "ArrowLeft") return -1;
    if (key === "ArrowRight") return 1;
  } else {
    if (key === "ArrowUp") return -1;
    if (key === "ArrowDown") return 1;
  }
  return null;
}

export function ResizeHandle({
  orientation = "vertical",
  label,
  value,
  min,
  max,
  onDragStart,
  onNudge,
  onReset,
  hitArea,
  className,
}: ResizeHandleProps) {
  const vertical = orientation === "vertical";
  const size = hitArea !== undefined ? `${hitArea}px` : "0.75rem";
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const direction = nudgeForKey(orientation, event.key);
    if (direction === null) return;
    event.preventDefault();
    onNudge(direction);
  };
  return (
    <div
      role="separator"
      tabIndex={0}
      aria-orientation={orientation}
      aria-label={label}
      aria-valuemin={min}
      aria-valuemax={max}
      aria-valuenow={value}
      onPointerDown={(event) => {
        if (event.button !== 0) return;
        event.preventDefault();
        onDragStart(event);
      }}
      onKeyDown={onKeyDown}
      onDoubleClick={onReset}
      className={[
        "group relative flex shrink-0 touch-none items-center justify-center bg-line transition-colors outline-none hover:bg-live/40 active:bg-live/55 focus-visible:bg-live/55",
        vertical ? "cursor-col-resize self-stretch" : "cursor-row-resize w-full",
        className,
      ]
        .filter(Boolean)
        .join(" ")}
      style={vertical ? { width: size } : { height: size }}
    >
      <span
        aria-hidden="true"
        className="rounded-pill bg-fg-3 transition-colors group-hover:bg-live"
        style={vertical ? { width: 2, height: "3.5rem" } : { height: 2, width: "3.5rem" }}
      />
    </div>
  );
}
