// The centre of the console in Show mode: the presented entry's slides as a grid,
// a table or text, with the section chips above them. A click stages a slide, a
// double-click takes it live; the live slide is kept in view.
import { useCallback, useLayoutEffect, useMemo, useRef, useState } from "react";
import type { KeyboardEvent } from "react";
import { LayoutGrid, List, Rows3 } from "lucide-react";
import { IconButton } from "../../controls/IconButton";
import { defaultSlideTextStyle } from "../../render/textStyle";
import { SlideTextPopover } from "../cards/SlideTextPopover";
import { ThemeSelector } from "../setlist/ThemeSelector";
import { readSetting, writeSetting } from "../storage";
import type { SongSection } from "../store/showRules";
import {
  entryIndexForSong,
  sectionJumpTarget,
  songSections,
  visibleFlatIndices,
} from "../store/showRules";
import { slideStateFor } from "../store/showRules";
import { useShow, useShowStore } from "../store/useShow";
import { useReportFailure } from "../useReportFailure";
import { SectionChips } from "./SectionChips";
import type { SlideActions } from "./SlideBodies";
import { SlideGrid, SlideTable, SlideTextList, visibleGroups } from "./SlideBodies";
import type { SlideViewMode } from "./showViewRules";
import {
  backgroundMediaKind,
  cardMinWidthRem,
  DEFAULT_THUMB_SIZE,
  isMediaSong,
  liveFlatIndex,
  stepFocus,
  VIEW_KEY,
  viewBackground,
  viewModeFrom,
} from "./showViewRules";
import { useAutoScroll } from "./useAutoScroll";

const VIEW_ICONS = { Grid: LayoutGrid, Table: Rows3, Text: List } as const;
const AREA_LABELS: Record<SlideViewMode, string> = {
  Grid: "Slide grid",
  Table: "Slide table",
  Text: "Slide text view",
};

