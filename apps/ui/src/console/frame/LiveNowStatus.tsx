// What is live now: the program and the live song, and a popover to switch program.
import { useRef, useState } from "react";
import { Check, ChevronDown } from "lucide-react";
import { useShow } from "../store/useShow";
import { useReportFailure } from "../useReportFailure";
import { useDismiss } from "../setlist/useDismiss";
import { liveNowText } from "./frameRules";

export function LiveNowStatus() {
  const show = useShow();
  const report = useReportFailure();
  const [open, setOpen] = useState(false);
  const boxRef = useRef<HTMLDivElement>(null);
  useDismiss(open, boxRef, () => setOpen(false));
  const { label, song, combined } = liveNowText(show.live, show.program);
  return (
    <div ref={boxRef} className="relative hidden sm:block">
      <button
        type="button"
        aria-label={`Live now: ${combined}. Switch program`}
        data-tooltip={`${combined}. Switch program.`}
        aria-expanded={open}
        onClick={() => {
          if (!open) show.refreshPrograms().catch(report);
          setOpen(!open);
        }}
        className="flex min-h-hit-min max-w-[min(14rem,28vw)] items-center gap-1.5 rounded-control border border-line bg-surface-2 px-2.5 text-label hover:bg-surface-3"
      >
        <span aria-live="polite" className="flex min-w-0 items-center gap-1.5">
          <span className="truncate text-fg-2">{label}</span>
          {song ? (
            <>
              <span className="text-fg-3">·</span>
              <span className="truncate text-live-fg">{song}</span>
            </>
          ) : null}
        </span>
        <ChevronDown className="size-3.5 shrink-0 text-fg-3" />
      </button>
      {open ? (
        <div
          role="dialog"
          aria-label="Programs"
          className="velto-popover-enter absolute top-full right-0 z-50 mt-1 w-64 rounded-card border border-line bg-surface-1 p-1.5 shadow-xl"
        >
          <p className="px-2 py-1 text-micro tracking-caps text-fg-3">Programs</p>
          <ul className="max-h-[15rem] overflow-y-auto">
            {show.programs.map((item) => {
              const current = item.programId === show.program?.programId;
              return (
                <li key={item.programId}>
                  <button
                    type="button"
                    data-tooltip={item.title}
                    onClick={() => {
                      setOpen(false);
                      if (!current) show.openProgram(item.programId).catch(report);
                    }}
                    className={`flex w-full items-center gap-2 rounded-control px-2 py-1.5 text-left text-label hover:bg-surface-3 ${current ? "bg-surface-3" : ""}`}
                  >
                    <span className="min-w-0 flex-1 truncate">{item.title}</span>
                    {current ? <Check className="size-4 text-live" /> : null}
                  </button>
                </li>
              );
            })}
          </ul>
        </div>
      ) : null}
    </div>
  );
}
