// Lyric text drawn with a text style: case, font, shadow/glow, outline and box. Text that
// would run past the stage is scaled down until it fits (never up); text that fits draws
// at its style's size. Every stage (audience, previews, thumbnails) lays the text out at
// the same fixed stage size, so each one shows the same fitted size.
import { useLayoutEffect, useRef } from "react";
import type { SlideTextStylePayload } from "../api/types";
import { contentFits, formatFit, searchFitFactor } from "./pptxLayout";
import {
  LYRIC_FIT_PROPERTY,
  applyTextCase,
  defaultSlideTextStyle,
  frameTextAlign,
  lyricBoxStyle,
  lyricParagraphStyle,
  resolveTextCase,
} from "./textStyle";
import { useFontEpoch } from "./useFontEpoch";

export interface LyricTextProps {
  text: string;
  style?: SlideTextStylePayload | null;
}

/** Sets the fit factor on the frame, touching the style only when it changes. */
function setFit(frame: HTMLElement, factor: number) {
  const value = factor === 1 ? "1" : formatFit(factor);
  if (frame.style.getPropertyValue(LYRIC_FIT_PROPERTY) !== value)
    frame.style.setProperty(LYRIC_FIT_PROPERTY, value);
}

/**
 * Fits the paragraph (with its box, when it has one) into the stage inside the frame's
 * padding: one measurement when it fits as styled, else a short bisection of the factor.
 * While measuring, words may not break inside, so a word too wide for the stage shrinks
 * rather than splits; only text that cannot fit even at the smallest factor breaks.
 */
function fitLyric(frame: HTMLElement, paragraph: HTMLElement) {
  const stage = frame.parentElement;
  const outer = paragraph.parentElement !== frame ? paragraph.parentElement : paragraph;
  if (!stage || !outer) return;
  const cs = getComputedStyle(frame);
  const available = {
    width: stage.clientWidth - parseFloat(cs.paddingLeft) - parseFloat(cs.paddingRight),
    height: stage.clientHeight - parseFloat(cs.paddingTop) - parseFloat(cs.paddingBottom),
  };
  if (!(available.width > 0) || !(available.height > 0)) {
    setFit(frame, 1);
    return;
  }
  paragraph.style.overflowWrap = "normal";
  const factor = searchFitFactor((candidate) => {
    setFit(frame, candidate);
    const wordOverflow = Math.max(0, paragraph.scrollWidth - paragraph.clientWidth);
    return contentFits(
      { height: outer.offsetHeight, scrollWidth: outer.offsetWidth + wordOverflow },
      available,
    );
  });
  setFit(frame, factor);
  paragraph.style.overflowWrap = "break-word";
}

export function LyricText({ text, style }: LyricTextProps) {
  const s = style ?? defaultSlideTextStyle;
  const shown = applyTextCase(text, resolveTextCase(s));
  const frameRef = useRef<HTMLDivElement>(null);
  const paragraphRef = useRef<HTMLParagraphElement>(null);
  const fontEpoch = useFontEpoch();
  // Fitted again only when what is drawn changes, not whenever a parent hands over an equal
  // style record.
  const styleKey = JSON.stringify(s);

  useLayoutEffect(() => {
    if (frameRef.current && paragraphRef.current) fitLyric(frameRef.current, paragraphRef.current);
  }, [shown, styleKey, fontEpoch]);

  const paragraph = (
    <p ref={paragraphRef} className="velto-slide-lyric-text" style={lyricParagraphStyle(s)}>
      {shown}
    </p>
  );
  const box = lyricBoxStyle(s);
  return (
    <div
      ref={frameRef}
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
