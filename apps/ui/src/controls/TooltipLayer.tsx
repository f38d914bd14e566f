// One tooltip per page, for the element under the pointer or the keyboard focus.
// Elements offer a tooltip with "data-tooltip" (and "data-tooltip-shortcut"), or a
// "title", which is moved into "data-tooltip" so the system tooltip never shows.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import type { TooltipPlacement, TooltipText } from "./tooltipRules";
import {
  EXIT_ANIMATION_MS,
  OPEN_DELAY_MS,
  placeTooltip,
  tooltipTarget,
  tooltipText,
  WARM_WINDOW_MS,
} from "./tooltipRules";

interface Shown {
  target: HTMLElement;
  text: TooltipText;
  closing: boolean;
}

function readText(target: HTMLElement): TooltipText | null {
  return tooltipText(
    target.getAttribute("data-tooltip"),
    target.getAttribute("data-tooltip-shortcut"),
  );
}

export function TooltipLayer() {
  const [shown, setShown] = useState<Shown | null>(null);
  const shownRef = useRef<Shown | null>(null);
  useEffect(() => {
    shownRef.current = shown;
  });

  useEffect(() => {
    let pending: HTMLElement | null = null;
    let openTimer: ReturnType<typeof setTimeout> | undefined;
    let exitTimer: ReturnType<typeof setTimeout> | undefined;
    let lastClosed = -Infinity;

    const clearTimers = () => {
      if (openTimer !== undefined) clearTimeout(openTimer);
      openTimer = undefined;
    };
    const current = () => shownRef.current;

    const show = (target: HTMLElement, atOnce: boolean) => {
      const text = readText(target);
      if (!text) return;
      clearTimers();
      pending = target;
      const warm = performance.now() - lastClosed < WARM_WINDOW_MS;
      const open = () => {
        openTimer = undefined;
        if (pending !== target || !target.isConnected) return;
        const fresh = readText(target);
        if (!fresh) return;
        if (exitTimer !== undefined) clearTimeout(exitTimer);
        exitTimer = undefined;
        setShown({ target, text: fresh, closing: false });
      };
      if (atOnce || warm) open();
      else openTimer = setTimeout(open, OPEN_DELAY_MS);
    };

    const hide = (animate: boolean) => {
      clearTimers();
      pending = null;
      const was = current();
      if (!was) return;
      lastClosed = performance.now();
      if (!animate) {
        if (exitTimer !== undefined) clearTimeout(exitTimer);
        exitTimer = undefined;
        setShown(null);
        return;
      }
      if (was.closing) return;
      setShown({ ...was, closing: true });
      exitTimer = setTimeout(() => {
        exitTimer = undefined;
        setShown(null);
      }, EXIT_ANIMATION_MS);
    };

    const onPointerOver = (event: PointerEvent) => {
      if (event.pointerType === "touch") return;
      const target = tooltipTarget(event.target as Element | null);
      if (target) {
        if (target !== pending && target !== current()?.target) show(target, false);
      } else if (pending || current()) {
        hide(true);
      }
    };
    const onPointerOut = (event: PointerEvent) => {
      if (!tooltipTarget(event.relatedTarget as Element | null)) hide(true);
    };
    const onFocusIn = (event: FocusEvent) => {
      const element = event.target as Element | null;
      const target = tooltipTarget(element);
      let focusVisible: boolean;
      try {
        focusVisible = !!element?.matches(":focus-visible");
      } catch {
        focusVisible = false;
      }
      if (target && focusVisible) show(target, true);
    };
    const hideNow = () => hide(false);
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") hide(false);
    };
    const onScroll = () => {
      if (pending || current()) hide(false);
    };

    document.addEventListener("pointerover", onPointerOver, true);
    document.addEventListener("pointerout", onPointerOut, true);
    document.addEventListener("focusin", onFocusIn, true);
    document.addEventListener("focusout", hideNow, true);
    document.addEventListener("pointerdown", hideNow, true);
    document.addEventListener("keydown", onKey, true);
    document.addEventListener("scroll", onScroll, true);
    window.addEventListener("blur", hideNow);
    return () => {
      clearTimers();
      if (exitTimer !== undefined) clearTimeout(exitTimer);
      document.removeEventListener("pointerover", onPointerOver, true);
      document.removeEventListener("pointerout", onPointerOut, true);
      document.removeEventListener("focusin", onFocusIn, true);
      document.removeEventListener("focusout", hideNow, true);
      document.removeEventListener("pointerdown", hideNow, true);
      document.removeEventListener("keydown", onKey, true);
      document.removeEventListener("scroll", onScroll, true);
      window.removeEventListener("blur", hideNow);
    };
  }, []);

  const gone = useCallback(() => setShown(null), []);
  if (!shown) return null;
  return createPortal(<Tooltip shown={shown} onGone={gone} />, document.body);
}

function Tooltip({ shown, onGone }: { shown: Shown; onGone: () => void }) {
  const ref = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<TooltipPlacement | null>(null);
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    if (!shown.target.isConnected) {
      onGone();
      return;
    }
    const box = shown.target.getBoundingClientRect();
    setPlace(
      placeTooltip(
        { top: box.top, bottom: box.bottom, left: box.left, width: box.width },
        element.offsetWidth,
        element.offsetHeight,
        window.innerWidth,
        window.innerHeight,
      ),
    );
  }, [shown.target, shown.text, onGone]);

  const above = place?.side !== "below";
  return (
    <div
      ref={ref}
      role="tooltip"
      className={shown.closing ? "velto-tooltip-exit" : "velto-tooltip-enter"}
      style={{
        position: "fixed",
        zIndex: 9999,
        maxWidth: "20rem",
        pointerEvents: "none",
        top: place ? place.top : -9999,
        left: place ? place.left : -9999,
        visibility: place ? "visible" : "hidden",
        ["--tooltip-offset-y" as string]: above ? "4px" : "-4px",
      }}
    >
      <div className="relative flex items-center gap-2 rounded-control border border-line-strong bg-surface-3/95 px-2.5 py-1.5 shadow-lg backdrop-blur-sm">
        <span className="text-label font-medium text-fg">{shown.text.label}</span>
        {shown.text.shortcut ? (
          <kbd className="rounded-chip border border-line-strong bg-surface-1 px-1.5 font-mono text-micro text-fg-2">
            {shown.text.shortcut}
          </kbd>
        ) : null}
        <span
          aria-hidden="true"
          className="absolute size-2 rotate-45 border-line-strong bg-surface-3"
          style={{
            left: (place?.arrow ?? 10) - 4,
            ...(above
              ? { bottom: -4.5, borderRightWidth: 1, borderBottomWidth: 1 }
              : { top: -4.5, borderLeftWidth: 1, borderTopWidth: 1 }),
          }}
        />
      </div>
    </div>
  );
}
