// The console's skeleton: the toast, the header, and the body row of the left
// column (program switcher, Setlist/Library), the centre of the active mode and the
// OUTPUT column, with two splitters. Bible mode hides the left column, Themes mode
// the output column. The views in them are mounted through slots.tsx.
import { useEffect, useRef, useState } from "react";
import type { DragEvent } from "react";
import { ResizeHandle } from "../../controls/ResizeHandle";
import { useBoot } from "../boot/useBoot";
import { PanelErrorBoundary } from "../../controls/PanelErrorBoundary";
import { useBibleToggleKey, useGlobalKeys } from "../keys/useGlobalKeys";
import { ProgramSwitcher } from "../setlist/ProgramSwitcher";
import { Setlist, useSongDrop } from "../setlist/Setlist";
import { SONG_ID_DRAG_TYPE } from "../shared/dragTypes";
import { ShowView } from "../show/ShowView";
import { LanSessionProvider } from "../remote/LanSessionProvider";
import { StageThemesProvider } from "../stageLook/StageThemesProvider";
import { WalkthroughTour } from "../tour/WalkthroughTour";
import { TOUR_START_DELAY_MS, isTourCompleted } from "../tour/tourRules";
import { useShow, useShowStore } from "../store/useShow";
import { useReportFailure } from "../useReportFailure";
import { AppToast } from "./AppToast";
import { useConsoleMode } from "../shared/ConsoleModeProvider";
import { ConsoleHeader } from "./ConsoleHeader";
import { EditModeLoader } from "./EditModeLoader";
import { LEFT_MAX, LEFT_MIN, MODE_LABELS, RIGHT_MAX, RIGHT_MIN } from "./frameRules";
import { BibleModeSlot, LibraryPanelSlot, OutputColumnSlot, ThemesModeSlot } from "./slots";
import { useColumnWidths } from "./useColumnWidths";
import { useWindowTitle } from "./useWindowTitle";

type SidebarTab = "setlist" | "library";

export function ConsoleFrame() {
  return (
    <StageThemesProvider>
      <LanSessionProvider>
        <ConsoleLayout />
      </LanSessionProvider>
    </StageThemesProvider>
  );
}

