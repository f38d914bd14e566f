// Slides imported from PowerPoint and custom slide decks: a background and
// positioned picture and text boxes in percent of the stage.
import { useLayoutEffect, useMemo, useRef } from "react";
import type { CSSProperties } from "react";
import type { PptxParagraph, PptxRun, PptxSlideElement, PptxSlideScene } from "../api/types";
import { resolveMediaUrl } from "../api/mediaUrl";
import {
  contentFits,
  fittedFontSize,
  fontScaleOf,
  formatFit,
  isOnSlide,
  paddingCss,
  paragraphAlign,
  paragraphPt,
  runPt,
  searchFitFactor,
  textBoxPadding,
  verticalJustify,
} from "./pptxLayout";
import { drawableBullet } from "./bulletGlyph";
import { sceneFontStack } from "./fontStacks";
import { fontStackFor } from "./textStyle";
import { useFontEpoch } from "./useFontEpoch";

function placement(el: PptxSlideElement): CSSProperties {
  return {
    position: "absolute",
    left: `${el.xPct}%`,
    top: `${el.yPct}%`,
    width: `${el.wPct}%`,
    height: `${el.hPct}%`,
    backgroundColor: el.fillColor ?? undefined,
  };
}

export function PptxScene({ scene }: { scene: PptxSlideScene }) {
  const fontScale = fontScaleOf(scene.fontScale);
  const backgroundImage = resolveMediaUrl(scene.backgroundImageUrl);
  return (
    <div
      className="velto-pptx-scene"
      style={{
        position: "absolute",
        inset: 0,
        overflow: "hidden",
        backgroundColor: scene.backgroundColor ?? undefined,
        // Runs that name no font draw in the first slide font and its script fallbacks.
        fontFamily: fontStackFor(null),
      }}
    >
      {backgroundImage ? (
        <img
          src={backgroundImage}
          alt=""
          style={{
            position: "absolute",
            inset: 0,
            width: "100%",
            height: "100%",
            objectFit: "cover",
            pointerEvents: "none",
          }}
        />
      ) : null}
      {(scene.elements ?? []).map((el, index) =>
        el.kind === "image" && el.imageUrl ? (
          <div
            key={index}
            className="velto-pptx-image"
            style={{ ...placement(el), overflow: "hidden" }}
          >
            <img
              src={resolveMediaUrl(el.imageUrl)}
              alt=""
              style={{ display: "block", width: "100%", height: "100%", objectFit: "fill" }}
            />
          </div>
        ) : (
          <PptxTextElement key={index} element={el} fontScale={fontScale} />
        ),
      )}
    </div>
  );
}

export interface PptxTextElementProps {
  element: PptxSlideElement;
  fontScale: number;
}

export function PptxTextElement({ element, fontScale }: PptxTextElementProps) {
  const boxRef = useRef<HTMLDivElement>(null);
  const contentRef = useRef<HTMLDivElement>(null);
  const onSlide = isOnSlide(element);
  const padding = useMemo(() => textBoxPadding(element), [element]);
  const paragraphs = element.paragraphs ?? [];
  // Fitted again once late web fonts have loaded: the text was measured in a fallback face.
  const fontEpoch = useFontEpoch();

  useLayoutEffect(() => {
    const box = boxRef.current;
    const content = contentRef.current;
    if (!box || !content) return;
    content.style.setProperty("--pptx-fit", "1");
    if (!onSlide) return;
    // The padding is in canvas pixels; its drawn size follows the stage's root font size.
    const column = getComputedStyle(content.parentElement ?? box);
    const available = {
      width: box.clientWidth - parseFloat(column.paddingLeft) - parseFloat(column.paddingRight),
      height: box.clientHeight - parseFloat(column.paddingTop) - parseFloat(column.paddingBottom),
    };
    if (available.width <= 0 || available.height <= 0) return;
    const factor = searchFitFactor((candidate) => {
      content.style.setProperty("--pptx-fit", candidate === 1 ? "1" : formatFit(candidate));
      return contentFits(
        { height: content.offsetHeight, scrollWidth: content.scrollWidth },
        available,
      );
    });
    content.style.setProperty("--pptx-fit", factor === 1 ? "1" : formatFit(factor));
  }, [element, fontScale, onSlide, padding, fontEpoch]);

  return (
    <div ref={boxRef} className="velto-pptx-text" style={placement(element)}>
      {paragraphs.length > 0 ? (
        <div
          style={{
            display: "flex",
            flexDirection: "column",
            justifyContent: verticalJustify(element.verticalAlign),
            height: "100%",
            boxSizing: "border-box",
            padding: paddingCss(padding),
          }}
        >
          <div
            ref={contentRef}
            className="velto-pptx-content"
            style={{ width: "100%", flexShrink: 0 }}
          >
            {paragraphs.map((paragraph, index) => (
              <Paragraph key={index} paragraph={paragraph} fontScale={fontScale} />
            ))}
          </div>
        </div>
      ) : null}
    </div>
  );
}

function Paragraph({ paragraph, fontScale }: { paragraph: PptxParagraph; fontScale: number }) {
  const first = paragraph.runs[0];
  const size = fittedFontSize(paragraphPt(paragraph), fontScale);
  return (
    <p
      style={{
        margin: 0,
        whiteSpace: "pre-wrap",
        overflowWrap: "break-word",
        lineHeight: 1.15,
        textAlign: paragraphAlign(paragraph.align),
        fontSize: size,
      }}
    >
      {paragraph.bullet ? (
        <span
          style={{
            fontSize: size,
            color: first?.color ?? "#000000",
            fontFamily: sceneFontStack(first?.fontFamily),
          }}
        >
          {drawableBullet(paragraph.bullet)}
        </span>
      ) : null}
      {paragraph.runs.map((run, index) => (
        <Run key={index} run={run} fontScale={fontScale} />
      ))}
    </p>
  );
}

function Run({ run, fontScale }: { run: PptxRun; fontScale: number }) {
  if (run.text === "\n") return <br />;
  const style: CSSProperties = {
    fontFamily: sceneFontStack(run.fontFamily),
    fontSize: fittedFontSize(runPt(run.fontSizePt), fontScale),
    fontWeight: run.bold ? 700 : 400,
    fontStyle: run.italic ? "italic" : undefined,
    color: run.color ?? "#000000",
  };
  if (run.highlightColor) {
    style.backgroundColor = run.highlightColor;
    style.padding = "0.04em 0.14em";
    style.boxDecorationBreak = "clone";
    style.WebkitBoxDecorationBreak = "clone";
  }
  return <span style={style}>{run.text}</span>;
}
