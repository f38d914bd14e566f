// What a slide shows above its background: a PPTX scene, lyric text, or nothing
// for a placeholder text.
import type { PptxSlideScene, SlideTextStylePayload } from "../api/types";
import { LyricText } from "./LyricText";
import { PptxScene } from "./PptxScene";
import { isPlaceholderText } from "./textStyle";

export interface SlideContentProps {
  text?: string | null;
  textStyle?: SlideTextStylePayload | null;
  scene?: PptxSlideScene | null;
}

export function SlideContent({ text, textStyle, scene }: SlideContentProps) {
  if (scene) return <PptxScene scene={scene} />;
  if (isPlaceholderText(text)) return null;
  return <LyricText text={text as string} style={textStyle} />;
}
