// A floating editor for one slide's text, anchored to its card. Escape cancels,
// Ctrl+Enter saves, a press outside saves.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import type { PointerEvent as ReactPointerEvent } from "react";
import { createPortal } from "react-dom";
import { followDrag } from "../../controls/followDrag";
import type { Rect } from "./popoverPlacement";
import { placePopover, preferredPopoverSize, resizedPopover } from "./popoverPlacement";

export interface SlideTextPopoverProps {
  anchor: HTMLElement;
  text: string;
  label?: string;
  onSave: (text: string) => void;
  onCancel: () => void;
}

function rectOf(element: HTMLElement): Rect {
  const r = element.getBoundingClientRect();
  return { left: r.left, top: r.top, width: r.width, height: r.height };
}

export function SlideTextPopover({
  anchor,
  text,
  label = "Edit slide text",
  onSave,
  onCancel,
}: SlideTextPopoverProps) {
  const [value, setValue] = useState(text);
  const [size, setSize] = useState(() => preferredPopoverSize(rectOf(anchor)));
  const [place, setPlace] = useState<Rect>(() =>
    placePopover(rectOf(anchor), size, window.innerWidth, window.innerHeight),
  );
  const boxRef = useRef<HTMLDivElement>(null);
  const areaRef = useRef<HTMLTextAreaElement>(null);
  const latest = useRef({ value, onSave });
  useEffect(() => {
    latest.current = { value, onSave };
  });

  // The text follows a changed slide text.
  const [shownText, setShownText] = useState(text);
  if (shownText !== text) {
    setShownText(text);
    setValue(text);
  }

  useLayoutEffect(() => {
    const replace = () =>
      setPlace(placePopover(rectOf(anchor), size, window.innerWidth, window.innerHeight));
    replace();
    window.addEventListener("resize", replace);
    window.addEventListener("scroll", replace, true);
    return () => {
      window.removeEventListener("resize", replace);
      window.removeEventListener("scroll", replace, true);
    };
  }, [anchor, size]);

  useEffect(() => {
    const area = areaRef.current;
    if (area) {
      area.focus();
      area.setSelectionRange(area.value.length, area.value.length);
    }
  }, []);

  useEffect(() => {
    // Installed after the opening event has finished, so the press that opened it does not save.
    const onPress = (event: PointerEvent) => {
      if (boxRef.current && !boxRef.current.contains(event.target as Node)) {
        latest.current.onSave(latest.current.value);
      }
    };
    const timer = setTimeout(() => document.addEventListener("pointerdown", onPress, true), 0);
    return () => {
      clearTimeout(timer);
      document.removeEventListener("pointerdown", onPress, true);
    };
  }, []);

  const startResize = (event: ReactPointerEvent) => {
    const from = size;
    followDrag(event, (dx, dy) =>
      setSize(resizedPopover(from, dx, dy, window.innerWidth, window.innerHeight)),
    );
  };

  return createPortal(
    <div
      ref={boxRef}
      role="dialog"
      aria-label={label}
      className="fixed z-[2000] flex flex-col rounded-control border border-live bg-surface-1/98 shadow-2xl backdrop-blur-sm"
      style={{ left: place.left, top: place.top, width: place.width, height: place.height }}
      onClick={(e) => e.stopPropagation()}
      onDoubleClick={(e) => e.stopPropagation()}
    >
      <textarea
        ref={areaRef}
        aria-label={label}
        value={value}
        onChange={(e) => setValue(e.target.value)}
        onKeyDown={(e) => {
          e.stopPropagation();
          if (e.key === "Escape") {
            e.preventDefault();
            onCancel();
          } else if (e.key === "Enter" && (e.ctrlKey || e.metaKey)) {
            e.preventDefault();
            onSave(value);
          }
        }}
        className="min-h-0 flex-1 resize-none bg-transparent p-3 text-[15px] text-fg outline-none"
      />
      <div
        aria-label="Resize slide editor"
        role="separator"
        onPointerDown={startResize}
        className="absolute right-0 bottom-0 size-5 cursor-nwse-resize"
      />
    </div>,
    document.body,
  );
}
