// A miniature of one slide with its state badge and quick actions.
import { memo, useEffect, useRef, useState } from "react";
import { Pencil, Play } from "lucide-react";
import type {
  EffectiveBackgroundView,
  PptxSlideScene,
  SlideTextStylePayload,
} from "../../api/types";
import { defaultEffectiveBackground, stageScaleForWidthRem } from "../../render/backgrounds";
import { SlideContent } from "../../render/SlideContent";
import { StageCanvas } from "../../render/StageCanvas";
import { IconButton } from "../../controls/IconButton";
import { SlideTextPopover } from "./SlideTextPopover";

export type ThumbState = "live" | "next" | "staged" | "played" | "idle";

export interface SlideThumbnailCardProps {
  text: string;
  scene?: PptxSlideScene | null;
  state: ThumbState;
  /** A colour token class (bg-group-verse) or a hex colour (which wins). */
  groupColor?: string;
  /** Width in rem (10 by default); with `fill` the card fills its cell instead. */
  widthRem?: number;
  fill?: boolean;
  background?: EffectiveBackgroundView | null;
  textStyle?: SlideTextStylePayload | null;
  mediaKind?: string | null;
  /** Mark an audio background with a music note: the track is the slide (a media slide). */
  audioMark?: boolean;
  flatIndex?: number;
  editing?: boolean;
  focused?: boolean;
  /** Actions get the card's flat index (stable callbacks keep unchanged cards from re-drawing). */
  onClick?: (flatIndex: number | undefined) => void;
  onTakeLive?: (flatIndex: number | undefined) => void;
  onBeginEdit?: (flatIndex: number | undefined) => void;
  onSaveEdit?: (text: string, flatIndex: number | undefined) => void;
  onCancelEdit?: (flatIndex: number | undefined) => void;
  onFocus?: (flatIndex: number | undefined) => void;
}

const BADGES: Partial<Record<ThumbState, { label: string; classes: string }>> = {
  live: { label: "LIVE", classes: "bg-live text-live-on" },
  next: { label: "NEXT", classes: "bg-surface-1 text-fg border border-line" },
  staged: { label: "STAGED", classes: "bg-armed text-armed-on" },
};

export function accessibleSlideName(text: string): string {
  return `Slide: ${text.replace(/\r?\n/g, ", ")}`;
}

function isHex(color: string | undefined): boolean {
  return !!color && color.startsWith("#");
}

export const SlideThumbnailCard = memo(function SlideThumbnailCard({
  text,
  scene,
  state,
  groupColor = "bg-group-verse",
  widthRem = 10,
  fill = false,
  background,
  textStyle,
  mediaKind,
  audioMark = false,
  flatIndex,
  editing = false,
  focused = false,
  onClick,
  onTakeLive,
  onBeginEdit,
  onSaveEdit,
  onCancelEdit,
  onFocus,
}: SlideThumbnailCardProps) {
  const [button, setButton] = useState<HTMLButtonElement | null>(null);
  // A cancelled edit gives focus back to the card, once the card is enabled again: a disabled
  // button cannot take focus, and the card is enabled only when the owner has ended the edit.
  const refocus = useRef(false);
  useEffect(() => {
    if (editing || !refocus.current) return;
    refocus.current = false;
    button?.focus();
  }, [editing, button]);
  const badge = BADGES[state];
  return (
    <div
      className={`group/card relative ${fill ? "w-full" : ""} ${state === "played" ? "opacity-60" : ""}`}
      style={fill ? undefined : { width: `${widthRem}rem` }}
      data-slide-flat-index={flatIndex}
    >
      <button
        ref={setButton}
        type="button"
        disabled={editing}
        aria-label={editing ? undefined : accessibleSlideName(text)}
        aria-current={focused && !editing ? true : undefined}
        onClick={() => onClick?.(flatIndex)}
        onDoubleClick={() => (onTakeLive ? onTakeLive(flatIndex) : onBeginEdit?.(flatIndex))}
        onKeyDown={(e) => {
          if (e.key === "Enter" && !editing && onBeginEdit) {
            e.preventDefault();
            onBeginEdit(flatIndex);
          }
        }}
        onFocus={() => onFocus?.(flatIndex)}
        className={`block w-full rounded-card text-left outline-none focus-visible:ring-2 focus-visible:ring-focus ${state === "live" ? "ring-2 ring-live" : focused ? "ring-1 ring-fg-3" : ""}`}
      >
        <div
          className={`h-1 rounded-t-card ${isHex(groupColor) ? "" : groupColor}`}
          style={isHex(groupColor) ? { backgroundColor: groupColor } : undefined}
        />
        <StageCanvas
          stageMode="thumb"
          scale={fill ? undefined : stageScaleForWidthRem(widthRem)}
          className="rounded-b-card border border-t-0 border-line bg-stage"
          effective={background ?? defaultEffectiveBackground}
          mediaKind={mediaKind}
          audioMark={audioMark}
          overlay={
            badge && !editing ? (
              <span className="absolute bottom-1.5 left-1.5 rounded-chip bg-black/60 p-0.5">
                <span
                  className={`block rounded-chip px-1.5 text-[11px] font-bold ${badge.classes}`}
                >
                  {badge.label}
                </span>
              </span>
            ) : null
          }
        >
          <SlideContent text={text} textStyle={textStyle} scene={scene} />
        </StageCanvas>
      </button>
      {!editing && (onTakeLive || onBeginEdit) ? (
        <div className="absolute top-2 right-1.5 hidden gap-1 group-focus-within/card:flex group-hover/card:flex">
          {onTakeLive && state !== "live" ? (
            <IconButton
              label="Go live with this slide"
              icon={<Play fill="currentColor" />}
              className="min-h-7 min-w-7 bg-black/70 text-white [&_svg]:size-3.5"
              onClick={(e) => {
                e.stopPropagation();
                onTakeLive(flatIndex);
              }}
            />
          ) : null}
          {onBeginEdit ? (
            <IconButton
              label="Edit slide text"
              icon={<Pencil />}
              className="min-h-7 min-w-7 bg-black/70 text-white [&_svg]:size-3.5"
              onClick={(e) => {
                e.stopPropagation();
                onBeginEdit(flatIndex);
              }}
            />
          ) : null}
        </div>
      ) : null}
      {editing && onSaveEdit && onCancelEdit && button ? (
        <SlideTextPopover
          anchor={button}
          text={text}
          onSave={(value) => onSaveEdit(value, flatIndex)}
          onCancel={() => {
            refocus.current = true;
            onCancelEdit(flatIndex);
          }}
        />
      ) : null}
    </div>
  );
});
