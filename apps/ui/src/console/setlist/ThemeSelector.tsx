// The show view's theme selector: applies a saved stage theme's look to the
// presented song, to every song of the program, or to the live output only.
import { useEffect, useRef, useState } from "react";
import { Check, ChevronDown, Palette } from "lucide-react";
import type { StageThemeView } from "../../api/types";
import { BackgroundSwatch } from "../../controls/BackgroundSwatch";
import {
  applyLookToLive,
  applyLookToProgram,
  applyLookToSong,
  themePreviewBackground,
} from "../stageLook/themes";
import { useOptionalStageThemes } from "../stageLook/StageThemesProvider";
import { useShow, useShowStore } from "../store/useShow";
import { useReportFailure } from "../useReportFailure";
import type { ApplyScope } from "./setlistRules";
import { appliedText, effectiveScope } from "./setlistRules";
import { distinctSongIds } from "../shared/programSongs";
import { useDismiss } from "./useDismiss";

const SCOPES: ReadonlyArray<{ id: ApplyScope; label: string }> = [
  { id: "song", label: "This Song" },
  { id: "program", label: "Program" },
  { id: "live", label: "Live" },
];
const STATUS_MS = 2200;

export function ThemeSelector() {
  const themes = useOptionalStageThemes()?.themes ?? [];
  const store = useShowStore();
  const report = useReportFailure();
  const { presentation, program, mediaItems } = useShow((s) => ({
    presentation: s.presentation,
    program: s.program,
    mediaItems: s.mediaItems,
  }));
  const [open, setOpen] = useState(false);
  const [chosen, setChosen] = useState<ApplyScope>("song");
  const [lastApplied, setLastApplied] = useState<string | null>(null);
  const [status, setStatus] = useState<string | null>(null);
  const statusTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const boxRef = useRef<HTMLDivElement>(null);
  useDismiss(open, boxRef, () => setOpen(false));
  useEffect(() => () => clearTimeout(statusTimer.current), []);

  if (themes.length === 0) return null;
  const hasSong = !!presentation;
  const programHasSongs = distinctSongIds(program).length > 0;
  const scope = effectiveScope(chosen, hasSong, programHasSongs);

  const apply = async (theme: StageThemeView) => {
    setOpen(false);
    setLastApplied(theme.name);
    try {
      let songs = 1;
      if (scope === "song" && presentation)
        await applyLookToSong(store, presentation.song.id, theme.background, theme.textStyle);
      else if (scope === "program")
        songs = await applyLookToProgram(store, theme.background, theme.textStyle);
      else await applyLookToLive(store, theme.background, theme.textStyle);
      setStatus(appliedText(scope, songs));
      clearTimeout(statusTimer.current);
      statusTimer.current = setTimeout(() => setStatus(null), STATUS_MS);
    } catch (error) {
      report(error);
    }
  };

  return (
    <div ref={boxRef} className="relative flex items-center gap-2">
      <button
        type="button"
        data-tooltip="Select a saved theme"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
        className="flex min-h-hit-min items-center gap-1.5 rounded-control border border-line bg-surface-2 px-2.5 text-label hover:bg-surface-3"
      >
        <Palette className="size-4 text-fg-2" />
        <span className="max-w-[8rem] truncate">{lastApplied ?? "Theme"}</span>
        <ChevronDown className="size-3.5 text-fg-3" />
      </button>
      {status ? (
        <span className="hidden text-micro text-live-fg min-[40rem]:inline">{status}</span>
      ) : null}
      {open ? (
        <div
          role="menu"
          aria-label="Theme selector"
          className="velto-popover-enter absolute top-full right-0 z-50 mt-1 w-[20rem] rounded-card border border-line bg-surface-2 p-3 shadow-xl"
        >
          <p className="mb-1.5 text-micro tracking-caps text-fg-3">Apply to</p>
          <div
            role="radiogroup"
            aria-label="Theme apply scope"
            className="relative mb-3 flex rounded-control bg-surface-1 p-0.5"
          >
            <span
              className="velto-seg-pill bg-surface-3"
              style={{
                width: "calc((100% - 4px) / 3)",
                transform: `translateX(${SCOPES.findIndex((s) => s.id === scope) * 100}%)`,
              }}
            />
            {SCOPES.map((option) => (
              <button
                key={option.id}
                type="button"
                role="radio"
                aria-checked={scope === option.id}
                disabled={
                  (option.id === "song" && !hasSong) ||
                  (option.id === "program" && !programHasSongs)
                }
                onClick={() => setChosen(option.id)}
                className="relative z-10 flex-1 rounded-chip py-1 text-label disabled:opacity-40"
              >
                {option.label}
              </button>
            ))}
          </div>
          <div className="grid max-h-[18rem] grid-cols-2 gap-2 overflow-y-auto">
            {themes.map((theme) => (
              <button
                key={theme.id}
                type="button"
                role="menuitem"
                onClick={() => void apply(theme)}
                className={`rounded-control p-1 text-left hover:bg-surface-3 ${lastApplied === theme.name ? "ring-2 ring-live" : ""}`}
              >
                <BackgroundSwatch
                  effective={themePreviewBackground(theme, mediaItems)}
                  className="aspect-video rounded-chip"
                >
                  <span
                    className="absolute inset-0 flex items-center justify-center text-label"
                    style={{
                      color: theme.textStyle.color || "#ffffff",
                      fontWeight: theme.textStyle.weight || 600,
                      textTransform:
                        theme.textStyle.textCase === "uppercase" ? "uppercase" : undefined,
                    }}
                  >
                    Grace &amp; Praise
                  </span>
                </BackgroundSwatch>
                <span className="mt-1 flex items-center gap-1 truncate text-micro text-fg-2">
                  {lastApplied === theme.name ? <Check className="size-3 text-live" /> : null}
                  {theme.name}
                </span>
              </button>
            ))}
          </div>
        </div>
      ) : null}
    </div>
  );
}
