// The fixed 80 × 45 rem stage, scaled into whatever box it is given, so that a
// thumbnail and the projector show the same layout.
import { useEffectEvent, useLayoutEffect, useRef, useState } from "react";
import type { ReactNode } from "react";
import type { EffectiveBackgroundView } from "../api/types";
import { defaultEffectiveBackground } from "./backgrounds";
import type { PlaybackSync } from "./mediaSync";
import { StageBackground } from "./StageBackground";
import { measureStage, rootFontSizePx, STAGE_H_REM, STAGE_W_REM } from "./stageGeometry";
import type { StageMetrics } from "./stageGeometry";
import { useIsOnScreen } from "./useIsOnScreen";
import { usePrefersReducedMotion } from "./usePrefersReducedMotion";

export type StageMode = "preview" | "thumb";

export interface StageCanvasProps {
  children?: ReactNode;
  scale?: number;
  className?: string;
  overlay?: ReactNode;
  effective?: EffectiveBackgroundView | null;
  mediaKind?: string | null;
  stageMode?: StageMode;
  muteVideo?: boolean;
  loopVideo?: boolean;
  /** Mark an audio background with a music note (an audio media slide: the track is the slide). */
  audioMark?: boolean;
  /** The preview's video or track follows another window's playback. */
  playback?: PlaybackSync;
  onMetrics?: (metrics: StageMetrics) => void;
}

/** Whether the caller's classes make the canvas fill its parent. */
function fillsParent(className: string | undefined): boolean {
  const classes = (className ?? "").split(/\s+/);
  return (
    classes.includes("size-full") || (classes.includes("h-full") && classes.includes("w-full"))
  );
}

export function StageCanvas({
  children,
  scale,
  className,
  overlay,
  effective,
  mediaKind,
  stageMode,
  muteVideo = true,
  loopVideo = true,
  audioMark = false,
  playback,
  onMetrics,
}: StageCanvasProps) {
  const outerRef = useRef<HTMLDivElement>(null);
  const [measured, setMeasured] = useState<{ scale: number; rootPx: number }>(() => ({
    scale: 1,
    rootPx: rootFontSizePx(),
  }));
  const reportMetrics = useEffectEvent((metrics: StageMetrics) => onMetrics?.(metrics));
  const fixed = typeof scale === "number";

  useLayoutEffect(() => {
    if (fixed) return;
    const outer = outerRef.current;
    if (!outer) return;
    // Layout sizes, not transformed ones: a canvas inside a scaling animation
    // measures its own box, not its momentary on-screen size.
    const measure = (width = outer.offsetWidth, height = outer.offsetHeight) => {
      const rootPx = rootFontSizePx();
      const metrics = measureStage(width, height, rootPx);
      if (!metrics) return;
      setMeasured((prev) =>
        prev.scale === metrics.scale && prev.rootPx === rootPx
          ? prev
          : { scale: metrics.scale, rootPx },
      );
      reportMetrics(metrics);
    };
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver((entries) => {
      const box = entries[entries.length - 1]?.contentRect;
      if (box) measure(box.width, box.height);
      else measure();
    });
    observer.observe(outer);
    return () => observer.disconnect();
  }, [fixed]);

  const rootPx = fixed ? rootFontSizePx() : measured.rootPx;
  const s = fixed ? scale : measured.scale;
  const mode: StageMode | undefined = stageMode ?? (effective ? "thumb" : undefined);
  const reduced = usePrefersReducedMotion();
  const onScreen = useIsOnScreen(outerRef);
  const animateFx = mode === "preview" ? !reduced : mode === "thumb" ? onScreen && !reduced : false;

  const content = mode ? (
    <StageBackground
      effective={effective ?? defaultEffectiveBackground}
      mediaKind={mediaKind}
      playVideo={mode === "preview"}
      muteVideo={muteVideo}
      loopVideo={loopVideo}
      animateFx={animateFx}
      showAudio={audioMark}
      playback={mode === "preview" ? playback : undefined}
    >
      {children}
    </StageBackground>
  ) : (
    children
  );

  return (
    <div
      ref={outerRef}
      className={["velto-stage-canvas", className].filter(Boolean).join(" ")}
      style={{
        position: "relative",
        overflow: "hidden",
        ...(fillsParent(className) ? {} : { width: "100%", aspectRatio: "16 / 9" }),
      }}
    >
      <div
        className="velto-stage-frame"
        style={{
          position: "relative",
          overflow: "hidden",
          width: `${STAGE_W_REM * rootPx * s}px`,
          height: `${STAGE_H_REM * rootPx * s}px`,
          maxWidth: "100%",
          maxHeight: "100%",
        }}
      >
        <div
          className="velto-audience-stage-canvas"
          style={{
            position: "absolute",
            left: 0,
            top: 0,
            transform: `scale(${s})`,
            transformOrigin: "0 0",
          }}
        >
          {content}
        </div>
      </div>
      {overlay ? (
        <div
          style={{
            position: "absolute",
            inset: 0,
            zIndex: 20,
            pointerEvents: "none",
            overflow: "visible",
          }}
        >
          {overlay}
        </div>
      ) : null}
    </div>
  );
}
