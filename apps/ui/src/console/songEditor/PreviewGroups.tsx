// The song editor's preview body, which scrolls: each preview group's chip, then its slides in a grid of
// equal columns, slides counted across the groups. Only the rows near the visible part of the
// scrolling preview are drawn (and the row of the slide being edited), so a paste of thousands
// of lines keeps a few dozen miniatures on the page; and the body is drawn again only when the
// preview, its look or the slide being edited or focused changes, never for a key typed in the
// lyrics.
import { memo, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import type { RefObject } from "react";
import { defaultRangeExtractor, useVirtualizer } from "@tanstack/react-virtual";
import type { Range } from "@tanstack/react-virtual";
import type {
  EffectiveBackgroundView,
  SlideGroupView,
  SlideTextStylePayload,
} from "../../api/types";
import { GroupChip, useCardCallbacks } from "../cards/GroupSection";
import { SlideThumbnailCard } from "../cards/SlideThumbnailCard";
import {
  EMPTY_PREVIEW_TEXT,
  cardMinRem,
  previewColumns,
  previewRows,
  rowOfSlide,
} from "./songEditorRules";
import type { PreviewRow } from "./songEditorRules";

export interface PreviewGroupsProps {
  groups: readonly SlideGroupView[];
  /** The preview thumbnail size, 0 to 100. */
  thumb: number;
  background: EffectiveBackgroundView;
  textStyle: SlideTextStylePayload;
  mediaKind: string | null;
  editing: number | null;
  focused: number | null;
  /** Stable callbacks (each takes a flat slide index). */
  onBeginEdit: (flat: number) => void;
  onSaveEdit: (flat: number, text: string) => void;
  onCancelEdit: () => void;
  onFocus: (flat: number) => void;
}

/** The space between two cards and two rows (the style sheet's gap-2), in rem. */
const GAP_REM = 0.5;
/** The space after a group's last row (mb-4), in rem. */
const GROUP_GAP_REM = 1;
/** A chip's row: the chip and the space under it, in rem (a first guess; rows are measured). */
const CHIP_ROW_REM = 2;

const rootPx = () =>
  typeof document === "undefined"
    ? 16
    : parseFloat(getComputedStyle(document.documentElement).fontSize) || 16;

/** The inner width of the scrolling element, followed as it changes. */
function useInnerWidth(ref: RefObject<HTMLElement | null>): number {
  const [width, setWidth] = useState(0);
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    const measure = () => {
      const style = getComputedStyle(element);
      setWidth(
        element.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight) || 0,
      );
    };
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [ref]);
  return width;
}

export const PreviewGroups = memo(function PreviewGroups({
  groups,
  thumb,
  background,
  textStyle,
  mediaKind,
  editing,
  focused,
  onBeginEdit,
  onSaveEdit,
  onCancelEdit,
  onFocus,
}: PreviewGroupsProps) {
  const scrollRef = useRef<HTMLDivElement>(null);
  const width = useInnerWidth(scrollRef);
  const px = rootPx();
  const gap = GAP_REM * px;
  const columns = previewColumns(width, cardMinRem(thumb) * px, gap);
  const rows = useMemo(() => previewRows(groups, columns), [groups, columns]);
  const editingRow = editing === null ? -1 : rowOfSlide(rows, editing);
  const cardHeight = (Math.max(width, 1) - gap * (columns - 1)) / columns / (16 / 9) + 4;
  // eslint-disable-next-line react-hooks/incompatible-library
  const list = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scrollRef.current,
    estimateSize: (i) =>
      rows[i]?.kind === "chip"
        ? CHIP_ROW_REM * px
        : cardHeight + (rows[i]?.kind === "cards" && rows[i].last ? GROUP_GAP_REM * px : gap),
    getItemKey: (i) => rows[i]?.key ?? i,
    overscan: 3,
    // The row of the slide being edited stays drawn: its text box is anchored to it.
    rangeExtractor: (range: Range) => {
      const shown = defaultRangeExtractor(range);
      if (editingRow < 0 || shown.includes(editingRow)) return shown;
      return [...shown, editingRow].sort((a, b) => a - b);
    },
  });
  // The first guesses of the rows' heights follow the width (rows drawn are measured).
  useEffect(() => list.measure(), [list, columns, cardHeight]);
  const cb = useCardCallbacks({ onBeginEdit, onSaveEdit, onCancelEdit, onFocus });

  const draw = (row: PreviewRow) =>
    row.kind === "chip" ? (
      <div className="pb-2">
        <GroupChip name={row.name} color={row.color} />
      </div>
    ) : (
      <div
        className={`grid gap-2 ${row.last ? "pb-4" : "pb-2"}`}
        style={{ gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))` }}
      >
        {row.slides.map((slide) => (
          <SlideThumbnailCard
            key={slide.flatIndex}
            text={slide.text}
            state="idle"
            groupColor={row.color}
            fill
            background={background}
            textStyle={textStyle}
            mediaKind={mediaKind}
            flatIndex={slide.flatIndex}
            editing={slide.flatIndex === editing}
            focused={slide.flatIndex === focused}
            onBeginEdit={cb.onBeginEdit}
            onSaveEdit={cb.onSaveEdit}
            onCancelEdit={cb.onCancelEdit}
            onFocus={cb.onFocus}
          />
        ))}
      </div>
    );
  return (
    <div ref={scrollRef} className="min-h-0 flex-1 overflow-y-auto pr-1">
      {groups.length === 0 ? (
        <p className="text-label text-fg-3">{EMPTY_PREVIEW_TEXT}</p>
      ) : (
        <div className="relative w-full" style={{ height: `${list.getTotalSize()}px` }}>
          {list.getVirtualItems().map((item) => (
            <div
              key={item.key}
              ref={list.measureElement}
              data-index={item.index}
              className="absolute top-0 left-0 w-full"
              style={{ transform: `translateY(${item.start}px)` }}
            >
              {draw(rows[item.index])}
            </div>
          ))}
        </div>
      )}
    </div>
  );
});
