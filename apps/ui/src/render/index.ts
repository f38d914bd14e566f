// The slide renderer: every picture of a slide in the system is drawn by these components.
export * from "./backgrounds";
export * from "./textStyle";
export * from "./overlayStyle";
export * from "./pptxLayout";
export * from "./stageGeometry";
export { StageCanvas } from "./StageCanvas";
export type { StageCanvasProps, StageMode } from "./StageCanvas";
export { StageBackground } from "./StageBackground";
export type { StageBackgroundProps } from "./StageBackground";
export { SlideContent } from "./SlideContent";
export { LyricText } from "./LyricText";
export { BlackoutCaption } from "./BlackoutCaption";
export { OverlayLayer } from "./OverlayLayer";
export { PptxScene, PptxTextElement } from "./PptxScene";
export { usePrefersReducedMotion } from "./usePrefersReducedMotion";
export { useIsOnScreen } from "./useIsOnScreen";
