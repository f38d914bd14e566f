// The walkthrough tour: a guided overlay of ten steps, each highlighting one region
// of the console (found by its data-tour anchor) with a card beside it.
import { ChevronLeft, ChevronRight, X } from "lucide-react";
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import type { Rect } from "./tourRules";
import {
  TOUR_STEPS,
  cardPlacement,
  highlightRect,
  markTourCompleted,
  tourStepAt,
} from "./tourRules";

const HIGHLIGHT_SHADOW = "0 0 0 9999px rgba(0, 0, 0, 0.72), 0 0 24px rgba(245, 158, 11, 0.35)";

function anchorBox(anchor: string | null): Rect | null {
  if (anchor === null) return null;
  const element = document.querySelector(`[data-tour="${CSS.escape(anchor)}"]`);
  if (!element) return null;
  const r = element.getBoundingClientRect();
  return { top: r.top, left: r.left, width: r.width, height: r.height };
}

export function WalkthroughTour({ open, onClose }: { open: boolean; onClose: () => void }) {
  const [index, setIndex] = useState(0);
  const [highlight, setHighlight] = useState<Rect | null>(null);
  const [size, setSize] = useState({ w: window.innerWidth, h: window.innerHeight });
  const nextButton = useRef<HTMLButtonElement>(null);
  const step = tourStepAt(index);
  const shown = TOUR_STEPS.indexOf(step);
  const last = shown === TOUR_STEPS.length - 1;

  const finish = useCallback(() => {
    markTourCompleted();
    setIndex(0);
    onClose();
  }, [onClose]);

  const forward = useCallback(() => {
    if (last) finish();
    else setIndex(shown + 1);
  }, [last, finish, shown]);

  // The highlight follows its anchor through resizes and scrolls anywhere in the page.
  useLayoutEffect(() => {
    if (!open) return;
    const measure = () => {
      setSize({ w: window.innerWidth, h: window.innerHeight });
      setHighlight(highlightRect(anchorBox(step.anchor), window.innerWidth, window.innerHeight));
    };
    measure();
    window.addEventListener("resize", measure);
    window.addEventListener("scroll", measure, true);
    return () => {
      window.removeEventListener("resize", measure);
      window.removeEventListener("scroll", measure, true);
    };
  }, [open, step.anchor]);

  // The tour's keys are the tour's alone: they do not reach the console's live shortcuts.
  useEffect(() => {
    if (!open) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") finish();
      else if (event.key === "ArrowRight" || event.key === "Enter") forward();
      else if (event.key === "ArrowLeft") setIndex(Math.max(0, shown - 1));
      else return;
      event.preventDefault();
      event.stopPropagation();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [open, finish, forward, shown]);

  useEffect(() => {
    if (open) nextButton.current?.focus();
  }, [open, index]);

  if (!open) return null;
  const place = cardPlacement(highlight, size.w, size.h);
  return createPortal(
    <div
      role="dialog"
      aria-modal="true"
      aria-labelledby="velto-walkthrough-title"
      data-tour-step={step.id}
      className="fixed inset-0 z-[9990]"
    >
      {highlight ? (
        <>
          <div data-tour-dismiss className="absolute inset-0" onClick={finish} />
          <div
            data-tour-highlight
            className="pointer-events-none fixed rounded-card border-2 border-live transition-[top,left,width,height] duration-200"
            style={{
              top: highlight.top,
              left: highlight.left,
              width: highlight.width,
              height: highlight.height,
              boxShadow: HIGHLIGHT_SHADOW,
            }}
          />
        </>
      ) : (
        <div
          data-tour-dismiss
          className="velto-backdrop-enter absolute inset-0 bg-black/75 backdrop-blur-[4px]"
          onClick={finish}
        />
      )}
      <section
        data-tour-card
        className="velto-modal-enter fixed z-[9995] flex flex-col overflow-hidden rounded-card border border-line-strong bg-surface-1 shadow-2xl ring-1 ring-white/5 transition-[top,left] duration-200"
        style={{ top: place.top, left: place.left, width: place.width }}
      >
        <header className="flex items-center gap-2 border-b border-line px-4 py-2.5">
          <span aria-hidden="true" className="size-1.5 rounded-full bg-live" />
          <span className="text-micro font-semibold tracking-caps text-live-fg uppercase">
            {`Walkthrough · ${shown + 1} / ${TOUR_STEPS.length}`}
          </span>
          <button
            type="button"
            aria-label="Close walkthrough"
            onClick={finish}
            className="ml-auto inline-flex size-8 items-center justify-center rounded-control text-fg-3 hover:bg-surface-3 hover:text-fg [&_svg]:size-4"
          >
            <X aria-hidden="true" />
          </button>
        </header>
        <div key={step.id} className="velto-text-swap flex flex-col gap-2.5 px-4 py-4">
          <h2 id="velto-walkthrough-title" className="text-base font-semibold text-fg sm:text-lg">
            {step.title}
          </h2>
          <p className="text-body text-fg-2">{step.description}</p>
          {step.tip ? (
            <p className="rounded-control border border-live/30 bg-live/10 px-3 py-2 text-label text-live-fg">
              {step.tip}
            </p>
          ) : null}
        </div>
        <footer className="flex items-center gap-3 border-t border-line bg-surface-0/50 px-4 py-3">
          <div aria-hidden="true" className="flex items-center gap-1.5">
            {TOUR_STEPS.map((s, i) => (
              <button
                key={s.id}
                type="button"
                tabIndex={-1}
                onClick={() => setIndex(i)}
                className={`h-2 rounded-full transition-[width] ${i === shown ? "w-5 bg-live" : i < shown ? "w-2 bg-live/45" : "w-2 bg-surface-3"}`}
              />
            ))}
          </div>
          <div className="ml-auto flex items-center gap-2">
            {!last ? (
              <button
                type="button"
                onClick={finish}
                className="min-h-hit-min rounded-control px-3 text-label text-fg-3 hover:text-fg"
              >
                Skip
              </button>
            ) : null}
            {shown > 0 ? (
              <button
                type="button"
                onClick={() => setIndex(shown - 1)}
                className="flex min-h-hit-min items-center gap-1 rounded-control border border-line px-3 text-label text-fg-2 hover:bg-surface-3 hover:text-fg [&_svg]:size-4"
              >
                <ChevronLeft aria-hidden="true" />
                Back
              </button>
            ) : null}
            <button
              ref={nextButton}
              type="button"
              onClick={forward}
              className="flex min-h-hit-min items-center gap-1 rounded-control bg-live px-3.5 text-label font-semibold text-live-on hover:bg-live-hover [&_svg]:size-4"
            >
              {last ? "Done" : "Next"}
              {last ? null : <ChevronRight aria-hidden="true" />}
            </button>
          </div>
        </footer>
      </section>
    </div>,
    document.body,
  );
}
