// Lyric text drawn with a text style: case, font, shadow/glow, outline and box.
import type { SlideTextStylePayload } from "../api/types";
import {
  applyTextCase,
  defaultSlideTextStyle,
  frameTextAlign,
  lyricBoxStyle,
  lyricParagraphStyle,
  resolveTextCase,
} from "./textStyle";

export interface LyricTextProps {
  text: string;
  style?: SlideTextStylePayload | null;
}

export function LyricText({ text, style }: LyricTextProps) {
  const s = style ?? defaultSlideTextStyle;
  const shown = applyTextCase(text, resolveTextCase(s));
  const paragraph = (
    <p className="velto-slide-lyric-text" style={lyricParagraphStyle(s)}>
      {shown}
    </p>
  );
  const box = lyricBoxStyle(s);
  return (
    <div
      className="velto-audience-slide-frame"
      style={{
        width: "100%",
        maxHeight: "100%",
        padding: "2rem 3rem",
        textAlign: frameTextAlign(s.align),
      }}
    >
      {box ? (
        <div className="velto-slide-lyric-box" style={box}>
          {paragraph}
        </div>
      ) : (
        paragraph
      )}
    </div>
  );
}
