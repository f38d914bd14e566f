// A small picture of a background (preset wash, colour or media), for pickers
// and theme cards. Video does not play; effects animate only when asked.
import type { ReactNode } from "react";
import type { EffectiveBackgroundView } from "../api/types";
import { presetBackground } from "../render/backgrounds";
import { StageBackground } from "../render/StageBackground";

export interface BackgroundSwatchProps {
  effective: EffectiveBackgroundView;
  animateFx?: boolean;
  /** Shows this preset instead when the background is a preset. */
  presetId?: string;
  className?: string;
  children?: ReactNode;
}

/** The background a swatch draws: the given preset in place of a preset background. */
export function swatchBackground(
  effective: EffectiveBackgroundView,
  presetId: string | undefined,
): EffectiveBackgroundView {
  if (presetId && effective.background.kind === "preset") {
    return { ...effective, background: presetBackground(presetId) };
  }
  return effective;
}

export function BackgroundSwatch({
  effective,
  animateFx = false,
  presetId,
  className,
  children,
}: BackgroundSwatchProps) {
  const shown = swatchBackground(effective, presetId);
  return (
    <div className={["relative overflow-hidden", className].filter(Boolean).join(" ")}>
      <StageBackground
        effective={shown}
        mediaKind={shown.mediaKind}
        playVideo={false}
        animateFx={animateFx}
        centerLyrics={false}
      >
        {children ?? (
          <span className="absolute bottom-1 left-1 rounded-chip bg-black/50 px-1 text-micro text-white">
            Aa
          </span>
        )}
      </StageBackground>
    </div>
  );
}
