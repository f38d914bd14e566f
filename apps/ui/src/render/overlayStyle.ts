// Rules of the screen-overlay layer: which overlays draw and how each box looks.
import type { CSSProperties } from "react";
import type { StageOverlayView } from "../api/types";

const clamp01 = (value: number) => Math.min(1, Math.max(0, value));

export function visibleOverlays(
  overlays: readonly StageOverlayView[] | null | undefined,
): StageOverlayView[] {
  return (overlays ?? []).filter((overlay) => overlay && overlay.enabled === true);
}

/** opacity / 100 clamped to 0..1; absent counts as 100. */
export function overlayOpacity(opacity: number | null | undefined): number {
  return clamp01((typeof opacity === "number" && Number.isFinite(opacity) ? opacity : 100) / 100);
}

/** A colour given as six hex digits ("#" optional) at the opacity; anything else unchanged. */
export function overlayBackgroundColor(color: string, opacity: number): string {
  const match = /^#?([0-9a-fA-F]{6})$/.exec(color.trim());
  if (!match) return color;
  const hex = match[1];
  const r = parseInt(hex.slice(0, 2), 16);
  const g = parseInt(hex.slice(2, 4), 16);
  const b = parseInt(hex.slice(4, 6), 16);
  return `rgba(${r}, ${g}, ${b}, ${opacity})`;
}

export type OverlayContent = "image" | "text" | "empty";

export function overlayContentKind(overlay: StageOverlayView): OverlayContent {
  if (overlay.kind === "image" && overlay.mediaUrl) return "image";
  if (overlay.kind === "text" && typeof overlay.text === "string" && overlay.text !== "")
    return "text";
  return "empty";
}

export function overlayBoxStyle(overlay: StageOverlayView): CSSProperties {
  return {
    position: "absolute",
    left: `${overlay.xPct}%`,
    top: `${overlay.yPct}%`,
    width: `${overlay.wPct}%`,
    height: `${overlay.hPct}%`,
    opacity: overlayOpacity(overlay.opacity),
    display: "flex",
    flexDirection: "column",
    justifyContent: "center",
  };
}

/** Extra box and text CSS of a text overlay. */
export function overlayTextStyles(overlay: StageOverlayView): {
  box: CSSProperties;
  text: CSSProperties;
} {
  const align = overlay.align === "left" ? "left" : overlay.align === "right" ? "right" : "center";
  const bgOpacity = typeof overlay.backgroundOpacity === "number" ? overlay.backgroundOpacity : 0;
  const backgroundVisible = !!overlay.backgroundColor && bgOpacity > 0;
  const box: CSSProperties = {
    padding: "6px 12px",
    alignItems: align === "left" ? "flex-start" : align === "right" ? "flex-end" : "center",
  };
  if (backgroundVisible) {
    box.borderRadius = "8px";
    box.backgroundColor = overlayBackgroundColor(
      overlay.backgroundColor as string,
      clamp01(bgOpacity / 100),
    );
  }
  const sizePt = typeof overlay.fontSizePt === "number" ? overlay.fontSizePt : 28;
  const text: CSSProperties = {
    margin: 0,
    width: "100%",
    textAlign: align,
    whiteSpace: "pre-wrap",
    overflowWrap: "break-word",
    lineHeight: 1.25,
    fontSize: `${(sizePt * 720) / 540}px`,
    fontWeight: overlay.bold === false ? 400 : 700,
    color: overlay.color ?? "#ffffff",
  };
  if (!backgroundVisible) text.textShadow = "0 2px 10px rgba(0, 0, 0, 0.8)";
  return { box, text };
}
