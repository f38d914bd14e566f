// A framed 16:9 picture of a slide, drawn by the stage renderer in preview mode.
// The frame's border tells the state: the live outline, white for blackout, else a
// hairline.
import type {
  EffectiveBackgroundView,
  PptxSlideScene,
  SlideTextStylePayload,
  StageOverlayView,
} from "../api/types";
import { BlackoutCaption } from "../render/BlackoutCaption";
import type { PlaybackSync } from "../render/mediaSync";
import { OverlayLayer } from "../render/OverlayLayer";
import { SlideContent } from "../render/SlideContent";
import { StageCanvas } from "../render/StageCanvas";
import type { StageMetrics } from "../render/stageGeometry";
import { defaultEffectiveBackground } from "../render/backgrounds";
import { isPlaceholderText } from "../render/textStyle";

export interface SlidePreviewFrameProps {
  text?: string | null;
  live?: boolean;
  blackout?: boolean;
  background?: EffectiveBackgroundView | null;
  textStyle?: SlideTextStylePayload | null;
  mediaKind?: string | null;
  scene?: PptxSlideScene | null;
  overlays?: readonly StageOverlayView[] | null;
  muteVideo?: boolean;
  loopVideo?: boolean;
  /** Mark an audio background with a music note and its progress (an audio media slide). */
  audioMark?: boolean;
  /** The video or track follows another window's playback instead of running its own. */
  playback?: PlaybackSync;
  className?: string;
  onMetrics?: (metrics: StageMetrics) => void;
}

/** The frame's border: "live", "blackout" or "plain" ("none" without corners or border). */
export function previewFrameLook(
  live: boolean,
  blackout: boolean,
  text: string | null | undefined,
  className: string | undefined,
): "live" | "blackout" | "plain" | "none" {
  if ((className ?? "").split(/\s+/).includes("rounded-none")) return "none";
  if (blackout) return "blackout";
  if (live && !isPlaceholderText(text)) return "live";
  return "plain";
}

const FRAME_CLASSES = {
  live: "rounded-card border-2 border-live shadow-[var(--shadow-live)]",
  blackout: "rounded-card border-2 border-white",
  plain: "rounded-card border border-line",
  none: "",
} as const;

export function SlidePreviewFrame({
  text,
  live = false,
  blackout = false,
  background,
  textStyle,
  mediaKind,
  scene,
  overlays,
  muteVideo = true,
  loopVideo = true,
  audioMark = false,
  playback,
  className,
  onMetrics,
}: SlidePreviewFrameProps) {
  const look = previewFrameLook(live, blackout, text, className);
  return (
    <div
      className={["relative overflow-hidden bg-stage", FRAME_CLASSES[look], className]
        .filter(Boolean)
        .join(" ")}
      data-frame={look}
    >
      {blackout ? (
        <StageCanvas onMetrics={onMetrics}>
          <div className="absolute inset-0 flex items-center justify-center bg-black">
            <BlackoutCaption />
          </div>
        </StageCanvas>
      ) : (
        <StageCanvas
          stageMode="preview"
          effective={background ?? defaultEffectiveBackground}
          mediaKind={mediaKind}
          muteVideo={muteVideo}
          loopVideo={loopVideo}
          audioMark={audioMark}
          playback={playback}
          onMetrics={onMetrics}
        >
          <SlideContent text={text ?? ""} textStyle={textStyle} scene={scene} />
          <OverlayLayer overlays={overlays} />
        </StageCanvas>
      )}
    </div>
  );
}
