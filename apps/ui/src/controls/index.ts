// Controls the console page and the stage-look page share.
export { TooltipLayer } from "./TooltipLayer";
export { tooltipAttributes } from "./tooltipRules";
export { IconButton } from "./IconButton";
export type { IconButtonProps } from "./IconButton";
export { MODAL_BACKDROP, ModalSheet } from "./ModalSheet";
export type { ModalSheetProps } from "./ModalSheet";
export { ResizeHandle } from "./ResizeHandle";
export type { ResizeHandleProps } from "./ResizeHandle";
export { PanelErrorBoundary } from "./PanelErrorBoundary";
export { SlidePreviewFrame } from "./SlidePreviewFrame";
export type { SlidePreviewFrameProps } from "./SlidePreviewFrame";
export { BackgroundSwatch } from "./BackgroundSwatch";
