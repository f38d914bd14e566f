// A labelled run of slide thumbnail cards: the group's chip, then its cards in
// rows (fixed width) or in a grid of equal columns (fluid).
import { useMemo } from "react";
import type {
  EffectiveBackgroundView,
  PptxSlideScene,
  SlideTextStylePayload,
} from "../../api/types";
import type { ThumbState } from "./SlideThumbnailCard";
import { SlideThumbnailCard } from "./SlideThumbnailCard";

export interface GroupSlide {
  text: string;
  state: ThumbState;
  flatIndex?: number;
  background?: EffectiveBackgroundView | null;
  scene?: PptxSlideScene | null;
}

export interface GroupSectionProps {
  name: string;
  /** A colour token class or a hex colour. */
  color?: string;
  slides: readonly GroupSlide[];
  layout?: "fixed" | "fluid";
  thumbWidthRem?: number;
  minCardRem?: number;
  hideHeader?: boolean;
  background?: EffectiveBackgroundView | null;
  textStyle?: SlideTextStylePayload | null;
  mediaKind?: string | null;
  /** Mark an audio background with a music note on every card (the slides of a media slide). */
  audioMark?: boolean;
  editingIndex?: number | null;
  focusedIndex?: number | null;
  onClick?: (flatIndex: number) => void;
  onTakeLive?: (flatIndex: number) => void;
  onBeginEdit?: (flatIndex: number) => void;
  onSaveEdit?: (flatIndex: number, text: string) => void;
  onCancelEdit?: (flatIndex: number) => void;
  onFocus?: (flatIndex: number) => void;
}

/** The group chip's text colour: fg on the dark group colours, black on the others. */
export function chipTextClass(color: string): string {
  return ["bg-group-blank", "bg-group-tag", "bg-group-outro"].includes(color)
    ? "text-fg"
    : "text-black";
}

/** A group's name on its colour (a colour token class or a hex colour). */
export function GroupChip({
  name,
  color,
  className = "",
}: {
  name: string;
  color: string;
  className?: string;
}) {
  const hex = color.startsWith("#");
  return (
    <span
      className={`${className} inline-block rounded-chip px-2 py-0.5 text-micro font-medium tracking-wider ${hex ? "text-black" : `${color} ${chipTextClass(color)}`}`}
      style={hex ? { backgroundColor: color } : undefined}
    >
      {name}
    </span>
  );
}

type IndexCallbacks = Pick<
  GroupSectionProps,
  "onClick" | "onTakeLive" | "onBeginEdit" | "onSaveEdit" | "onCancelEdit" | "onFocus"
>;

/** Card callbacks (taking the card's flat index) that change only when the given ones do. */
export function useCardCallbacks(given: IndexCallbacks) {
  const { onClick, onTakeLive, onBeginEdit, onSaveEdit, onCancelEdit, onFocus } = given;
  return useMemo(() => {
    const one = (fn: ((i: number) => void) | undefined) =>
      fn ? (i: number | undefined) => void (i !== undefined && fn(i)) : undefined;
    return {
      onClick: one(onClick),
      onTakeLive: one(onTakeLive),
      onBeginEdit: one(onBeginEdit),
      onCancelEdit: one(onCancelEdit),
      onFocus: one(onFocus),
      onSaveEdit: onSaveEdit
        ? (text: string, i: number | undefined) => void (i !== undefined && onSaveEdit(i, text))
        : undefined,
    };
  }, [onClick, onTakeLive, onBeginEdit, onSaveEdit, onCancelEdit, onFocus]);
}

export function GroupSection({
  name,
  color = "bg-group-verse",
  slides,
  layout = "fixed",
  thumbWidthRem = 10,
  minCardRem,
  hideHeader = false,
  background,
  textStyle,
  mediaKind,
  audioMark = false,
  editingIndex,
  focusedIndex,
  onClick,
  onTakeLive,
  onBeginEdit,
  onSaveEdit,
  onCancelEdit,
  onFocus,
}: GroupSectionProps) {
  const cb = useCardCallbacks({
    onClick,
    onTakeLive,
    onBeginEdit,
    onSaveEdit,
    onCancelEdit,
    onFocus,
  });
  const fluid = layout === "fluid";
  const min = minCardRem ?? thumbWidthRem ?? 11;
  return (
    <section className="mb-4">
      {hideHeader ? null : <GroupChip name={name} color={color} className="mb-2" />}
      <div
        className={fluid ? "grid gap-2" : "flex flex-wrap gap-2"}
        style={
          fluid ? { gridTemplateColumns: `repeat(auto-fill, minmax(${min}rem, 1fr))` } : undefined
        }
      >
        {slides.map((slide, i) => (
          <SlideThumbnailCard
            key={slide.flatIndex ?? `i${i}`}
            text={slide.text}
            scene={slide.scene}
            state={slide.state}
            groupColor={color}
            widthRem={thumbWidthRem}
            fill={fluid}
            background={slide.background ?? background}
            textStyle={textStyle}
            mediaKind={mediaKind}
            audioMark={audioMark}
            flatIndex={slide.flatIndex}
            editing={slide.flatIndex !== undefined && slide.flatIndex === editingIndex}
            focused={slide.flatIndex !== undefined && slide.flatIndex === focusedIndex}
            onClick={slide.flatIndex === undefined ? undefined : cb.onClick}
            onTakeLive={slide.flatIndex === undefined ? undefined : cb.onTakeLive}
            onBeginEdit={slide.flatIndex === undefined ? undefined : cb.onBeginEdit}
            onSaveEdit={slide.flatIndex === undefined ? undefined : cb.onSaveEdit}
            onCancelEdit={slide.flatIndex === undefined ? undefined : cb.onCancelEdit}
            onFocus={slide.flatIndex === undefined ? undefined : cb.onFocus}
          />
        ))}
      </div>
    </section>
  );
}