export function ShowView() {
  const store = useShowStore();
  const report = useReportFailure();
  const {
    presentation,
    presentationBackground,
    program,
    selectedEntryIndex,
    live,
    hiddenSectionKeys,
    effectiveHiddenSectionKeys,
  } = useShow((s) => ({
    presentation: s.presentation,
    presentationBackground: s.presentationBackground,
    program: s.program,
    selectedEntryIndex: s.selectedEntryIndex,
    live: s.live,
    hiddenSectionKeys: s.hiddenSectionKeys,
    effectiveHiddenSectionKeys: s.effectiveHiddenSectionKeys,
  }));
  const [mode, setMode] = useState<SlideViewMode>(() => viewModeFrom(readSetting(VIEW_KEY)));
  const [size, setSize] = useState(DEFAULT_THUMB_SIZE);
  const [focused, setFocused] = useState<number | null>(null);
  const [editing, setEditing] = useState<number | null>(null);
  const areaRef = useRef<HTMLDivElement>(null);
  const entryIndex = entryIndexForSong(program, presentation?.song.id, selectedEntryIndex);
  const liveIndex = liveFlatIndex(live, entryIndex);
  const mediaSong = isMediaSong(presentation);
  const shownMode: SlideViewMode = mediaSong ? "Grid" : mode;
  const scroll = useAutoScroll(areaRef, {
    liveIndex,
    seq: live?.state.seq ?? null,
    songId: presentation?.song.id ?? null,
    mode: shownMode,
  });
  const sections = useMemo(
    () => (presentation ? songSections(presentation.groups, presentation.flatSlides) : []),
    [presentation],
  );
  const runs = useMemo(
    () =>
      presentation
        ? visibleGroups(presentation.groups, presentation.flatSlides, effectiveHiddenSectionKeys)
        : [],
    [presentation, effectiveHiddenSectionKeys],
  );
  const anchors = useMemo(() => {
    const map = new Map<number, string>();
    for (const section of sections) map.set(section.firstFlatIndex, section.key);
    return map;
  }, [sections]);
  const navigable = useMemo(
    () => (presentation ? visibleFlatIndices(presentation.groups, effectiveHiddenSectionKeys) : []),
    [presentation, effectiveHiddenSectionKeys],
  );
  const background = viewBackground(presentation, presentationBackground, live, program);
  const mediaKind = backgroundMediaKind(background, store.mediaKindForId);
  const textStyle = live?.textStyle.style ?? defaultSlideTextStyle;

  const changeMode = (next: SlideViewMode) => {
    setMode(next);
    writeSetting(VIEW_KEY, next);
  };

  const stage = useCallback(
    (flatIndex: number) => {
      setFocused(flatIndex);
      store
        .sendLiveCommand({ type: "set_next", entry_index: entryIndex, slide_index: flatIndex })
        .catch(report);
    },
    [store, entryIndex, report],
  );
  const takeLive = useCallback(
    (flatIndex: number) => {
      setFocused(flatIndex);
      store.goToSlide(entryIndex, flatIndex).catch(report);
    },
    [store, entryIndex, report],
  );
  const saveEdit = useCallback(
    (flatIndex: number, text: string) => {
      setEditing(null);
      store
        .editSlideText(entryIndex, flatIndex, text)
        .then(() => setFocused(flatIndex))
        .catch(report);
    },
    [store, entryIndex, report],
  );
  const beginEdit = useCallback((flatIndex: number) => setEditing(flatIndex), []);
  const cancelEdit = useCallback(() => setEditing(null), []);
  const focus = useCallback((flatIndex: number) => setFocused(flatIndex), []);
  const actions: SlideActions = useMemo(
    () => ({
      stateOf: (flatIndex) => slideStateFor(live, program, entryIndex, flatIndex),
      stage,
      takeLive,
      beginEdit,
      saveEdit,
      cancelEdit,
      focus,
    }),
    [live, program, entryIndex, stage, takeLive, beginEdit, saveEdit, cancelEdit, focus],
  );

  const jump = (section: SongSection, live: boolean) => {
    const target = sectionJumpTarget(section, focused ?? liveIndex);
    const anchor = areaRef.current?.querySelector(
      `[data-section-anchor="${CSS.escape(section.key)}"]`,
    );
    if (anchor) {
      scroll.markJump();
      anchor.scrollIntoView({ block: "start", behavior: "smooth" });
    }
    if (live) takeLive(target);
    else stage(target);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (editing !== null) return;
    const ctrl = event.ctrlKey || event.metaKey;
    if (ctrl && !event.shiftKey && event.key.toLowerCase() === "z") {
      event.preventDefault();
      store.undoSlideTextEdit().catch(report);
    } else if (/^[1-9]$/.test(event.key) && !ctrl && !event.altKey) {
      const section = sections[Number(event.key) - 1];
      if (section) jump(section, false);
    } else if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      const next = stepFocus(navigable, focused, event.key === "ArrowDown" ? 1 : -1);
      if (next !== null) setFocused(next);
    } else if (event.key === "Enter" && focused !== null) {
      event.preventDefault();
      setEditing(focused);
    }
  };

  const editingText = editing !== null ? (presentation?.flatSlides[editing]?.text ?? null) : null;
  const [editAnchor, setEditAnchor] = useState<HTMLElement | null>(null);
  useLayoutEffect(() => {
    const area = areaRef.current;
    const anchor =
      editing !== null && shownMode !== "Grid"
        ? (area?.querySelector<HTMLElement>(`[data-slide-flat-index="${editing}"]`) ?? null)
        : null;
    setEditAnchor(anchor);
  }, [editing, shownMode]);

  return (
    <div className="flex h-full min-h-0 flex-col" data-tour="slide-grid">
      <header className="flex min-h-toolbar shrink-0 flex-wrap items-center gap-2 border-b border-line px-3 py-1.5">
        <h2 className="min-w-0 flex-1 truncate text-title font-semibold">
          {presentation ? presentation.song.title : "Select a playlist item"}
        </h2>
        <button
          type="button"
          disabled
          data-tooltip="Coming soon"
          className="hidden rounded-control border border-line px-2.5 py-1 text-label text-fg-3 lg:block"
        >
          Default arrangement (coming soon)
        </button>
        <ThemeSelector />
        <div role="group" aria-label="Slide view" className="flex items-center gap-0.5">
          {(["Grid", "Table", "Text"] as const).map((name) => {
            const Icon = VIEW_ICONS[name];
            return (
              <IconButton
                key={name}
                label={`${name} view`}
                icon={<Icon />}
                aria-pressed={mode === name}
                onClick={() => changeMode(name)}
                className={mode === name ? "border-b-2 border-live text-fg" : ""}
              />
            );
          })}
        </div>
        {shownMode === "Grid" ? (
          <input
            type="range"
            min={0}
            max={100}
            value={size}
            aria-label="Thumbnail size"
            onChange={(e) => setSize(Number(e.target.value))}
            className="w-24 accent-[var(--color-live)]"
          />
        ) : null}
      </header>
      {!mediaSong && sections.length > 0 ? (
        <SectionChips
          sections={sections}
          liveFlatIndex={liveIndex}
          hidden={hiddenSectionKeys}
          onStage={(section) => jump(section, false)}
          onTakeLive={(section) => jump(section, true)}
          onToggleHidden={store.toggleSectionHidden}
        />
      ) : null}
      <div
        ref={areaRef}
        tabIndex={0}
        role="region"
        aria-label={AREA_LABELS[shownMode]}
        onKeyDown={onKeyDown}
        onScroll={scroll.onScroll}
        className="min-h-0 flex-1 overflow-y-auto p-3 outline-none focus-visible:ring-1 focus-visible:ring-focus focus-visible:ring-inset"
      >
        {!presentation || presentation.groups.length === 0 ? (
          <p className="py-10 text-center text-label text-fg-3">Add a song to the playlist.</p>
        ) : shownMode === "Grid" ? (
          <SlideGrid
            runs={runs}
            anchors={anchors}
            actions={actions}
            focused={focused}
            editing={editing}
            minCardRem={cardMinWidthRem(size)}
            mediaSong={mediaSong}
            background={background}
            mediaKind={mediaKind}
            textStyle={textStyle}
          />
        ) : shownMode === "Table" ? (
          <SlideTable
            runs={runs}
            anchors={anchors}
            actions={actions}
            focused={focused}
            editing={editing}
          />
        ) : (
          <SlideTextList
            runs={runs}
            anchors={anchors}
            actions={actions}
            focused={focused}
            editing={editing}
          />
        )}
      </div>
      {editAnchor && editingText !== null ? (
        <SlideTextPopover
          anchor={editAnchor}
          text={editingText}
          onSave={(text) => saveEdit(editing!, text)}
          onCancel={() => setEditing(null)}
        />
      ) : null}
    </div>
  );
}
