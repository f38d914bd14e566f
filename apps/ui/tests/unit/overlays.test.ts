import { describe, expect, it } from "vitest";
import {
  overlayBackgroundColor,
  overlayBoxStyle,
  overlayContentKind,
  overlayOpacity,
  overlayTextStyles,
  visibleOverlays,
} from "../../src/render/overlayStyle";
import type { StageOverlayView } from "../../src/api/types";

const overlay = (over: Partial<StageOverlayView> = {}): StageOverlayView => ({
  id: "o",
  name: "Text Overlay",
  kind: "text",
  enabled: true,
  xPct: 10,
  yPct: 20,
  wPct: 30,
  hPct: 40,
  opacity: 100,
  text: "Welcome",
  ...over,
});

describe("overlays", () => {
  it("draws only enabled overlays in list order", () => {
    const list = [overlay({ id: "a" }), overlay({ id: "b", enabled: false }), overlay({ id: "c" })];
    expect(visibleOverlays(list).map((o) => o.id)).toEqual(["a", "c"]);
    expect(visibleOverlays(null)).toEqual([]);
  });

  it.each([
    [150, 1],
    [50, 0.5],
    [-3, 0],
    [undefined, 1],
  ])("opacity %s draws at %s", (opacity, expected) => {
    expect(overlayOpacity(opacity)).toBe(expected);
  });

  it("places the box in percent of the stage", () => {
    expect(overlayBoxStyle(overlay({ opacity: 40 }))).toMatchObject({
      left: "10%",
      top: "20%",
      width: "30%",
      height: "40%",
      opacity: 0.4,
    });
  });

  it("chooses image, text or an empty box", () => {
    expect(overlayContentKind(overlay({ kind: "image", mediaUrl: "u" }))).toBe("image");
    expect(overlayContentKind(overlay({ kind: "image", mediaUrl: null }))).toBe("empty");
    expect(overlayContentKind(overlay({ text: "" }))).toBe("empty");
    expect(overlayContentKind(overlay())).toBe("text");
  });

  it("draws text bold at 28 pt scaled to the stage with a shadow when no background shows", () => {
    const { box, text } = overlayTextStyles(overlay());
    expect(text.fontWeight).toBe(700);
    expect(text.fontSize).toBe(`${(28 * 720) / 540}px`);
    expect(text.color).toBe("#ffffff");
    expect(text.textShadow).toBe("0 2px 10px rgba(0, 0, 0, 0.8)");
    expect(text.textAlign).toBe("center");
    expect(box.backgroundColor).toBeUndefined();
  });

  it("draws a visible background with rounded corners and no shadow", () => {
    const { box, text } = overlayTextStyles(
      overlay({
        backgroundColor: "112233",
        backgroundOpacity: 50,
        bold: false,
        align: "left",
        fontSizePt: 54,
      }),
    );
    expect(box).toMatchObject({
      borderRadius: "8px",
      backgroundColor: "rgba(17, 34, 51, 0.5)",
      alignItems: "flex-start",
    });
    expect(text).toMatchObject({ fontWeight: 400, textAlign: "left", fontSize: "72px" });
    expect(text.textShadow).toBeUndefined();
  });

  it("keeps a background colour of another form unchanged", () => {
    expect(overlayBackgroundColor("rgb(1,2,3)", 0.5)).toBe("rgb(1,2,3)");
    expect(overlayBackgroundColor("#ABCDEF", 1)).toBe("rgba(171, 205, 239, 1)");
  });

  it("shows no background when its opacity is absent", () => {
    expect(
      overlayTextStyles(overlay({ backgroundColor: "#000000" })).box.backgroundColor,
    ).toBeUndefined();
  });
});
