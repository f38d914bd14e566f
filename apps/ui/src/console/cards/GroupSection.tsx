// A labelled run of slide thumbnail cards: the group's chip, then its cards in
// rows (fixed width) or in a grid of equal columns (fluid).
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
  editingIndex,
  focusedIndex,
  onClick,
  onTakeLive,
  onBeginEdit,
  onSaveEdit,
  onCancelEdit,
  onFocus,
}: GroupSectionProps) {
  const hex = color.startsWith("#");
  const fluid = layout === "fluid";
  const min = minCardRem ?? thumbWidthRem ?? 11;
  const bind = <A extends unknown[]>(fn: ((i: number, ...a: A) => void) | undefined, i?: number) =>
    fn && i !== undefined ? (...a: A) => fn(i, ...a) : undefined;
  return (
    <section className="mb-4">
      {hideHeader ? null : (
        <span
          className={`mb-2 inline-block rounded-chip px-2 py-0.5 text-micro font-medium tracking-wider ${hex ? "text-black" : `${color} ${chipTextClass(color)}`}`}
          style={hex ? { backgroundColor: color } : undefined}
        >
          {name}
        </span>
      )}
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
            flatIndex={slide.flatIndex}
            editing={slide.flatIndex !== undefined && slide.flatIndex === editingIndex}
            focused={slide.flatIndex !== undefined && slide.flatIndex === focusedIndex}
            onClick={bind(onClick, slide.flatIndex)}
            onTakeLive={bind(onTakeLive, slide.flatIndex)}
            onBeginEdit={bind(onBeginEdit, slide.flatIndex)}
            onSaveEdit={bind(onSaveEdit, slide.flatIndex)}
            onCancelEdit={bind(onCancelEdit, slide.flatIndex)}
            onFocus={bind(onFocus, slide.flatIndex)}
          />
        ))}
      </div>
    </section>
  );
}
