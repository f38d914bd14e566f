// The console mode tabs (Show, Edit, Themes, Bible) with the sliding indicator.
import { useLayoutEffect, useRef, useState } from "react";
import type { KeyboardEvent } from "react";
import { BookOpen, Monitor, Palette, PenLine } from "lucide-react";
import { CONSOLE_MODES, MODE_LABELS, stepMode } from "./frameRules";
import { useConsoleMode } from "../shared/ConsoleModeProvider";
import type { ConsoleMode } from "../shared/ConsoleModeProvider";

const ICONS = { show: Monitor, edit: PenLine, themes: Palette, bible: BookOpen } as const;

export function ModeSwitch({ editAvailable }: { editAvailable: boolean }) {
  const { activeMode, setActiveMode } = useConsoleMode();
  const listRef = useRef<HTMLDivElement>(null);
  const [indicator, setIndicator] = useState<{ x: number; w: number; animate: boolean } | null>(
    null,
  );
  const placed = useRef(false);

  useLayoutEffect(() => {
    const place = (animate: boolean) => {
      const tab = listRef.current?.querySelector<HTMLElement>(`#console-mode-tab-${activeMode}`);
      if (tab) setIndicator({ x: tab.offsetLeft, w: tab.offsetWidth, animate });
    };
    place(placed.current);
    placed.current = true;
    const onResize = () => place(false);
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, [activeMode]);

  const choose = (mode: ConsoleMode) => {
    setActiveMode(mode);
    listRef.current?.querySelector<HTMLElement>(`#console-mode-tab-${mode}`)?.focus();
  };
  const onKeyDown = (event: KeyboardEvent) => {
    const moves: Record<string, 1 | -1 | "first" | "last"> = {
      ArrowRight: 1,
      ArrowLeft: -1,
      Home: "first",
      End: "last",
    };
    const move = moves[event.key];
    if (move === undefined) return;
    event.preventDefault();
    choose(stepMode(activeMode, move, editAvailable));
  };

  return (
    <div
      ref={listRef}
      role="tablist"
      aria-label="Console mode"
      data-tour="mode-tabs"
      onKeyDown={onKeyDown}
      className="relative flex h-full items-stretch"
    >
      {CONSOLE_MODES.map((mode) => {
        const Icon = ICONS[mode];
        const selected = mode === activeMode;
        const disabled = mode === "edit" && !editAvailable;
        return (
          <button
            key={mode}
            id={`console-mode-tab-${mode}`}
            type="button"
            role="tab"
            aria-selected={selected}
            aria-controls={selected ? "console-mode-panel" : undefined}
            aria-disabled={disabled || undefined}
            tabIndex={selected ? 0 : -1}
            data-tooltip={disabled ? "Select a playlist item with a song to edit" : undefined}
            onClick={() => {
              if (!disabled) setActiveMode(mode);
            }}
            className={`flex min-w-[4.25rem] items-center justify-center gap-1.5 px-3 text-label ${selected ? "text-fg" : "text-fg-3 hover:text-fg"} ${disabled ? "cursor-not-allowed opacity-55" : ""}`}
          >
            <Icon aria-hidden="true" className="size-4" />
            {MODE_LABELS[mode]}
          </button>
        );
      })}
      {indicator ? (
        <span
          className="velto-mode-indicator"
          style={{
            width: indicator.w,
            transform: `translateX(${indicator.x}px)`,
            transition: indicator.animate ? undefined : "none",
          }}
        />
      ) : null}
    </div>
  );
}