function ConsoleLayout() {
  const store = useShowStore();
  const report = useReportFailure();
  const { activeMode, setActiveMode } = useConsoleMode();
  const { program, presentation, libraryCount } = useShow((s) => ({
    program: s.program,
    presentation: s.presentation,
    libraryCount: s.songs.filter((song) => song.artist !== "Media").length + s.mediaItems.length,
  }));
  const [tab, setTab] = useState<SidebarTab>("setlist");
  const rowRef = useRef<HTMLDivElement>(null);
  const widths = useColumnWidths(rowRef);
  useWindowTitle();
  useGlobalKeys();
  useBibleToggleKey();

  // The tour opens by itself on every start until the operator has finished or skipped it,
  // once the console is what the window shows (never over the splash or a start-up error).
  const bootDone = useBoot().phase === "done";
  const [tourOpen, setTourOpen] = useState(false);
  useEffect(() => {
    if (!bootDone) return;
    const timer = window.setTimeout(() => {
      if (!isTourCompleted()) setTourOpen(true);
    }, TOUR_START_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, [bootDone]);

  useEffect(() => {
    let cancelled = false;
    // Stamped as soon as the program can be drawn; songs, media and monitors follow.
    void store.start();
    void store.programShown().then(() => {
      if (!cancelled && store.getState().program)
        document.documentElement.dataset.consoleReadyAt = String(Date.now());
    });
    return () => {
      cancelled = true;
    };
  }, [store]);

  const songId = presentation?.song.id ?? null;
  const editAvailable = songId !== null;
  useEffect(() => {
    if (activeMode === "edit" && !editAvailable) setActiveMode("show");
  }, [activeMode, editAvailable, setActiveMode]);

  const setlistCount = program?.entries.length ?? 0;
  const px = (rem: number) => Math.round(rem * widths.rootPx);

  return (
    <div className="flex h-dvh min-h-0 flex-col bg-surface-0 text-fg">
      <AppToast />
      <WalkthroughTour open={tourOpen} onClose={() => setTourOpen(false)} />
      <ConsoleHeader editAvailable={editAvailable} onToggleTour={() => setTourOpen((o) => !o)} />
      <h1 className="sr-only">{`Velto Console, ${MODE_LABELS[activeMode]} mode`}</h1>
      <div ref={rowRef} className="flex min-h-0 flex-1">
        {activeMode !== "bible" ? (
          <>
            <nav
              aria-label="Setlist and library"
              className="flex shrink-0 flex-col border-r border-line bg-surface-1"
              style={{ width: `${widths.left}rem` }}
            >
              <PanelErrorBoundary label="Setlist">
                <ProgramSwitcher />
                <SidebarTabs
                  tab={tab}
                  onChange={setTab}
                  setlistCount={setlistCount}
                  libraryCount={libraryCount}
                />
                {tab === "setlist" ? (
                  <Setlist onOpenLibrary={() => setTab("library")} />
                ) : (
                  <LibraryPanelSlot
                    onShowInSetlist={(id) => {
                      const index =
                        program?.entries.findIndex((entry) => entry.songId === id) ?? -1;
                      if (index >= 0) store.selectEntry(index).catch(report);
                      setTab("setlist");
                    }}
                  />
                )}
              </PanelErrorBoundary>
            </nav>
            <ResizeHandle
              label="Resize library column width"
              value={px(widths.left)}
              min={px(LEFT_MIN)}
              max={px(LEFT_MAX)}
              onDragStart={(e) => widths.dragStart("left", e)}
              onNudge={(d) => widths.nudge("left", d)}
              onReset={() => widths.reset("left")}
            />
          </>
        ) : null}
        <div className="flex min-w-[24rem] flex-1 flex-col">
          {activeMode === "bible" ? (
            <BibleModeSlot />
          ) : (
            <div
              id="console-mode-panel"
              role="tabpanel"
              aria-labelledby={`console-mode-tab-${activeMode}`}
              className="flex min-h-0 flex-1 flex-col"
            >
              <PanelErrorBoundary label={MODE_LABELS[activeMode]}>
                {activeMode === "show" ? <ShowView /> : null}
                {activeMode === "themes" ? (
                  <ThemesModeSlot
                    onPopOut={() => {
                      store
                        .openStageLook()
                        .then(() => setActiveMode("show"))
                        .catch(report);
                    }}
                  />
                ) : null}
                {activeMode === "edit" && songId ? (
                  <EditModeLoader songId={songId} onBack={() => setActiveMode("show")} />
                ) : null}
              </PanelErrorBoundary>
            </div>
          )}
        </div>
        {activeMode !== "themes" ? (
          <>
            <ResizeHandle
              label="Resize output column width"
              value={px(widths.right)}
              min={px(RIGHT_MIN)}
              max={px(RIGHT_MAX)}
              onDragStart={(e) => widths.dragStart("right", e)}
              onNudge={(d) => widths.nudge("right", d)}
              onReset={() => widths.reset("right")}
            />
            <div
              className="flex shrink-0 flex-col bg-surface-1"
              style={{ width: `${widths.right}rem` }}
            >
              <PanelErrorBoundary label="Output">
                <OutputColumnSlot />
              </PanelErrorBoundary>
            </div>
          </>
        ) : null}
      </div>
    </div>
  );
}

function SidebarTabs({
  tab,
  onChange,
  setlistCount,
  libraryCount,
}: {
  tab: SidebarTab;
  onChange: (tab: SidebarTab) => void;
  setlistCount: number;
  libraryCount: number;
}) {
  const tabs: Array<[SidebarTab, string]> = [
    ["setlist", `Setlist (${setlistCount})`],
    ["library", `Library (${libraryCount})`],
  ];
  // A song dragged from the library may be dropped on the Setlist tab: it joins the run order,
  // which then shows.
  const dropSong = useSongDrop();
  const [dropOver, setDropOver] = useState(false);
  const carriesSong = (e: DragEvent) => e.dataTransfer.types.includes(SONG_ID_DRAG_TYPE);
  return (
    <div data-tour="sidebar-tabs" className="px-3 pt-3">
      <div
        role="tablist"
        aria-label="Sidebar view"
        className="relative flex rounded-control bg-surface-2 p-0.5"
      >
        <span
          className="velto-seg-pill bg-surface-3"
          style={{
            width: "calc(50% - 2px)",
            transform: `translateX(${tab === "setlist" ? 0 : 100}%)`,
          }}
        />
        {tabs.map(([id, label]) => (
          <button
            key={id}
            type="button"
            role="tab"
            aria-selected={tab === id}
            onClick={() => onChange(id)}
            {...(id === "setlist"
              ? {
                  onDragOver: (e: DragEvent) => {
                    if (!carriesSong(e)) return;
                    e.preventDefault();
                    e.dataTransfer.dropEffect = "copy";
                    setDropOver(true);
                  },
                  onDragLeave: () => setDropOver(false),
                  onDrop: (e: DragEvent) => {
                    setDropOver(false);
                    if (!carriesSong(e)) return;
                    dropSong(e);
                    onChange("setlist");
                  },
                }
              : {})}
            className={`relative z-10 flex-1 rounded-chip py-1.5 text-label ${tab === id ? "text-fg" : "text-fg-3 hover:text-fg"} ${id === "setlist" && dropOver ? "outline-2 outline-live" : ""}`}
          >
            {label}
          </button>
        ))}
      </div>
    </div>
  );
}
